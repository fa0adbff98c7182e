// The producers' outputs for consumers that keep what the source makes:
// whole pictures beside the screen's frames, and a camera's Motion-JPEG
// stream as it came; both go on while the screen's connection is made
// again, and tell their consumer when the source changes or goes.

#include <linux/videodev2.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <BufferGroup.h>
#include <MediaRoster.h>
#include <TimeSource.h>

#include "CaptureNode.h"
#include "CaptureRig.h"
#include "KeepingConsumer.h"
#include "MediaServer.h"
#include "MediaTestNodes.h"
#include "RecordedFile.h"
#include "SimulatedCaptureDeviceIO.h"
#include "TemporaryFolder.h"
#include "TestPatternNode.h"
#include "TestPatternPainter.h"
#include "VideoFileNode.h"
#include "VideoFrameTestKit.h"
#include "WaitUntil.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using BPrivate::MediaServer;

namespace {

class KeepingOutputTest : public testing::Test {
protected:
	void SetUp() override
	{
		MediaServer::ResetForTesting("running");
		status_t status;
		fRoster = BMediaRoster::Roster(&status);
		ASSERT_NE(fRoster, nullptr);
	}

	void TearDown() override
	{
		fRig.reset();
		for (const media_node& node : fNodes)
			fRoster->ReleaseNode(node);
		MediaServer::ResetForTesting("running");
	}

	void Register(BMediaNode* node)
	{
		ASSERT_EQ(fRoster->RegisterNode(node), B_OK);
		fNodes.push_back(node->Node());
	}

	// The producer's outputs of a type, as a program lists them.
	std::vector<media_output> FreeOutputs(const media_node& producer, media_type type)
	{
		media_output outputs[4];
		int32 count = 0;
		EXPECT_EQ(fRoster->GetFreeOutputsFor(producer, outputs, 4, &count, type), B_OK);
		return std::vector<media_output>(outputs, outputs + count);
	}

	// Connects `keeper` to `output` with `format` and starts it; the status
	// of the connection.
	status_t Keep(KeepingConsumer* keeper, const media_output& output, media_format format)
	{
		media_input input;
		int32 count = 0;
		fRoster->GetFreeInputsFor(keeper->Node(), &input, 1, &count);
		media_output connectedOutput;
		media_input connectedInput;
		status_t status = fRoster->Connect(
			output.source, input.destination, &format, &connectedOutput, &connectedInput);
		if (status != B_OK)
			return status;
		fRoster->SetTimeSourceFor(keeper->ID(), fRig->Consumer()->TimeSource()->ID());
		fRoster->StartNode(keeper->Node(), fRig->Consumer()->TimeSource()->Now());
		return B_OK;
	}

	void Unkeep(KeepingConsumer* keeper, const media_node& producer)
	{
		media_input input = keeper->Input();
		fRoster->Disconnect(producer.node, input.source, keeper->ID(), input.destination);
	}

	BMediaRoster* fRoster = nullptr;
	std::vector<media_node> fNodes;
	std::unique_ptr<CaptureRig> fRig;
};


media_format
Pictures()
{
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video = media_raw_video_format::wildcard;
	return format;
}


media_format
Stream()
{
	media_format format;
	format.type = B_MEDIA_ENCODED_VIDEO;
	format.u.encoded_video = media_encoded_video_format::wildcard;
	return format;
}


// The colours of a decoded Motion-JPEG picture at the centres of its
// quadrants, as indices of the simulated camera's colours.
std::vector<int32>
QuadrantsOf(const std::vector<uint8>& jpeg)
{
	const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
	AVCodecContext* decoder = avcodec_alloc_context3(codec);
	std::vector<int32> quadrants;
	AVPacket* packet = av_packet_alloc();
	AVFrame* frame = av_frame_alloc();
	std::vector<uint8> padded(jpeg);
	padded.resize(jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE);
	packet->data = padded.data();
	packet->size = static_cast<int>(jpeg.size());
	if (avcodec_open2(decoder, codec, nullptr) == 0 && avcodec_send_packet(decoder, packet) == 0
		&& avcodec_receive_frame(decoder, frame) == 0) {
		for (int32 quadrant = 0; quadrant < 4; quadrant++) {
			int32 x = frame->width / 4 + (quadrant % 2) * frame->width / 2;
			int32 y = frame->height / 4 + (quadrant / 2) * frame->height / 2;
			// Luma alone tells the four apart: red, green, blue and white.
			uint8 luma = frame->data[0][y * frame->linesize[0] + x];
			quadrants.push_back(luma);
		}
	}
	packet->data = nullptr;
	av_packet_free(&packet);
	av_frame_free(&frame);
	avcodec_free_context(&decoder);
	return quadrants;
}

} // namespace


TEST_F(KeepingOutputTest, TheTestPatternKeepsItsWholePictureBesideTheScreensFrame)
{
	TestPatternNode* pattern
		= new TestPatternNode(nullptr, nullptr, TestPatternPainter::kColorBars);
	Register(pattern);
	fRig = std::make_unique<CaptureRig>(fRoster, pattern->Node());
	ASSERT_TRUE(fRig->Connect(B_RGB32, 320, 240));
	// Only a corner of the screen's frame shows: the kept picture is whole.
	ASSERT_TRUE(fRig->Clip(BRegion(BRect(0, 0, 40, 30))));
	ASSERT_TRUE(fRig->Choose(TestPatternNode::kCounterParameter, 0));

	std::vector<media_output> raw = FreeOutputs(pattern->Node(), B_MEDIA_RAW_VIDEO);
	ASSERT_EQ(raw.size(), 1u) << "the screen's output is taken; the pictures' is free";
	EXPECT_TRUE(FreeOutputs(pattern->Node(), B_MEDIA_ENCODED_VIDEO).empty())
		<< "a test pattern has no stream";
	EXPECT_EQ(raw[0].format.Width(), 640u);
	EXPECT_EQ(raw[0].format.u.raw_video.display.format, B_RGB32);

	KeepingConsumer* keeper = new KeepingConsumer;
	Register(keeper);
	media_format other = Pictures();
	other.u.raw_video.display.format = B_RGB16;
	EXPECT_NE(Keep(keeper, raw[0], other), B_OK) << "another colour space";
	other = Pictures();
	other.u.raw_video.display.line_width = 320;
	EXPECT_NE(Keep(keeper, raw[0], other), B_OK) << "another size";
	ASSERT_TRUE(fRig->Start());
	ASSERT_EQ(Keep(keeper, raw[0], Pictures()), B_OK);
	WaitUntil([&] { return keeper->CountReceived() >= 2; });

	BBufferGroup group(640 * 480 * 4, 2);
	EXPECT_EQ(keeper->OfferBuffers(&group), B_NOT_ALLOWED)
		<< "kept pictures are never painted into a consumer's buffers";

	std::vector<KeepingConsumer::Kept> kept = keeper->Received();
	ASSERT_GE(kept.size(), 2u);
	std::vector<uint8> expected(640 * 480 * 4);
	TestPatternPainter painter;
	painter.SetPattern(TestPatternPainter::kColorBars);
	painter.SetShowsCounter(false);
	painter.Paint(expected.data(), expected.size(), 640, 480, 640 * 4, B_RGB32, nullptr,
		kept.back().sequence);
	ASSERT_EQ(kept.back().data.size(), expected.size());
	size_t differing = 0;
	size_t first = 0;
	for (size_t i = 0; i < expected.size(); i++) {
		if (kept.back().data[i] != expected[i] && differing++ == 0)
			first = i;
	}
	EXPECT_EQ(differing, 0u) << "the whole picture, unclipped, at 640 x 480; first at " << first;
	EXPECT_LT(kept[kept.size() - 2].startTime, kept.back().startTime);

	// The screen's connection goes, as when the window is resized: the
	// pictures go on.
	fRig->Disconnect();
	int32 before = keeper->CountReceived();
	WaitUntil([&] { return keeper->CountReceived() >= before + 3; });
	Unkeep(keeper, pattern->Node());
	EXPECT_EQ(FreeOutputs(pattern->Node(), B_MEDIA_RAW_VIDEO).size(), 2u);
}


TEST_F(KeepingOutputTest, ACameraKeepsItsMotionJPEGAsItCameAndSaysWhenItChangesOrGoes)
{
	SimulatedCaptureDeviceIO device;
	flavor_info flavor = {};
	flavor.name = const_cast<char*>(SimulatedCaptureDeviceIO::kCardName);
	CaptureNode* camera
		= new CaptureNode(nullptr, &flavor, SimulatedCaptureDeviceIO::kCapturePath, device);
	ASSERT_EQ(camera->InitCheck(), B_OK);
	Register(camera);
	fRig = std::make_unique<CaptureRig>(fRoster, camera->Node());
	ASSERT_TRUE(fRig->Connect(B_RGB32, 160, 120));
	EXPECT_TRUE(FreeOutputs(camera->Node(), B_MEDIA_ENCODED_VIDEO).empty())
		<< "YUYV is not kept as it came";
	ASSERT_TRUE(fRig->Choose(CaptureNode::kFormatParameter,
		fRig->ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG")));
	ASSERT_EQ(device.PixelFormat(), uint32(V4L2_PIX_FMT_MJPEG));

	std::vector<media_output> encoded = FreeOutputs(camera->Node(), B_MEDIA_ENCODED_VIDEO);
	ASSERT_EQ(encoded.size(), 1u);
	const media_encoded_video_format& video = encoded[0].format.u.encoded_video;
	EXPECT_EQ(video.encoding, AV_CODEC_ID_MJPEG);
	EXPECT_EQ(encoded[0].format.Width(), device.Width());
	EXPECT_EQ(encoded[0].format.Height(), device.Height());

	KeepingConsumer* stream = new KeepingConsumer;
	KeepingConsumer* pictures = new KeepingConsumer;
	Register(stream);
	Register(pictures);
	ASSERT_TRUE(fRig->Start());
	WaitUntil([&] { return device.CountStreamOns() > 0; });
	ASSERT_EQ(Keep(stream, encoded[0], Stream()), B_OK);
	ASSERT_EQ(
		Keep(pictures, FreeOutputs(camera->Node(), B_MEDIA_RAW_VIDEO).back(), Pictures()), B_OK);
	// The screen's connection goes: the device streams on for the keepers.
	fRig->Disconnect();
	for (int32 i = 0; i < 3; i++) {
		int32 before = stream->CountReceived();
		WaitUntil([&] { return device.DeliverFrame(); });
		WaitUntil([&] { return stream->CountReceived() > before; });
	}
	WaitUntil([&] { return pictures->CountReceived() >= 3; });

	std::vector<KeepingConsumer::Kept> chunks = stream->Received();
	ASSERT_GE(chunks.size(), 3u);
	for (const KeepingConsumer::Kept& chunk : chunks) {
		ASSERT_GT(chunk.data.size(), 4u);
		EXPECT_EQ(chunk.data[0], 0xff);
		EXPECT_EQ(chunk.data[1], 0xd8) << "a JPEG picture, as the device made it";
		EXPECT_TRUE(chunk.keyFrame);
		EXPECT_EQ(chunk.data, chunks.front().data) << "the same picture, the same bytes";
	}
	std::vector<int32> lumas = QuadrantsOf(chunks.front().data);
	ASSERT_EQ(lumas.size(), 4u);
	EXPECT_LT(lumas[2], lumas[0]) << "blue is darker than red";
	EXPECT_GT(lumas[3], lumas[1]) << "white is lighter than green";

	std::vector<KeepingConsumer::Kept> whole = pictures->Received();
	const uint32 width = device.Width();
	const uint32 height = device.Height();
	ASSERT_EQ(whole.back().data.size(), size_t(width) * height * 4);
	for (int32 quadrant = 0; quadrant < 4; quadrant++) {
		uint32 x = width / 4 + (quadrant % 2) * width / 2;
		uint32 y = height / 4 + (quadrant / 2) * height / 2;
		rgb_color colour = VideoFrameTestKit::ReadPixel(
			&whole.back().data[(size_t(y) * width + x) * 4], B_RGB32);
		EXPECT_EQ(VideoFrameTestKit::NearestOf(colour, SimulatedCaptureDeviceIO::kQuadrants, 4),
			quadrant);
	}

	// Another size: neither what was kept nor the stream goes on as it was.
	ASSERT_TRUE(fRig->Choose(CaptureNode::kSizeParameter, 1));
	WaitUntil([&] { return stream->Statuses().size() == 1 && pictures->Statuses().size() == 1; });
	EXPECT_EQ(stream->Statuses()[0], B_DATA_NOT_AVAILABLE);
	EXPECT_EQ(pictures->Statuses()[0], B_DATA_NOT_AVAILABLE);

	// Unplugged: those that keep a new connection are told it has gone.
	Unkeep(stream, camera->Node());
	ASSERT_EQ(
		Keep(stream, FreeOutputs(camera->Node(), B_MEDIA_ENCODED_VIDEO).back(), Stream()), B_OK);
	testing::internal::CaptureStderr();
	device.FailWith(ENODEV);
	WaitUntil([&] { return stream->Statuses().size() == 2; });
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(stream->Statuses()[1], B_PRODUCER_STOPPED);
}


TEST_F(KeepingOutputTest, AFileKeepsItsStreamAsItCameFromAPictureThatDecodesByItself)
{
	TemporaryFolder folder;
	VideoFrameTestKit::ClipSpec clip;
	clip.container = "mp4";
	clip.codec = AV_CODEC_ID_H264;
	clip.width = 160;
	clip.height = 120;
	clip.rate = 25;
	clip.frames = 250;
	clip.moving = true;
	std::string path = folder.Path() + "/clip.mp4";
	ASSERT_EQ(VideoFrameTestKit::WriteClip(path.c_str(), clip), B_OK);
	// The clip's own packets, as a player reads them.
	RecordedFile source = RecordedFile::Read(path);
	ASSERT_EQ(source.codecName, "h264");

	flavor_info flavor = {};
	flavor.name = const_cast<char*>("clip.mp4");
	VideoFileNode* file = new VideoFileNode(nullptr, &flavor, ("file:" + path).c_str());
	ASSERT_EQ(file->InitCheck(), B_OK);
	Register(file);
	fRig = std::make_unique<CaptureRig>(fRoster, file->Node());
	ASSERT_TRUE(fRig->Connect(B_RGB32, 160, 120));

	std::vector<media_output> encoded = FreeOutputs(file->Node(), B_MEDIA_ENCODED_VIDEO);
	ASSERT_EQ(encoded.size(), 1u);
	const media_format& offered = encoded[0].format;
	EXPECT_EQ(offered.u.encoded_video.encoding, AV_CODEC_ID_H264);
	EXPECT_EQ(offered.Width(), 160u);
	EXPECT_GT(offered.u.encoded_video.backward_history, 0) << "it has pictures held back";
	EXPECT_GT(offered.MetaDataSize(), 0) << "its parameter sets";

	KeepingConsumer* stream = new KeepingConsumer;
	Register(stream);
	ASSERT_TRUE(fRig->Start());
	snooze(300000);
	ASSERT_EQ(Keep(stream, encoded[0], Stream()), B_OK);
	WaitUntil([&] { return stream->CountReceived() >= 60; });

	std::vector<KeepingConsumer::Kept> chunks = stream->Received();
	ASSERT_TRUE(chunks.front().keyFrame) << "what is kept starts where it decodes";
	size_t first = source.IndexOf(chunks.front().data);
	ASSERT_LT(first, source.packets.size()) << "a packet of the file";
	for (size_t i = 0; i < chunks.size() && first + i < source.packets.size(); i++) {
		ASSERT_EQ(chunks[i].data, source.packets[first + i].data) << "packet " << i;
		// Shown a frame period apart, as in the file.
		bigtime_t apart = chunks[i].startTime - chunks.front().startTime;
		bigtime_t inFile = source.packets[first + i].startTime - source.packets[first].startTime;
		EXPECT_NEAR(apart, inFile, 1000) << "packet " << i;
	}
}


TEST_F(KeepingOutputTest, AFileSoughtWhileItsStreamIsKeptGoesOnWholeAndLaterThanWhatWasKept)
{
	// Pictures that decode by themselves two seconds apart: a position
	// between two is decoded from the one before it, due well before the
	// position's own picture.
	TemporaryFolder folder;
	VideoFrameTestKit::ClipSpec clip;
	clip.container = "mp4";
	clip.codec = AV_CODEC_ID_H264;
	clip.width = 160;
	clip.height = 120;
	clip.rate = 25;
	clip.frames = 250;
	clip.keyInterval = 50;
	clip.moving = true;
	std::string path = folder.Path() + "/clip.mp4";
	ASSERT_EQ(VideoFrameTestKit::WriteClip(path.c_str(), clip), B_OK);
	RecordedFile source = RecordedFile::Read(path);

	flavor_info flavor = {};
	flavor.name = const_cast<char*>("clip.mp4");
	VideoFileNode* file = new VideoFileNode(nullptr, &flavor, ("file:" + path).c_str());
	ASSERT_EQ(file->InitCheck(), B_OK);
	Register(file);
	fRig = std::make_unique<CaptureRig>(fRoster, file->Node());
	ASSERT_TRUE(fRig->Connect(B_RGB32, 160, 120));
	std::vector<media_output> encoded = FreeOutputs(file->Node(), B_MEDIA_ENCODED_VIDEO);
	ASSERT_EQ(encoded.size(), 1u);
	// The keeper is slow, though fast enough for the file's rate: the
	// packets that a position is decoded from come at once, more than
	// there are buffers for.
	KeepingConsumer* stream = new KeepingConsumer;
	stream->HoldEachBufferFor(20000);
	Register(stream);
	ASSERT_TRUE(fRig->Start());
	ASSERT_EQ(Keep(stream, encoded[0], Stream()), B_OK);
	WaitUntil([&] { return stream->CountReceived() >= 10; });

	// The position's slider dragged: positions one after another, each
	// before the last is reached.
	for (float position : { 3.0f, 4.6f, 5.8f }) {
		ASSERT_TRUE(
			fRig->SetParameter(VideoFileNode::kPositionParameter, &position, sizeof(position)));
		snooze(30000);
	}
	int32 before = stream->CountReceived();
	WaitUntil([&] { return stream->CountReceived() >= before + 60; });

	// The stream goes on from the picture before the position, packet
	// after packet, and every picture that decodes by itself comes later
	// than all kept before it, as a file that holds the stream must have
	// them.
	std::vector<KeepingConsumer::Kept> chunks = stream->Received();
	size_t from = chunks.size();
	size_t first = source.packets.size();
	bigtime_t latest = chunks.front().startTime;
	for (size_t i = 1; i < chunks.size(); i++) {
		if (chunks[i].keyFrame) {
			EXPECT_GT(chunks[i].startTime, latest) << "chunk " << i;
			size_t index = source.IndexOf(chunks[i].data);
			if (index < source.packets.size() && source.packets[index].startTime == 4000000) {
				from = i;
				first = index;
			}
		}
		latest = std::max(latest, chunks[i].startTime);
	}
	ASSERT_LT(from, chunks.size()) << "the picture at 4 s, that the position decodes from";
	for (size_t i = from; i < chunks.size() && first + i - from < source.packets.size(); i++)
		ASSERT_EQ(chunks[i].data, source.packets[first + i - from].data) << "chunk " << i;
}
