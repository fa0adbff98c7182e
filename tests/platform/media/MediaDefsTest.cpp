#include <string.h>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaDefs.h>
#include <TimedEventQueue.h>

namespace {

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
	memset(storage, 0xCD, sizeof(storage));
	media_format* format = new (storage) media_format;
	EXPECT_TRUE(AllZero(storage, sizeof(storage)));
	format->~media_format();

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
