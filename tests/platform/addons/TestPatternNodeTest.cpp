#include <gtest/gtest.h>

#include <MediaRoster.h>

#include "MediaServer.h"
#include "TestPatternNode.h"

using BPrivate::MediaServer;


namespace {

// The node's connection hooks, called as the roster calls them, but on the
// test's thread: the node's own thread handles none of its timed work (a
// repaint of a new connection) meanwhile.
class OpenTestPattern : public TestPatternNode {
public:
	OpenTestPattern()
		: BMediaNode("Test Pattern"),
		  TestPatternNode(nullptr, nullptr, 0)
	{
	}

	void HandleEvent(const media_timed_event*, bigtime_t, bool) override { }

	using BMediaEventLooper::BufferDuration;
	using TestPatternNode::Connect;
	using TestPatternNode::FormatChangeRequested;
	using TestPatternNode::OutputFormat;
	using TestPatternNode::PrepareToConnect;
};


media_format
Picture(uint32 width, uint32 height, uint32 bytesPerRow)
{
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video = media_raw_video_format::wildcard;
	format.u.raw_video.display = media_video_display_info::wildcard;
	format.u.raw_video.display.format = B_RGB32;
	format.u.raw_video.display.line_width = width;
	format.u.raw_video.display.line_count = height;
	format.u.raw_video.display.bytes_per_row = bytesPerRow;
	return format;
}

} // namespace


// A consumer may hand over its buffers and ask for their format while the
// connection is being made, before the producer hears that it is made:
// the format asked for then is the one painted in, not the one the
// connection was prepared in (the rows of a screen of another mode).
TEST(TestPatternNodeTest, AFormatAskedForBeforeTheConnectionIsMadeIsKept)
{
	MediaServer::ResetForTesting("running");
	status_t status = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&status);
	ASSERT_NE(roster, nullptr);
	OpenTestPattern* node = new OpenTestPattern();
	ASSERT_EQ(roster->RegisterNode(node), B_OK);
	media_source source(node->ControlPort(), 0);
	// No consumer answers there: the connection's latency is not found.
	media_destination destination(-1000, 0);

	media_format prepared = Picture(352, 240, 4096);
	media_source outSource;
	char name[B_MEDIA_NAME_LENGTH];
	ASSERT_EQ(node->PrepareToConnect(source, destination, &prepared, &outSource, name), B_OK);

	media_format asked = Picture(352, 240, 2560);
	EXPECT_EQ(node->FormatChangeRequested(source, destination, &asked, nullptr), B_OK);
	media_format other = Picture(352, 240, 2560);
	EXPECT_EQ(node->FormatChangeRequested(source, media_destination(-999, 0), &other, nullptr),
		B_MEDIA_BAD_DESTINATION);

	node->Connect(B_OK, source, destination, prepared, name);
	EXPECT_EQ(node->OutputFormat().u.raw_video.display.bytes_per_row, 2560u);

	// A new rate asked for on the connection is the buffers' new duration.
	media_format faster = Picture(352, 240, 2560);
	faster.u.raw_video.field_rate = 50;
	EXPECT_EQ(node->FormatChangeRequested(source, destination, &faster, nullptr), B_OK);
	EXPECT_EQ(node->BufferDuration(), 20000);
	roster->ReleaseNode(node->Node());
	MediaServer::ResetForTesting("running");
}
