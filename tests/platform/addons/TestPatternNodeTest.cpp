#include <string.h>

#include <gtest/gtest.h>

#include <BufferGroup.h>
#include <MediaRoster.h>

#include "MediaServer.h"
#include "MediaTestNodes.h"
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


// Where a window reaches off the screen, its consumer's buffer begins at
// the first of its pixels on the screen, and the format names that pixel
// of the picture: the node paints every pixel from it on where it
// belongs, and nothing before it nor left of it on the rows below, which
// lie outside the buffer or on the rows of other windows. Before any
// clipping, the picture of a new connection is painted whole: black.
TEST(TestPatternNodeTest, ABufferThatBeginsInsideThePictureGetsNothingBeforeItsFirstPixel)
{
	const uint32 kWidth = 32;
	const uint32 kHeight = 24;
	const uint32 kStride = (kWidth + 8) * 4;
	const uint8 kUntouched = 0xa5;
	const struct {
		uint32 firstPixel;
		uint32 firstLine;
	} cases[] = { { 0, 5 }, { 7, 0 }, { 7, 5 } };

	MediaServer::ResetForTesting("running");
	status_t status = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&status);
	ASSERT_NE(roster, nullptr);
	for (const auto& entry : cases) {
		SCOPED_TRACE(testing::Message() << entry.firstPixel << ", " << entry.firstLine);
		// The area is laid out as the whole picture, the buffer cut from
		// inside it.
		void* address = nullptr;
		area_id area = create_area("picture", &address, B_ANY_ADDRESS,
			(size_t(kStride) * kHeight + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE, B_NO_LOCK,
			B_READ_AREA | B_WRITE_AREA);
		ASSERT_GE(area, 0);
		uint8* bits = static_cast<uint8*>(address);
		memset(bits, kUntouched, size_t(kStride) * kHeight);
		BBufferGroup* group = new BBufferGroup();
		buffer_clone_info clone;
		clone.area = area;
		clone.offset = size_t(entry.firstLine) * kStride + entry.firstPixel * 4;
		clone.size = size_t(kStride) * kHeight - clone.offset;
		ASSERT_EQ(group->AddBuffer(clone), B_OK);

		TestPatternNode* node = new TestPatternNode(nullptr, nullptr, 0);
		ASSERT_EQ(roster->RegisterNode(node), B_OK);
		TestConsumer* consumer = new TestConsumer(B_RGB32, kStride, group);
		ASSERT_EQ(roster->RegisterNode(consumer), B_OK);
		media_output output;
		media_input input;
		int32 count = 0;
		ASSERT_EQ(roster->GetFreeOutputsFor(node->Node(), &output, 1, &count), B_OK);
		ASSERT_EQ(roster->GetFreeInputsFor(consumer->Node(), &input, 1, &count), B_OK);
		media_format format = Picture(kWidth, kHeight, kStride);
		format.u.raw_video.display.pixel_offset = entry.firstPixel;
		format.u.raw_video.display.line_offset = entry.firstLine;
		ASSERT_EQ(
			roster->Connect(output.source, input.destination, &format, &output, &input), B_OK);
		ASSERT_TRUE(consumer->WaitForBuffer());

		int32 wrong = 0;
		for (uint32 y = 0; y < kHeight; y++) {
			for (uint32 x = 0; x < kWidth + 8; x++) {
				const uint8* pixel = bits + size_t(y) * kStride + x * 4;
				bool inside = x < kWidth && x >= entry.firstPixel && y >= entry.firstLine;
				bool painted = inside ? pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0
									  : pixel[0] == kUntouched && pixel[1] == kUntouched
						&& pixel[2] == kUntouched && pixel[3] == kUntouched;
				if (!painted && wrong++ < 5)
					ADD_FAILURE() << (inside ? "not black" : "touched") << " at " << x << ", " << y;
			}
		}
		EXPECT_EQ(wrong, 0);

		roster->Disconnect(node->ID(), output.source, consumer->ID(), input.destination);
		roster->ReleaseNode(node->Node());
		roster->ReleaseNode(consumer->Node());
		delete group;
		delete_area(area);
	}
	MediaServer::ResetForTesting("running");
}
