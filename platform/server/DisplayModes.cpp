/*
 * Builds the list of screen modes and picks the starting one from two setting texts. _Parse() does
 * the work for both the constructor and FromSettings(): it reads the list through ParseMode() and
 * MakeMode(), falls back to the defaults if nothing usable remains, and then looks for the wanted
 * mode in the result. The list is therefore not empty once an object is built. Modes are told
 * apart by size and colour space, not by timing. The static helpers use no object state.
 */
#include "DisplayModes.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <InterfaceDefs.h>


namespace {

const int32 kDefaultSizes[][2]
	= { { 640, 480 }, { 800, 600 }, { 1024, 768 }, { 1280, 1024 }, { 1920, 1080 } };
// The order matters: _Parse() takes the first match as the deepest, and treats B_CMAP8 as the end
// of its search, so that must stay last.
const color_space kDefaultSpaces[] = { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 };


color_space
SpaceForDepth(long depth)
{
	switch (depth) {
		case 32:
			return B_RGB32;
		case 16:
			return B_RGB16;
		case 15:
			return B_RGB15;
		case 8:
			return B_CMAP8;
		default:
			return B_NO_COLOR_SPACE;
	}
}


// A decimal number without sign, at least one digit; *end is left after it.
bool
ParseNumber(const char*& text, long* value)
{
	// strtol() itself would accept leading blanks and a sign, so the first character has to be a
	// digit. The cast is needed because isdigit() is undefined for negative char values.
	if (!isdigit((unsigned char)*text))
		return false;
	errno = 0;
	char* end = nullptr;
	*value = strtol(text, &end, 10);
	// A number too large for long sets errno. The cursor then stays where it was.
	if (errno != 0)
		return false;
	text = end;
	return true;
}


std::string
Trimmed(const std::string& text)
{
	// Text of nothing but blanks ends with start equal to end and gives an empty string.
	size_t start = 0;
	size_t end = text.size();
	while (start < end && isspace((unsigned char)text[start]))
		start++;
	while (end > start && isspace((unsigned char)text[end - 1]))
		end--;
	return text.substr(start, end - start);
}

}


DisplayModes::DisplayModes()
{
	// Two null texts give the default list and 1024x768x32.
	_Parse(nullptr, nullptr);
}


DisplayModes
DisplayModes::FromSettings(const char* modes, const char* screen)
{
	DisplayModes result;
	// The constructor has already filled in the defaults, which would otherwise mix with the modes
	// read from the setting.
	result.fModes.clear();
	result.fErrors.clear();
	result._Parse(modes, screen);
	return result;
}


void
DisplayModes::_AddDefaults()
{
	for (const auto& size : kDefaultSizes) {
		for (color_space space : kDefaultSpaces)
			fModes.push_back(MakeMode(size[0], size[1], space));
	}
}


void
DisplayModes::_Parse(const char* modes, const char* screen)
{
	if (modes != nullptr && Trimmed(modes).size() > 0) {
		std::string list(modes);
		size_t start = 0;
		// The test includes the end of the text, so an empty entry after a last comma is seen too:
		// "640x480x8," gives one mode and one error. After the last entry start is size + 1, which
		// ends the loop.
		while (start <= list.size()) {
			size_t comma = list.find(',', start);
			if (comma == std::string::npos)
				comma = list.size();
			std::string entry = Trimmed(list.substr(start, comma - start));
			start = comma + 1;

			display_mode mode;
			if (ParseMode(entry.c_str(), &mode) != B_OK) {
				fErrors.push_back("VIX2_MODES: bad entry \"" + entry + "\" skipped");
				continue;
			}
			// A repeated mode is dropped without an error, and the first one keeps its place in
			// the list.
			if (!IsOffered(mode))
				fModes.push_back(mode);
		}
		if (fModes.empty())
			fErrors.push_back("VIX2_MODES: no usable mode, using the default list");
	}
	if (fModes.empty())
		_AddDefaults();

	display_mode wanted = MakeMode(1024, 768, B_RGB32);
	if (screen != nullptr && Trimmed(screen).size() > 0) {
		if (ParseMode(Trimmed(screen).c_str(), &wanted) != B_OK) {
			fErrors.push_back(
				std::string("VIX2_SCREEN: bad mode \"") + screen + "\", using 1024x768x32");
			wanted = MakeMode(1024, 768, B_RGB32);
		}
	}

	// A starting mode that is not offered falls back to the same size at
	// the deepest offered depth, then to 1024x768x32, then to the first.
	if (IsOffered(wanted)) {
		fInitialMode = wanted;
		return;
	}
	// If 800x600x32 is wanted and that size is offered in 16 and 8 bits, the 16-bit mode is taken.
	// The inner branch runs only when the last depth has failed as well; front() is valid there
	// because the list has at least the defaults.
	for (color_space space : kDefaultSpaces) {
		if (Find(wanted.virtual_width, wanted.virtual_height, space, &fInitialMode) == B_OK)
			break;
		if (space == B_CMAP8) {
			if (Find(1024, 768, B_RGB32, &fInitialMode) != B_OK)
				fInitialMode = fModes.front();
		}
	}
	char text[64];
	snprintf(text, sizeof(text), "%dx%dx%d", (int)fInitialMode.virtual_width,
		(int)fInitialMode.virtual_height, (int)Depth((color_space)fInitialMode.space));
	fErrors.push_back(std::string("VIX2_SCREEN: mode not offered, starting in ") + text);
}


status_t
DisplayModes::Find(int32 width, int32 height, color_space space, display_mode* mode) const
{
	// The mode pointer may be null, which IsOffered() uses to ask without copying.
	for (const display_mode& candidate : fModes) {
		if (candidate.virtual_width == width && candidate.virtual_height == height
			&& candidate.space == (uint32)space) {
			if (mode != nullptr)
				*mode = candidate;
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}


bool
DisplayModes::IsOffered(const display_mode& mode) const
{
	return Find(mode.virtual_width, mode.virtual_height, (color_space)mode.space, nullptr) == B_OK;
}


status_t
DisplayModes::ParseMode(const char* text, display_mode* mode)
{
	// The output is written only when the whole text is good, so after a failure the caller's mode
	// is unchanged.
	if (text == nullptr || mode == nullptr)
		return B_BAD_VALUE;

	long width;
	long height;
	long depth;
	const char* cursor = text;
	// ParseNumber() moves the cursor past the digits, so the second test looks at the character
	// that ended the number.
	if (!ParseNumber(cursor, &width) || (*cursor != 'x' && *cursor != 'X'))
		return B_BAD_VALUE;
	cursor++;
	if (!ParseNumber(cursor, &height) || (*cursor != 'x' && *cursor != 'X'))
		return B_BAD_VALUE;
	cursor++;
	if (!ParseNumber(cursor, &depth) || *cursor != '\0')
		return B_BAD_VALUE;

	color_space space = SpaceForDepth(depth);
	// The limits are checked while the values are still long, before the casts could cut them.
	// They also keep the sums in MakeMode() within 16 bits: 8192 + 160 is 8352.
	if (space == B_NO_COLOR_SPACE || width < 1 || height < 1 || width > kMaxDimension
		|| height > kMaxDimension) {
		return B_BAD_VALUE;
	}
	*mode = MakeMode((int32)width, (int32)height, space);
	return B_OK;
}


display_mode
DisplayModes::MakeMode(int32 width, int32 height, color_space space)
{
	display_mode mode;
	// Fields not set below stay zero.
	memset(&mode, 0, sizeof(mode));

	// Blanking in the manner of reduced-blanking timings, 60 Hz.
	display_timing& timing = mode.timing;
	timing.h_display = (uint16)width;
	timing.h_sync_start = (uint16)(width + 48);
	timing.h_sync_end = (uint16)(width + 80);
	timing.h_total = (uint16)(width + 160);
	timing.v_display = (uint16)height;
	timing.v_sync_start = (uint16)(height + 3);
	timing.v_sync_end = (uint16)(height + 9);
	timing.v_total = (uint16)(height + 30);
	// The clock is in kHz: 1024x768 has totals of 1184 and 798, and 1184 * 798 * 60 / 1000 gives
	// 56689. At 8192x8192 the product is 4120208640, too much for a signed 32-bit int, hence the
	// 64-bit step.
	timing.pixel_clock = (uint32)((uint64)timing.h_total * timing.v_total * 60 / 1000);
	timing.flags = B_POSITIVE_HSYNC;

	mode.space = space;
	mode.virtual_width = (uint16)width;
	mode.virtual_height = (uint16)height;
	mode.flags = B_8_BIT_DAC | B_HARDWARE_CURSOR | B_PARALLEL_ACCESS;
	return mode;
}


int32
DisplayModes::Depth(color_space space)
{
	// The reverse of SpaceForDepth(); a colour space outside these four gives 0.
	switch (space) {
		case B_RGB32:
			return 32;
		case B_RGB16:
			return 16;
		case B_RGB15:
			return 15;
		case B_CMAP8:
			return 8;
		default:
			return 0;
	}
}


int32
DisplayModes::BytesPerRow(const display_mode& mode, int32 alignment)
{
	size_t pixelChunk = 0;
	if (get_pixel_size_for((color_space)mode.space, &pixelChunk, nullptr, nullptr) != B_OK)
		return 0;
	// An alignment of 1 adds no padding and keeps the division below from dividing by zero.
	if (alignment < 1)
		alignment = 1;
	int32 bytes = mode.virtual_width * (int32)pixelChunk;
	// Rounds up to the next multiple: 800 bytes at an alignment of 64 give 863 / 64 = 13, so 832.
	return (bytes + alignment - 1) / alignment * alignment;
}


status_t
DisplayModes::ModeForScreenSpace(uint32 space, display_mode* mode)
{
	struct Entry {
		uint32 space;
		int32 width;
		int32 height;
		color_space colorSpace;
	};
	static const Entry kEntries[] = {
		{ B_8_BIT_640x480, 640, 480, B_CMAP8 },
		{ B_8_BIT_800x600, 800, 600, B_CMAP8 },
		{ B_8_BIT_1024x768, 1024, 768, B_CMAP8 },
		{ B_8_BIT_1280x1024, 1280, 1024, B_CMAP8 },
		{ B_8_BIT_1600x1200, 1600, 1200, B_CMAP8 },
		{ B_16_BIT_640x480, 640, 480, B_RGB16 },
		{ B_16_BIT_800x600, 800, 600, B_RGB16 },
		{ B_16_BIT_1024x768, 1024, 768, B_RGB16 },
		{ B_16_BIT_1280x1024, 1280, 1024, B_RGB16 },
		{ B_16_BIT_1600x1200, 1600, 1200, B_RGB16 },
		{ B_32_BIT_640x480, 640, 480, B_RGB32 },
		{ B_32_BIT_800x600, 800, 600, B_RGB32 },
		{ B_32_BIT_1024x768, 1024, 768, B_RGB32 },
		{ B_32_BIT_1280x1024, 1280, 1024, B_RGB32 },
		{ B_32_BIT_1600x1200, 1600, 1200, B_RGB32 },
		{ B_8_BIT_1152x900, 1152, 900, B_CMAP8 },
		{ B_16_BIT_1152x900, 1152, 900, B_RGB16 },
		{ B_32_BIT_1152x900, 1152, 900, B_RGB32 },
		{ B_15_BIT_640x480, 640, 480, B_RGB15 },
		{ B_15_BIT_800x600, 800, 600, B_RGB15 },
		{ B_15_BIT_1024x768, 1024, 768, B_RGB15 },
		{ B_15_BIT_1280x1024, 1280, 1024, B_RGB15 },
		{ B_15_BIT_1600x1200, 1600, 1200, B_RGB15 },
		{ B_15_BIT_1152x900, 1152, 900, B_RGB15 },
		{ B_8_BIT_640x400, 640, 400, B_CMAP8 },
	};
	// The constant has to equal one entry exactly, so several bits combined give B_BAD_VALUE. The
	// result is not checked against the offered list: 1600x1200, for one, is not among the
	// defaults.
	for (const Entry& entry : kEntries) {
		if (entry.space == space) {
			if (mode != nullptr)
				*mode = MakeMode(entry.width, entry.height, entry.colorSpace);
			return B_OK;
		}
	}
	return B_BAD_VALUE;
}


bool
DisplayModes::SameMode(const display_mode& a, const display_mode& b)
{
	// Timing and flags are left out, just as Find() leaves them out.
	return a.virtual_width == b.virtual_width && a.virtual_height == b.virtual_height
		&& a.space == b.space;
}
