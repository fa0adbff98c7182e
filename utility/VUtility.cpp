/*
 * Stateless helpers over the Be API: window placement, menu targets, window lookup, the settings
 * folder, version records and text dumps of media formats. The dumps turn constants into text by
 * searching the tables below through LineFor, and their overloads nest: a media_format selects the
 * overload for its type, which passes embedded records on to further overloads. The folder lookup
 * for a BDirectory runs through the one for a BPath. The window searches read be_app, so a
 * BApplication must exist before they are called.
 */
#include "VUtility.h"

#include <stdio.h>

#include <Application.h>
#include <Deskbar.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Font.h>
#include <MediaAddOn.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Path.h>
#include <Window.h>

namespace {

const char* const kMakerFolderName = "Marrowdale";

struct NamedValue {
	// Wide enough for signed and unsigned 32-bit constants alike, so one table type and one
	// comparison serve every enumeration here.
	int64 value;
	// Ends with its own newline, since callers print it with fputs, which adds none; a fallback
	// text needs one too.
	const char* text;
};

const NamedValue kMediaTypeLines[] = {
	{ B_MEDIA_NO_TYPE, "B_MEDIA_NO_TYPE\n" },
	{ B_MEDIA_UNKNOWN_TYPE, "B_MEDIA_UNKNOWN_TYPE\n" },
	{ B_MEDIA_RAW_AUDIO, "B_MEDIA_RAW_AUDIO\n" },
	{ B_MEDIA_RAW_VIDEO, "B_MEDIA_RAW_VIDEO\n" },
	{ B_MEDIA_VBL, "B_MEDIA_VBL\n" },
	{ B_MEDIA_TIMECODE, "B_MEDIA_TIMECODE\n" },
	{ B_MEDIA_MIDI, "B_MEDIA_MIDI\n" },
	{ B_MEDIA_TEXT, "B_MEDIA_TEXT\n" },
	{ B_MEDIA_HTML, "B_MEDIA_HTML\n" },
	{ B_MEDIA_MULTISTREAM, "B_MEDIA_MULTISTREAM\n" },
	{ B_MEDIA_PARAMETERS, "B_MEDIA_PARAMETERS\n" },
	{ B_MEDIA_ENCODED_AUDIO, "B_MEDIA_ENCODED_AUDIO\n" },
	{ B_MEDIA_ENCODED_VIDEO, "B_MEDIA_ENCODED_VIDEO\n" },
	{ B_MEDIA_PRIVATE, "B_MEDIA_PRIVATE\n" },
	{ B_MEDIA_FIRST_USER_TYPE, "B_MEDIA_FIRST_USER_TYPE\n" },
};

const NamedValue kOrientationLines[] = {
	{ B_VIDEO_TOP_LEFT_RIGHT, "B_VIDEO_TOP_LEFT_RIGHT\n" },
	{ B_VIDEO_BOTTOM_LEFT_RIGHT, "B_VIDEO_BOTTOM_LEFT_RIGHT\n" },
};

const NamedValue kColorSpaceLines[] = {
	{ B_NO_COLOR_SPACE, "B_NO_COLOR_SPACE\n" },
	{ B_GRAY1, "B_GRAY1\n" },
	{ B_GRAY8, "B_GRAY8\n" },
	{ B_RGB24, "B_RGB24\n" },
	{ B_CMAP8, "B_CMAP8\n" },
	{ B_RGB16, "B_RGB16\n" },
	{ B_RGB32, "B_RGB32\n" },
	{ B_RGB15, "B_RGB15\n" },
	{ B_RGB24_BIG, "B_RGB24_BIG\n" },
	{ B_RGB16_BIG, "B_RGB16_BIG\n" },
	{ B_RGB32_BIG, "B_RGB32_BIG\n" },
	{ B_RGB15_BIG, "B_RGB15_BIG\n" },
	{ B_RGBA32, "B_RGBA32\n" },
	{ B_RGBA32_BIG, "B_RGBA32_BIG\n" },
	{ B_YCbCr422, "B_YCbCr422\n" },
};

// These texts carry their label, unlike the tables above, whose label Dump prints first. That lets
// a missing entry drop the whole line.
const NamedValue kAudioFormatLines[] = {
	{ media_raw_audio_format::B_AUDIO_CHAR, "format: B_AUDIO_CHAR\n" },
	{ media_raw_audio_format::B_AUDIO_SHORT, "format: B_AUDIO_SHORT\n" },
	{ media_raw_audio_format::B_AUDIO_INT, "format: B_AUDIO_INT\n" },
	{ media_raw_audio_format::B_AUDIO_UCHAR, "format: B_AUDIO_UCHAR\n" },
	{ media_raw_audio_format::B_AUDIO_FLOAT, "format: B_AUDIO_FLOAT\n" },
};

const NamedValue kByteOrderLines[] = {
	{ B_MEDIA_BIG_ENDIAN, "byte_order: B_BIG_ENDIAN\n" },
	{ B_MEDIA_LITTLE_ENDIAN, "byte_order: B_LITTLE_ENDIAN\n" },
};


// The text for value in the table, or otherwise when it is not listed.
template <size_t count>
const char*
LineFor(const NamedValue (&table)[count], int64 value, const char* otherwise)
{
	// The array is taken by reference, so the compiler deduces its length and a new row needs no
	// count changed. The first match wins.
	for (const NamedValue& entry : table) {
		if (entry.value == value)
			return entry.text;
	}
	return otherwise;
}


// The reference to an array of 48 keeps sizeof(data) at 48; a plain pointer parameter would yield
// the size of a pointer and cut the loop short.
void
PrintUserData(const uint8 (&data)[48])
{
	fputs("user_data: ", stdout);
	for (size_t i = 0; i < sizeof(data); i++) {
		// Breaks the line before bytes 0, 16 and 32, giving three rows of 16 below the label.
		if (i % 16 == 0)
			fputs("\n\t", stdout);
		printf(" %02X", (unsigned int)data[i]);
	}
	fputs("\n\n", stdout);
}

}


BPoint
VUtility::StandardWindowLocation()
{
	BPoint location(85, 104);
	BRect deskbarFrame = BDeskbar().Frame();
	if (deskbarFrame.Contains(location))
		location.x = 145;
	return location;
}


BPoint
VUtility::CenteringOffset(BRect outer, BRect inner)
{
	// The result is a distance to move inner by, not a position, hence the subtraction of its own
	// corner. With outer (0, 0, 639, 479) and inner (10, 20, 329, 259), x is (639 - 319) / 2 - 10
	// = 150 and y is (479 - 239) / 2 - 20 = 100, which puts inner's corner at (160, 120). An inner
	// larger than outer ends up with a negative corner.
	float x = (outer.Width() - inner.Width()) * 0.5f - inner.left;
	float y = (outer.Height() - inner.Height()) * 0.5f - inner.top;
	return BPoint(x, y);
}


void
VUtility::SetTargetForItems(BMenu& menu, BMessenger messenger)
{
	BMenuItem* item;
	// ItemAt returns null past the last item, which ends the loop without a separate count.
	for (int32 i = 0; (item = menu.ItemAt(i)) != nullptr; i++) {
		item->SetTarget(messenger);
		if (BMenu* submenu = item->Submenu())
			SetTargetForItems(*submenu, messenger);
	}
}


void
VUtility::SetTargetForItems(BMenu& menu, BHandler* handler)
{
	BMenuItem* item;
	for (int32 i = 0; (item = menu.ItemAt(i)) != nullptr; i++) {
		// With a null looper the invoker takes the handler's own, so the handler must already
		// belong to one, as a view does once attached to a window.
		item->SetTarget(handler, nullptr);
		if (BMenu* submenu = item->Submenu())
			SetTargetForItems(*submenu, handler);
	}
}


BWindow*
VUtility::FrontWindow()
{
	int32 count = be_app->CountWindows();
	for (int32 i = 0; i < count; i++) {
		BWindow* window = be_app->WindowAt(i);
		// The count was read once, and a window may close during the loop; WindowAt then returns
		// null for an index past the end.
		if (window != nullptr && window->IsFront())
			return window;
	}
	return nullptr;
}


BWindow*
VUtility::ActiveWindow()
{
	int32 count = be_app->CountWindows();
	for (int32 i = 0; i < count; i++) {
		BWindow* window = be_app->WindowAt(i);
		// Active means having the focus, which need not be the frontmost window, so this search
		// can give a different answer from FrontWindow.
		if (window != nullptr && window->IsActive())
			return window;
	}
	return nullptr;
}


float
VUtility::GetFontHeight(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	// Leading is the gap between lines, so the sum is the distance from one baseline to the next:
	// 12 + 3 + 1 gives 16. It is not rounded.
	return height.ascent + height.descent + height.leading;
}


status_t
VUtility::FindMarrowdaleDirectory(BPath* path, bool create)
{
	// Tested first, so that a bad call creates no folder.
	if (path == nullptr)
		return B_BAD_VALUE;

	BPath settingsPath;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &settingsPath, create);
	if (status < B_OK)
		return status;

	BDirectory settings(settingsPath.Path());
	// A link of that name is not followed: it is not the maker's folder.
	BEntry entry(&settings, kMakerFolderName, false);
	if (entry.Exists()) {
		// Applies whether or not create is set. A link fails this test even when it points to a
		// folder.
		if (!entry.IsDirectory())
			return B_FILE_EXISTS;
		entry.GetPath(path);
		return B_OK;
	}
	if (!create)
		return B_ENTRY_NOT_FOUND;

	BDirectory folder;
	// Reached only when the name is free. The call also opens the new folder, from which the
	// caller's path is then built.
	status = settings.CreateDirectory(kMakerFolderName, &folder);
	if (status != B_OK)
		return status;
	return path->SetTo(&folder);
}


status_t
VUtility::FindMarrowdaleDirectory(BDirectory* directory, bool create)
{
	if (directory == nullptr)
		return B_BAD_VALUE;

	// A local path takes the result, so a failed lookup leaves the caller's directory as it was.
	BPath path;
	status_t status = FindMarrowdaleDirectory(&path, create);
	if (status < B_OK)
		return status;
	directory->SetTo(path.Path());
	return B_OK;
}


status_t
VUtility::GetVersionInfo(const char* path, version_info* info, version_kind kind)
{
	BFile file(path, B_READ_ONLY);
	// Uses the file without owning it, so the file must be declared first and outlive it. A failed
	// open is not tested separately: it surfaces as an error from GetVersionInfo.
	BAppFileInfo fileInfo(&file);
	return fileInfo.GetVersionInfo(info, kind);
}


// Every value below is passed widened to the type its conversion takes, so
// that the text is the same whatever the field's own width or the machine's.
void
VUtility::Dump(const media_format& format)
{
	fputs("+++++\n", stdout);
	fputs("type: ", stdout);
	fputs(LineFor(kMediaTypeLines, format.type, "type?\n"), stdout);
	// Decimal and hexadecimal forms of one number: 26 prints as 26(0x0000001A).
	printf("user_data_type: %lu(0x%08lX)\n", (unsigned long)format.user_data_type,
		(unsigned long)format.user_data_type);
	PrintUserData(format.user_data);

	// The member u is a union and type tells which record it holds, so only the matching one may
	// be read. Other types end after their user data.
	switch (format.type) {
		case B_MEDIA_RAW_AUDIO:
			Dump(format.u.raw_audio);
			break;
		case B_MEDIA_RAW_VIDEO:
			Dump(format.u.raw_video);
			break;
		case B_MEDIA_ENCODED_AUDIO:
			Dump(format.u.encoded_audio);
			break;
		case B_MEDIA_ENCODED_VIDEO:
			Dump(format.u.encoded_video);
			break;
		default:
			break;
	}

	fputs("+++++\n", stdout);
	fflush(stdout);
}


void
VUtility::Dump(const media_raw_video_format& format)
{
	printf("field_rate: %f\n", (double)format.field_rate);
	printf("interlace: %lu\n", (unsigned long)format.interlace);
	printf("first_active: %lu\n", (unsigned long)format.first_active);
	printf("last_active: %lu\n", (unsigned long)format.last_active);
	fputs("orientation: ", stdout);
	fputs(LineFor(kOrientationLines, format.orientation, "?\n"), stdout);
	printf("pixel_width_aspect: %u\n", (unsigned int)format.pixel_width_aspect);
	printf("pixel_height_aspect: %u\n", (unsigned int)format.pixel_height_aspect);
	fputs("\n", stdout);
	// The embedded display record has its own overload, so its lines follow the blank one.
	Dump(format.display);
	fflush(stdout);
}


void
VUtility::Dump(const media_video_display_info& info)
{
	fputs("format: ", stdout);
	// The cast keeps the value non-negative when it widens to the table's int64.
	fputs(LineFor(kColorSpaceLines, (uint32)info.format, "?\n"), stdout);
	printf("line_width: %lu\n", (unsigned long)info.line_width);
	printf("line_count: %lu\n", (unsigned long)info.line_count);
	printf("bytes_per_row: %lu\n", (unsigned long)info.bytes_per_row);
	printf("pixel_offset: %lu\n", (unsigned long)info.pixel_offset);
	printf("line_offset: %lu\n", (unsigned long)info.line_offset);
	fflush(stdout);
}


void
VUtility::Dump(const media_raw_audio_format& format)
{
	printf("frame_rate: %f\n", (double)format.frame_rate);
	printf("channel_count: %lu\n", (unsigned long)format.channel_count);
	// An unlisted sample format has no line at all.
	fputs(LineFor(kAudioFormatLines, format.format, ""), stdout);
	// The number comes before the name, so an order missing from the table can still be read from
	// the output.
	printf("byte_order: %lu\n", (unsigned long)format.byte_order);
	fputs(LineFor(kByteOrderLines, format.byte_order, "byte_order: unknown\n"), stdout);
	printf("buffer_size: %lu\n", (unsigned long)format.buffer_size);
	fflush(stdout);
}


void
VUtility::Dump(const media_multi_audio_info& info)
{
	printf("channel_mask: 0x%08lX\n", (unsigned long)info.channel_mask);
	printf("valid_bits: %d\n", (int)info.valid_bits);
	printf("matrix_mask: 0x%04X\n", (unsigned int)info.matrix_mask);
	fflush(stdout);
}


void
VUtility::Dump(const media_multi_audio_format& format)
{
	// The casts choose the overloads of the two base records. Without them the call would resolve
	// to this same function and recurse without end.
	Dump(static_cast<const media_raw_audio_format&>(format));
	Dump(static_cast<const media_multi_audio_info&>(format));
}


void
VUtility::Dump(const media_encoded_audio_format& format)
{
	// Output is a raw audio record, so its lines come first, in the same form as for unencoded
	// audio.
	Dump(format.output);
	printf("bit_rate: %f\n", (double)format.bit_rate);
	printf("frame_size: %lu\n", (unsigned long)format.frame_size);
	Dump(format.multi_info);
	fflush(stdout);
}


void
VUtility::Dump(const media_encoded_video_format& format)
{
	// Prints the raw video record, which in turn prints its display record, before the encoding's
	// own rates and sizes.
	Dump(format.output);
	printf("avg_bit_rate: %f\n", (double)format.avg_bit_rate);
	printf("max_bit_rate: %f\n", (double)format.max_bit_rate);
	printf("frame_size: %lu\n", (unsigned long)format.frame_size);
	printf("forward_history: %d\n", (int)format.forward_history);
	printf("backward_history: %d\n", (int)format.backward_history);
	fflush(stdout);
}


void
VUtility::Dump(const dormant_node_info&)
{
}
