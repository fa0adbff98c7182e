/*
 * Checks the media records and the operations on formats: what a fresh record holds, which
 * constants and sizes are fixed, and how formats are compared, matched, merged, described and
 * copied. A field left as the constructor made it counts as open, so the tests set a few fields of
 * a media_format and rely on the rest being zero. Equality is stricter than matching, because a
 * field set on one side and open on the other already makes two formats differ. Metadata takes
 * part in comparing, matching and merging too.
 */
#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaDefs.h>
#include <MediaFormats.h>
#include <TimedEventQueue.h>

namespace {

// Goes byte by byte, so padding and unused parts of a union count as well. A size of zero gives
// true.
bool
AllZero(const void* data, size_t size)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	for (size_t i = 0; i < size; i++) {
		if (bytes[i] != 0)
			return false;
	}
	return true;
}

} // namespace


TEST(MediaDefsTest, RecordsStartEmpty)
{
	// Formats travel and compare byte for byte: nothing may be left unset.
	alignas(media_format) uint8 storage[sizeof(media_format)];
	// The pattern makes an unset byte visible; memory that happened to be zero would hide a field
	// the constructor skips.
	memset(storage, 0xCD, sizeof(storage));
	media_format* format = new (storage) media_format;
	EXPECT_TRUE(AllZero(storage, sizeof(storage)));
	format->~media_format();

	// The wildcard is all zero bytes, just like a new format, so a field that nobody set is an
	// open one.
	EXPECT_TRUE(AllZero(&media_raw_video_format::wildcard, sizeof(media_raw_video_format)));
	EXPECT_EQ(B_NO_COLOR_SPACE, media_video_display_info::wildcard.format);

	EXPECT_EQ(-1, media_node::null.node);
	EXPECT_EQ(-1, media_source::null.port);
	EXPECT_EQ(media_destination(-1, -1), media_destination::null);
	EXPECT_NE(media_source(5, 0), media_source::null);

	media_timed_event event(100, BTimedEventQueue::B_HANDLE_BUFFER);
	EXPECT_EQ(100, event.event_time);
	EXPECT_EQ(nullptr, event.pointer);
	EXPECT_TRUE(AllZero(event.user_data_bytes, sizeof(event.user_data_bytes)));
	char bytes[100];
	memset(bytes, 7, sizeof(bytes));
	media_timed_event withData(1, BTimedEventQueue::B_USER_EVENT, nullptr, 0, 2, 3, bytes, 100);
	EXPECT_EQ(7, withData.user_data_bytes[63]);
}


TEST(MediaDefsTest, ValuesAndLayoutsAreTheSystemOnes)
{
	// The numbers are written out rather than derived, so that an added member or a moved
	// enumerator shows up as a failure here.
	EXPECT_EQ(200u, sizeof(dormant_node_info));
	EXPECT_EQ(0x80004111, static_cast<uint32>(B_MEDIA_BAD_SOURCE));
	EXPECT_EQ(0x80004112, static_cast<uint32>(B_MEDIA_BAD_DESTINATION));
	EXPECT_EQ(0x80004103, static_cast<uint32>(B_MEDIA_BAD_FORMAT));
	EXPECT_EQ('TRIJ', B_MEDIA_WEB_CHANGED);
	EXPECT_EQ(6, BTimedEventQueue::B_HANDLE_BUFFER);
	EXPECT_EQ(0x4000, BTimedEventQueue::B_USER_EVENT);
	EXPECT_EQ(1, BTimedEventQueue::B_RECYCLE_BUFFER);
	EXPECT_EQ(3, media_request_info::B_SET_OUTPUT_ENABLED);
	EXPECT_EQ(4097, media_request_info::B_FORMAT_CHANGED);
}


TEST(MediaDefsTest, FormatsCompareByTheirTypesPart)
{
	media_format a;
	a.type = B_MEDIA_RAW_VIDEO;
	a.u.raw_video = media_raw_video_format::wildcard;
	a.u.raw_video.display.format = B_RGB32;
	a.u.raw_video.display.line_width = 640;
	a.u.raw_video.display.line_count = 480;
	media_format b = a;
	EXPECT_EQ(a, b);
	EXPECT_TRUE(a.IsVideo());
	EXPECT_FALSE(a.IsAudio());
	EXPECT_EQ(640u, a.Width());
	EXPECT_EQ(480u, a.Height());

	b.u.raw_video.display.bytes_per_row = 4096;
	EXPECT_NE(a, b);
	// Going back to a copy leaves one single difference: user_data counts in the comparison
	// although it lies outside the part for the type.
	b = a;
	b.user_data[47] = 1;
	EXPECT_NE(a, b);
}


TEST(MediaDefsTest, CompatibilityIgnoresWildcards)
{
	media_format offer;
	offer.type = B_MEDIA_RAW_VIDEO;
	offer.u.raw_video.display.format = B_RGB32;
	offer.u.raw_video.display.line_width = 640;
	offer.u.raw_video.display.bytes_per_row = 4096;

	media_format wanted;
	EXPECT_TRUE(format_is_compatible(offer, wanted));
	wanted.type = B_MEDIA_RAW_VIDEO;
	wanted.u.raw_video.display.format = B_RGB32;
	EXPECT_TRUE(format_is_compatible(offer, wanted));
	// The offer never set its line_count, so the 480 wanted here meets an open field: it is enough
	// that one side is open.
	wanted.u.raw_video.display.line_count = 480;
	EXPECT_TRUE(format_is_compatible(offer, wanted));
	wanted.u.raw_video.display.format = B_RGB16;
	EXPECT_FALSE(format_is_compatible(offer, wanted));
	wanted.u.raw_video.display.format = B_RGB32;
	wanted.u.raw_video.display.line_width = 320;
	EXPECT_FALSE(format_is_compatible(offer, wanted));

	media_format audio;
	audio.type = B_MEDIA_RAW_AUDIO;
	EXPECT_FALSE(format_is_compatible(offer, audio));
}


TEST(MediaDefsTest, FormatsMatchWhenTheirSetFieldsAgree)
{
	media_format offer;
	offer.type = B_MEDIA_RAW_VIDEO;
	offer.u.raw_video.display.format = B_RGB32;
	offer.u.raw_video.display.line_width = 640;

	struct Case {
		media_type type;
		color_space space;
		uint32 lineWidth;
		uint32 lineCount;
		bool matches;
	};
	// The first row leaves even the type open, and the second sets only the line count, which the
	// offer leaves open. The last three each conflict in one thing: colour space, width, type.
	const Case cases[] = {
		{ B_MEDIA_UNKNOWN_TYPE, B_NO_COLOR_SPACE, 0, 0, true },
		{ B_MEDIA_RAW_VIDEO, B_NO_COLOR_SPACE, 0, 480, true },
		{ B_MEDIA_RAW_VIDEO, B_RGB32, 640, 480, true },
		{ B_MEDIA_RAW_VIDEO, B_RGB16, 0, 0, false },
		{ B_MEDIA_RAW_VIDEO, B_RGB32, 320, 0, false },
		{ B_MEDIA_RAW_AUDIO, B_NO_COLOR_SPACE, 0, 0, false },
	};
	for (const Case& entry : cases) {
		media_format other;
		other.type = entry.type;
		// The raw_video part is written whatever the type is. For the unknown and the audio row
		// these values are all zero, so the union stays as the constructor left it.
		other.u.raw_video.display.format = entry.space;
		other.u.raw_video.display.line_width = entry.lineWidth;
		other.u.raw_video.display.line_count = entry.lineCount;
		// Either way round.
		EXPECT_EQ(offer.Matches(&other), entry.matches)
			<< int(entry.space) << " " << entry.lineWidth;
		EXPECT_EQ(other.Matches(&offer), entry.matches)
			<< int(entry.space) << " " << entry.lineWidth;
	}
	EXPECT_FALSE(offer.Matches(nullptr));
}


TEST(MediaDefsTest, SpecializingFillsOnlyTheOpenFields)
{
	media_format mine;
	mine.type = B_MEDIA_RAW_VIDEO;
	mine.u.raw_video.display.format = B_RGB16;
	mine.u.raw_video.display.line_width = 320;

	media_format theirs;
	theirs.type = B_MEDIA_RAW_VIDEO;
	theirs.u.raw_video.display.format = B_RGB32;
	theirs.u.raw_video.display.line_count = 240;
	theirs.u.raw_video.display.bytes_per_row = 1280;
	theirs.u.raw_video.field_rate = 25;

	// Fields are merged one by one: mine keeps B_RGB16 and 320 and takes 240 lines, 1280 bytes per
	// row and a rate of 25. The 1280 is 320 * 4, right for their B_RGB32, and is taken as it
	// stands.
	mine.SpecializeTo(&theirs);
	const media_raw_video_format& video = mine.u.raw_video;
	EXPECT_EQ(video.display.format, B_RGB16);
	EXPECT_EQ(video.display.line_width, 320u);
	EXPECT_EQ(video.display.line_count, 240u);
	EXPECT_EQ(video.display.bytes_per_row, 1280u);
	EXPECT_EQ(video.field_rate, 25.0f);

	// An open format becomes the other one whole.
	media_format open;
	open.SpecializeTo(&theirs);
	EXPECT_EQ(open, theirs);
	// Another type is left alone.
	media_format audio;
	audio.type = B_MEDIA_RAW_AUDIO;
	audio.SpecializeTo(&theirs);
	EXPECT_EQ(audio.type, B_MEDIA_RAW_AUDIO);
	EXPECT_EQ(audio.u.raw_audio.frame_rate, 0.0f);
}


TEST(MediaDefsTest, FormatsDescribeThemselvesWithinTheRoomGiven)
{
	media_format video;
	video.type = B_MEDIA_RAW_VIDEO;
	video.u.raw_video.display.format = B_RGB32;
	video.u.raw_video.display.line_width = 640;
	video.u.raw_video.display.line_count = 480;
	video.u.raw_video.display.bytes_per_row = 2560;
	video.u.raw_video.field_rate = 29.97f;
	media_format audio;
	audio.type = B_MEDIA_RAW_AUDIO;
	audio.u.raw_audio.frame_rate = 44100;
	audio.u.raw_audio.channel_count = 2;
	audio.u.raw_audio.format = media_raw_audio_format::B_AUDIO_SHORT;
	media_format open;
	media_format partial;
	partial.type = B_MEDIA_RAW_VIDEO;
	partial.u.raw_video.display.format = B_RGB16;

	struct Case {
		const media_format* format;
		const char* text;
	};
	// An open field leaves out its whole phrase, so the partial format has no size, row length or
	// rate in its text.
	const Case cases[] = {
		{ &video, "raw video 640x480 B_RGB32 2560 bytes/row 29.97 fields/s" },
		{ &audio, "raw audio 44100 Hz 2 channels int16" },
		{ &open, "any" },
		{ &partial, "raw video B_RGB16" },
	};
	for (const Case& entry : cases) {
		char text[128];
		ASSERT_TRUE(string_for_format(*entry.format, text, sizeof(text)));
		EXPECT_STREQ(text, entry.text);
	}

	// Cut to the room there is, never past it.
	char small[12];
	memset(small, 'x', sizeof(small));
	// Ten bytes hold the nine characters of "raw video" and the terminating null at index 9, so
	// the byte at index 10 must keep its 'x'.
	ASSERT_TRUE(string_for_format(video, small, 10));
	EXPECT_STREQ(small, "raw video");
	EXPECT_EQ(small[10], 'x');
	EXPECT_FALSE(string_for_format(video, small, 0));
	EXPECT_FALSE(string_for_format(video, nullptr, 10));
}


TEST(MediaDefsTest, MetaDataTravelsWithEveryCopyOfAFormat)
{
	const uint8 setUp[] = { 0x01, 0x64, 0x00, 0x1f, 0xff, 0xe1 };
	media_format format;
	format.type = B_MEDIA_ENCODED_VIDEO;
	ASSERT_EQ(format.SetMetaData(setUp, sizeof(setUp)), B_OK);
	ASSERT_EQ(format.MetaDataSize(), int32(sizeof(setUp)));
	EXPECT_EQ(memcmp(format.MetaData(), setUp, sizeof(setUp)), 0);

	media_format same;
	same.type = B_MEDIA_ENCODED_VIDEO;
	ASSERT_EQ(same.SetMetaData(setUp, sizeof(setUp)), B_OK);
	// The pointers are compared, not the bytes: formats given equal data separately share one
	// stored copy.
	EXPECT_EQ(same.MetaData(), format.MetaData()) << "one copy of the same data";
	EXPECT_EQ(same, format);

	media_format other = same;
	const uint8 otherSetUp[] = { 0x01, 0x4d };
	ASSERT_EQ(other.SetMetaData(otherSetUp, sizeof(otherSetUp)), B_OK);
	EXPECT_NE(other, format);
	EXPECT_FALSE(other.Matches(&format));

	media_format open;
	open.type = B_MEDIA_ENCODED_VIDEO;
	EXPECT_TRUE(open.Matches(&format));
	open.SpecializeTo(&format);
	EXPECT_EQ(open.MetaData(), format.MetaData());

	// Null with size zero clears the data, while null with a size of 4 is refused, as there is
	// nothing to read the four bytes from.
	EXPECT_EQ(other.SetMetaData(nullptr, 0), B_OK);
	EXPECT_EQ(other.MetaData(), nullptr);
	EXPECT_EQ(other.SetMetaData(nullptr, 4), B_BAD_VALUE);
	std::vector<uint8> huge((1 << 20) + 1);
	EXPECT_EQ(other.SetMetaData(huge.data(), huge.size()), B_BAD_VALUE);
}
