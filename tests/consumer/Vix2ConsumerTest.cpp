#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <MediaRoster.h>
#include <Screen.h>
#include <TimeSource.h>

#include "MediaServer.h"
#include "RecordingProducer.h"
#include "ServerTesting.h"
#include "Vix2Connection.h"
#include "Vix2Consumer.h"
#include "WaitUntil.h"


namespace {

using Requests = std::vector<std::string>;


// A notice as the window server lays one out, with room for its clip list.
struct Notice {
	Notice()
		: info(static_cast<direct_buffer_info*>(
			calloc(1, sizeof(direct_buffer_info) + 8 * sizeof(clipping_rect))))
	{
	}
	~Notice() { free(info); }

	direct_buffer_info* info;
};


class ConsumerTest : public testing::Test {
protected:
	void Start(const char* mode = "1024x768x32")
	{
		ASSERT_EQ(ServerTesting::Start(mode), B_OK);
		BPrivate::MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		fRoster = BMediaRoster::Roster(&error);
		ASSERT_NE(fRoster, nullptr);
		fApplication = new BApplication("application/x-vnd.test-consumer");
	}

	void SetUp() override { Start(); }

	void TearDown() override { Stop(); }

	void Stop()
	{
		if (fRoster != nullptr) {
			if (fConnected) {
				fRoster->Disconnect(
					fProducerNode.node, fOutput.source, fConsumerNode.node, fInput.destination);
			}
			fRoster->ReleaseNode(fProducerNode);
			fRoster->ReleaseNode(fConsumerNode);
		}
		fConsumer = nullptr;
		fProducer = nullptr;
		fConnected = false;
		fProducerNode = media_node::null;
		fConsumerNode = media_node::null;
		delete fApplication;
		fApplication = nullptr;
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	void MakeConsumer()
	{
		fConsumer = new Vix2Consumer(639, 479);
		ASSERT_EQ(fRoster->RegisterNode(fConsumer), B_OK);
		fConsumerNode = fConsumer->Node();
	}

	void MakeProducer()
	{
		fProducer = new RecordingProducer();
		ASSERT_EQ(fRoster->RegisterNode(fProducer), B_OK);
		fProducerNode = fProducer->Node();
	}

	void ConnectThem()
	{
		int32 count = 0;
		ASSERT_EQ(fRoster->GetFreeOutputsFor(fProducerNode, &fOutput, 1, &count, B_MEDIA_RAW_VIDEO),
			B_OK);
		ASSERT_EQ(count, 1);
		ASSERT_EQ(
			fRoster->GetFreeInputsFor(fConsumerNode, &fInput, 1, &count, B_MEDIA_RAW_VIDEO), B_OK);
		ASSERT_EQ(count, 1);
		media_format format;
		format.type = B_MEDIA_RAW_VIDEO;
		format.u.raw_video.display.format = BScreen().ColorSpace();
		ASSERT_EQ(
			fRoster->Connect(fOutput.source, fInput.destination, &format, &fOutput, &fInput), B_OK);
		fConnected = true;
	}

	// Waits until the producer has been asked count things, then returns
	// what it was asked.
	Requests WaitForRequests(size_t count)
	{
		WaitUntil([&] { return fProducer->Requests().size() >= count; });
		return fProducer->Requests();
	}

	BMediaRoster* fRoster = nullptr;
	BApplication* fApplication = nullptr;
	Vix2Consumer* fConsumer = nullptr;
	RecordingProducer* fProducer = nullptr;
	media_node fConsumerNode;
	media_node fProducerNode;
	media_output fOutput;
	media_input fInput;
	bool fConnected = false;
};

}


TEST(ClipDataOffsetToTest, RebasesToTheOrigin)
{
	struct Case {
		std::vector<int16> data;
		BPoint origin;
		std::vector<int16> expected;
	};
	const Case cases[] = {
		// Lines from y 0 to the old first line are inserted as empty ones.
		{ { 3, 2, 2, 0, 5, -1 }, B_ORIGIN, { 0, 0, 0, -1, 2, 3, 8, -1 } },
		// No lines to insert: only the x values move.
		{ { 5, 0, 2, 1, 4, 0 }, B_ORIGIN, { 0, 0, 2, 6, 9, 0 } },
		{ { 5, 0, 4, 0, 1, 3, 6, -2, 0, 0 }, B_ORIGIN, { 0, 0, 4, 5, 6, 8, 11, -2, 0, 0 } },
		// Already at the origin: unchanged.
		{ { 0, 0, 2, 0, 9, 0 }, B_ORIGIN, { 0, 0, 2, 0, 9, 0 } },
	};

	ASSERT_EQ(ServerTesting::Start("640x480x32"), B_OK);
	BPrivate::MediaServer::ResetForTesting("running");
	{
		BApplication application("application/x-vnd.test-clip-rebase");
		Vix2Consumer* consumer = new Vix2Consumer(99, 99);
		status_t error = B_OK;
		BMediaRoster* roster = BMediaRoster::Roster(&error);
		ASSERT_EQ(roster->RegisterNode(consumer), B_OK);
		media_node node = consumer->Node();

		for (const Case& entry : cases) {
			int16 data[16] = {};
			memcpy(data, entry.data.data(), entry.data.size() * sizeof(int16));
			int32 size = int32(entry.data.size() * sizeof(int16));
			consumer->ClipDataOffsetTo(data, &size, entry.origin);
			ASSERT_EQ(size, int32(entry.expected.size() * sizeof(int16)));
			EXPECT_EQ(std::vector<int16>(data, data + size / 2), entry.expected);
		}
		roster->ReleaseNode(node);
	}
	BPrivate::MediaServer::ResetForTesting("running");
	ServerTesting::Stop();
}


TEST_F(ConsumerTest, OneInputNamedAfterTheNode)
{
	MakeConsumer();

	media_input input;
	EXPECT_EQ(fConsumer->GetNextInput(nullptr, &input), B_BAD_INDEX);
	int32 cookie = 1;
	EXPECT_EQ(fConsumer->GetNextInput(&cookie, &input), B_BAD_INDEX);
	EXPECT_EQ(cookie, 1);

	cookie = 0;
	ASSERT_EQ(fConsumer->GetNextInput(&cookie, &input), B_OK);
	EXPECT_EQ(cookie, 1);
	EXPECT_STREQ(input.name, "Vix2Consumer 1");
	EXPECT_EQ(input.node, fConsumer->Node());
	EXPECT_EQ(input.source, media_source::null);
	EXPECT_EQ(input.destination.port, fConsumer->ControlPort());
	EXPECT_EQ(input.destination.id, 0);
	EXPECT_EQ(input.format.type, B_MEDIA_RAW_VIDEO);
	EXPECT_EQ(input.format.u.raw_video.display.format, B_RGB32);
	EXPECT_EQ(fConsumer->GetNextInput(&cookie, &input), B_BAD_INDEX);

	// Disconnected() names it after the node alone until the next
	// GetNextInput(); Connected() shows it.
	media_source producer = { fConsumer->ControlPort(), 7 };
	fConsumer->Disconnected(producer, input.destination);
	media_input connected;
	ASSERT_EQ(fConsumer->Connected(producer, input.destination, input.format, &connected), B_OK);
	EXPECT_STREQ(connected.name, "Vix2Consumer");
	EXPECT_EQ(connected.source, producer);
	EXPECT_EQ(fConsumer->Connected(producer, input.destination, input.format, &connected),
		B_MEDIA_BAD_SOURCE);
	fConsumer->Disconnected(producer, input.destination);
}


TEST_F(ConsumerTest, AcceptsRawVideoInTheScreensColourSpaceOnly)
{
	MakeConsumer();
	media_input input;
	int32 cookie = 0;
	ASSERT_EQ(fConsumer->GetNextInput(&cookie, &input), B_OK);

	struct Case {
		media_type type;
		color_space space;
		status_t result;
	};
	const Case cases[] = {
		{ B_MEDIA_UNKNOWN_TYPE, B_NO_COLOR_SPACE, B_OK },
		{ B_MEDIA_RAW_VIDEO, B_RGB32, B_OK },
		{ B_MEDIA_RAW_VIDEO, B_RGB16, B_MEDIA_BAD_FORMAT },
		{ B_MEDIA_RAW_AUDIO, B_NO_COLOR_SPACE, B_MEDIA_BAD_FORMAT },
	};
	for (const Case& entry : cases) {
		media_format format;
		format.type = entry.type;
		format.u.raw_video.display.format = entry.space;
		format.u.raw_video.display.line_width = 320;
		format.u.raw_video.display.line_count = 240;
		ASSERT_EQ(fConsumer->AcceptFormat(input.destination, &format), entry.result);
		if (entry.result != B_OK)
			continue;
		EXPECT_EQ(format.type, B_MEDIA_RAW_VIDEO);
		EXPECT_EQ(format.u.raw_video.display.format, B_RGB32);
		// The frame buffer's own stride, as the window's notice gave it.
		EXPECT_EQ(format.u.raw_video.display.bytes_per_row, 4096u);
		EXPECT_EQ(format.u.raw_video.display.line_width, 320u);
		EXPECT_EQ(format.u.raw_video.display.line_count, 240u);
	}

	media_format format;
	media_destination elsewhere = { input.destination.port, 5 };
	EXPECT_EQ(fConsumer->AcceptFormat(elsewhere, &format), B_MEDIA_BAD_DESTINATION);

	bigtime_t latency = -1;
	media_node_id timeSource = -1;
	EXPECT_EQ(fConsumer->GetLatencyFor(elsewhere, &latency, &timeSource), B_MEDIA_BAD_DESTINATION);
	ASSERT_EQ(fConsumer->GetLatencyFor(input.destination, &latency, &timeSource), B_OK);
	EXPECT_EQ(latency, 0);
	EXPECT_EQ(timeSource, fConsumer->TimeSource()->ID());
}


TEST_F(ConsumerTest, OffersTheScreensRowWidth)
{
	struct Case {
		const char* mode;
		color_space space;
		uint32 rowWidth;
	};
	const Case cases[] = {
		{ "1024x768x32", B_RGB32, 4096 },
		{ "1024x768x16", B_RGB16, 2048 },
		{ "1024x768x8", B_CMAP8, 1024 },
		{ "800x600x15", B_RGB15, 1600 },
	};
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.mode);
		Stop();
		Start(entry.mode);
		MakeConsumer();
		media_input input;
		int32 cookie = 0;
		ASSERT_EQ(fConsumer->GetNextInput(&cookie, &input), B_OK);
		EXPECT_EQ(input.format.u.raw_video.display.format, entry.space);
		EXPECT_EQ(input.format.u.raw_video.display.bytes_per_row, entry.rowWidth);
	}
}


TEST_F(ConsumerTest, BufferStartsAtTheContentsTopLeftPixel)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();

	struct Case {
		int32 bytesPerRow;
		uint32 bitsPerPixel;
		size_t offset;
	};
	const Case cases[] = {
		{ 4096, 32, 205200 },
		{ 2048, 16, 102600 },
	};
	area_info info;
	void* address = nullptr;
	area_id area = create_area("test frame buffer", &address, B_ANY_ADDRESS, 4096 * 200, B_NO_LOCK,
		B_READ_AREA | B_WRITE_AREA);
	ASSERT_GE(area, 0);
	ASSERT_EQ(get_area_info(area, &info), B_OK);

	for (const Case& entry : cases) {
		size_t before = fProducer->BufferOffsets().size();
		Notice notice;
		notice.info->buffer_state = direct_buffer_state(B_DIRECT_MODIFY | B_BUFFER_MOVED);
		notice.info->bits = address;
		notice.info->bytes_per_row = entry.bytesPerRow;
		notice.info->bits_per_pixel = entry.bitsPerPixel;
		notice.info->window_bounds = clipping_rect { 100, 50, 739, 529 };
		fConsumer->SwitchContext(notice.info);
		WaitUntil([&] { return fProducer->BufferOffsets().size() > before; });
		EXPECT_EQ(fProducer->BufferOffsets().back(), entry.offset);
	}
	delete_area(area);
}


TEST_F(ConsumerTest, NoticesSwitchTheProducerOffAroundEachRebuild)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	// Connected() hands over the buffers and the clipping there is.
	EXPECT_EQ(WaitForRequests(2), (Requests { "buffers", "clipping" }));

	struct Case {
		uint32 state;
		Requests requests;
	};
	const Case cases[] = {
		{ B_DIRECT_MODIFY | B_BUFFER_MOVED | B_CLIPPING_MODIFIED,
			{ "off", "buffers", "format", "clipping", "on" } },
		{ B_DIRECT_MODIFY | B_CLIPPING_MODIFIED, { "off", "clipping", "on" } },
		{ B_DIRECT_MODIFY | B_BUFFER_RESIZED, { "off", "buffers", "format", "on" } },
		{ B_DIRECT_START | B_BUFFER_MOVED | B_BUFFER_RESIZED | B_CLIPPING_MODIFIED,
			{ "buffers", "format", "clipping", "on" } },
		{ B_DIRECT_STOP, { "off" } },
		// After a screen-mode change, output stays off for the new connection.
		{ B_DIRECT_START | B_BUFFER_RESET | B_CLIPPING_MODIFIED,
			{ "buffers", "format", "clipping" } },
	};
	for (const Case& entry : cases) {
		fProducer->ForgetRequests();
		Notice notice;
		notice.info->buffer_state = direct_buffer_state(entry.state);
		fConsumer->SwitchContext(notice.info);
		// Every output switch has been acknowledged by the time the notice
		// returns; the other requests may still be on their way.
		EXPECT_EQ(WaitForRequests(entry.requests.size()), entry.requests) << entry.state;
	}
}


TEST_F(ConsumerTest, StopWithoutAProducerReturnsAtOnce)
{
	MakeConsumer();
	Notice notice;
	notice.info->buffer_state = B_DIRECT_STOP;
	// Nothing is waited for: no producer can acknowledge.
	fConsumer->SwitchContext(notice.info);
	notice.info->buffer_state = direct_buffer_state(B_DIRECT_MODIFY | B_CLIPPING_MODIFIED);
	fConsumer->SwitchContext(notice.info);
}


TEST_F(ConsumerTest, AHungProducerDoesNotHoldTheNotice)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);

	fProducer->HoldSwitches();
	Notice notice;
	notice.info->buffer_state = direct_buffer_state(B_DIRECT_MODIFY | B_CLIPPING_MODIFIED);
	// Returns although neither switch has been carried out.
	fConsumer->SwitchContext(notice.info);
	Requests early = fProducer->Requests();
	EXPECT_EQ(std::count(early.begin(), early.end(), "on"), 0);

	// The late acknowledgements do not end the next notice's waits early:
	// once the producer answers again, a notice sees its own switches done.
	fProducer->ReleaseSwitches();
	WaitUntil([&] {
		Requests requests = fProducer->Requests();
		return std::count(requests.begin(), requests.end(), "on") == 1;
	});
	fProducer->ForgetRequests();
	notice.info->buffer_state = B_DIRECT_STOP;
	fConsumer->SwitchContext(notice.info);
	EXPECT_EQ(fProducer->Requests(), (Requests { "off" }));
}


TEST_F(ConsumerTest, ConnectionProposesTheSizeAndStartsBothNodesTogether)
{
	MakeConsumer();
	MakeProducer();

	struct Case {
		uint32 width;
		uint32 height;
		uint32 lineWidth;
		uint32 lineCount;
	};
	const Case cases[] = {
		{ 639, 479, 640, 480 },
		{ 319, 239, 320, 240 },
		{ 0, 0, 0, 0 },
		{ 0, 479, 0, 0 },
	};
	for (const Case& entry : cases) {
		Vix2Connection connection(fProducerNode, fConsumerNode);
		ASSERT_EQ(connection.Connect(entry.width, entry.height), B_OK);
		media_format proposal = fProducer->Proposal();
		EXPECT_EQ(proposal.type, B_MEDIA_RAW_VIDEO);
		EXPECT_EQ(proposal.u.raw_video.display.format, B_RGB32);
		EXPECT_EQ(proposal.u.raw_video.display.line_width, entry.lineWidth);
		EXPECT_EQ(proposal.u.raw_video.display.line_count, entry.lineCount);
		// The consumer pinned the frame buffer's stride.
		EXPECT_EQ(fProducer->ConnectedFormat().u.raw_video.display.bytes_per_row, 4096u);
		WaitUntil([&] { return fProducer->StartTime() >= 0; });

		// Its only output is taken now.
		Vix2Connection second(fProducerNode, fConsumerNode);
		EXPECT_EQ(second.Connect(entry.width, entry.height), B_ERROR);
	}

	// Deleting a connection that never connected is harmless.
	Vix2Connection nothing(media_node::null, media_node::null);
	EXPECT_EQ(nothing.Connect(639, 479), B_ERROR);
}
