#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <Buffer.h>
#include <BufferGroup.h>
#include <InterfaceDefs.h>
#include <MediaRoster.h>
#include <Messenger.h>
#include <Screen.h>
#include <TimeSource.h>
#include <Window.h>

#include "KernelCensus.h"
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
	// modes: those the display offers besides mode.
	void Start(const char* mode = "1024x768x32", const char* modes = nullptr)
	{
		ServerSettings settings;
		settings.display = "headless";
		settings.screen = mode;
		settings.modes = modes != nullptr ? std::string(mode) + "," + modes : mode;
		ASSERT_EQ(ServerTesting::Start(settings), B_OK);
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

	void MakeConsumer(Vix2Consumer* consumer = nullptr)
	{
		fConsumer = consumer != nullptr ? consumer : new Vix2Consumer(639, 479);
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


// A consumer that lets a test watch it: it writes down when it was told to
// start, and can keep back the completion of one output switch, to hand it
// in late.
class WatchedConsumer : public Vix2Consumer {
public:
	WatchedConsumer()
		: BMediaNode("Vix2Consumer"),
		  Vix2Consumer(639, 479)
	{
	}

	bigtime_t StartTime() { return fStartTime; }
	bool IsStarted() { return RunState() == B_STARTED; }

	void KeepNextSwitchCompletion() { fKeepNext = true; }
	bool HasKeptCompletion() { return fKept; }
	void HandInKeptCompletion() { Vix2Consumer::RequestCompleted(fKeptInfo); }
	// How many output switches have been completed.
	int32 Completions() { return fCompletions; }
	// How many hand-overs of buffers and fences have been answered.
	int32 BufferAnswers() { return fBufferAnswers; }

	void Start(bigtime_t performanceTime) override
	{
		fStartTime = performanceTime;
		Vix2Consumer::Start(performanceTime);
	}

	status_t RequestCompleted(const media_request_info& info) override
	{
		if (info.user_data != nullptr && fKeepNext.exchange(false)) {
			fKeptInfo = info;
			fKept = true;
			return B_OK;
		}
		status_t status = Vix2Consumer::RequestCompleted(info);
		if (info.user_data != nullptr)
			fCompletions++;
		if (info.what == media_request_info::B_SET_OUTPUT_BUFFERS_FOR)
			fBufferAnswers++;
		return status;
	}

private:
	std::atomic<bigtime_t> fStartTime { -1 };
	std::atomic<bool> fKeepNext { false };
	std::atomic<bool> fKept { false };
	std::atomic<int32> fCompletions { 0 };
	std::atomic<int32> fBufferAnswers { 0 };
	media_request_info fKeptInfo;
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
		// A count that claims more values than the data holds reads no
		// further than its end.
		{ { 5, 0, 6, 1, 2 }, B_ORIGIN, { 0, 0, 6, 6, 7 } },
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
	// Registering fills in the screen's colour space and row width.
	media_video_display_info display = fConsumer->UpdateMediaFormat().u.raw_video.display;
	EXPECT_EQ(display.format, B_RGB32);
	EXPECT_EQ(display.bytes_per_row, 4096u);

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
	// Until then the screen's values are open again.
	display = fConsumer->UpdateMediaFormat().u.raw_video.display;
	EXPECT_EQ(display.format, media_video_display_info::wildcard.format);
	EXPECT_EQ(display.bytes_per_row, media_video_display_info::wildcard.bytes_per_row);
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


TEST_F(ConsumerTest, OffersAndAgreesOnTheFrameBuffersOwnRows)
{
	struct Case {
		const char* mode;
		color_space space;
		// The frame buffer's, whose rows may be padded.
		uint32 bytesPerRow;
	};
	const Case cases[] = {
		{ "1024x768x32", B_RGB32, 4096 },
		{ "1024x768x16", B_RGB16, 2048 },
		{ "1024x768x8", B_CMAP8, 1024 },
		{ "800x600x15", B_RGB15, 1600 },
		{ "1000x700x32", B_RGB32, 4032 },
		{ "800x600x8", B_CMAP8, 832 },
	};
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.mode);
		Stop();
		Start(entry.mode);
		MakeConsumer();
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		ASSERT_EQ(uint32(ServerTesting::FrameBuffer().bytesPerRow), entry.bytesPerRow);
		media_input input;
		int32 cookie = 0;
		ASSERT_EQ(fConsumer->GetNextInput(&cookie, &input), B_OK);
		EXPECT_EQ(input.format.u.raw_video.display.format, entry.space);
		EXPECT_EQ(input.format.u.raw_video.display.bytes_per_row, entry.bytesPerRow);

		media_format format;
		format.type = B_MEDIA_RAW_VIDEO;
		ASSERT_EQ(fConsumer->AcceptFormat(input.destination, &format), B_OK);
		EXPECT_EQ(format.u.raw_video.display.bytes_per_row, entry.bytesPerRow);
	}
}


TEST_F(ConsumerTest, BufferStartsAtTheContentsFirstPixelOnTheScreen)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	// What Connected() hands over comes first, before anything asked here.
	EXPECT_EQ(WaitForRequests(2), (Requests { "buffers", "clipping" }));

	struct Case {
		int32 bytesPerRow;
		uint32 bitsPerPixel;
		clipping_rect content;
		size_t offset;
		// The picture's pixel at the buffer's first byte.
		uint32 pixelOffset;
		uint32 lineOffset;
	};
	const Case cases[] = {
		{ 4096, 32, { 100, 50, 739, 529 }, 205200, 0, 0 },
		{ 2048, 16, { 100, 50, 739, 529 }, 102600, 0, 0 },
		// Reaching above the screen, left of it, or both: the content's
		// corner lies before the frame buffer.
		{ 4096, 32, { 772, -87, 1122, 152 }, 3088, 0, 87 },
		{ 4096, 32, { -496, 60, 223, 539 }, 245760, 496, 0 },
		{ 4096, 32, { -496, 0, 223, 479 }, 0, 496, 0 },
		{ 2048, 16, { -30, -20, 609, 459 }, 0, 30, 20 },
	};
	area_info info;
	void* address = nullptr;
	area_id area = create_area("test frame buffer", &address, B_ANY_ADDRESS, 4096 * 200, B_NO_LOCK,
		B_READ_AREA | B_WRITE_AREA);
	ASSERT_GE(area, 0);
	ASSERT_EQ(get_area_info(area, &info), B_OK);

	for (const Case& entry : cases) {
		SCOPED_TRACE(testing::Message() << entry.content.left << "," << entry.content.top);
		fProducer->ForgetRequests();
		Notice notice;
		notice.info->buffer_state = direct_buffer_state(B_DIRECT_MODIFY | B_BUFFER_MOVED);
		notice.info->bits = address;
		notice.info->bytes_per_row = entry.bytesPerRow;
		notice.info->bits_per_pixel = entry.bitsPerPixel;
		notice.info->window_bounds = entry.content;
		fConsumer->SwitchContext(notice.info);
		// The format change that follows the buffers says where they begin;
		// the output goes on again last, before the next case begins.
		ASSERT_EQ(WaitForRequests(4), (Requests { "off", "buffers", "format", "on" }));
		EXPECT_EQ(fProducer->BufferOffsets().back(), entry.offset);
		media_video_display_info display = fProducer->RequestedFormat().u.raw_video.display;
		EXPECT_EQ(display.pixel_offset, entry.pixelOffset);
		EXPECT_EQ(display.line_offset, entry.lineOffset);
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


namespace {

// How many values the window's clipping takes as clip data relative to its
// content's corner, written into room values.
int32
ClipDataValues(BWindow* window, int32 room)
{
	BRegion region = ServerTesting::VisibleRegion(window);
	BRect frame = window->Frame();
	region.OffsetBy(-int32(frame.left), -int32(frame.top));
	std::vector<int16> data(room);
	int32 format = B_CLIP_SHORT_RUNS;
	int32 size = room * int32(sizeof(int16));
	BBufferConsumer::RegionToClipData(&region, &format, &size, data.data());
	return size / int32(sizeof(int16));
}


BWindow*
FindWindow(const char* title)
{
	for (int32 i = 0; i < be_app->CountWindows(); i++) {
		BWindow* window = be_app->WindowAt(i);
		if (window != nullptr && strcmp(window->Title(), title) == 0)
			return window;
	}
	return nullptr;
}

}


TEST_F(ConsumerTest, ClippingThatOutgrowsTheArrayGoesAsFarAsWholeLinesFitItsRoom)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BWindow* video = FindWindow("Vix2");
	ASSERT_NE(video, nullptr);
	BRect content = video->Frame();

	// Narrow windows across the picture, staggered, so that the clip data
	// outgrows the array.
	std::vector<BWindow*> covers;
	auto cover = [&](BRect frame) {
		BWindow* window = new BWindow(
			frame, "cover", B_NO_BORDER_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL, B_AVOID_FOCUS);
		window->Show();
		covers.push_back(window);
	};
	for (int32 i = 0; i < 36; i++) {
		float left = content.left + 8 + i * 17;
		float top = content.top + 30 + i * 4;
		cover(BRect(left, top, left + 8, top + 200 + (i * 37) % 150));
	}
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);

	// Move one of them until the data would fill the whole array exactly:
	// the consumer keeps two values of it back for re-basing, so it sends
	// less.
	const int32 kRoom = Vix2Consumer::kClipDataCount;
	bool filled = false;
	for (int32 step = 0; step < 120 && !filled; step++) {
		ASSERT_TRUE(covers[7]->Lock());
		covers[7]->MoveBy(0, 1);
		covers[7]->Unlock();
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		filled = ClipDataValues(video, kRoom) == kRoom;
	}
	ASSERT_TRUE(filled) << "no layout filled the clip data array; change the covers";

	std::vector<int32> lengths = fProducer->ClippingLengths();
	ASSERT_FALSE(lengths.empty());
	EXPECT_EQ(lengths.back(), ClipDataValues(video, kRoom - 2));
	EXPECT_LT(lengths.back(), kRoom);

	for (BWindow* window : covers) {
		if (window->Lock())
			window->Quit();
	}
}


TEST_F(ConsumerTest, StopWithoutAProducerReturnsAtOnce)
{
	MakeConsumer();
	Notice notice;
	// Nothing is waited for: no producer can acknowledge. A wait would last
	// the acknowledgement's whole time-out.
	for (uint32 state : { uint32(B_DIRECT_STOP), uint32(B_DIRECT_MODIFY | B_CLIPPING_MODIFIED) }) {
		notice.info->buffer_state = direct_buffer_state(state);
		bigtime_t before = system_time();
		fConsumer->SwitchContext(notice.info);
		EXPECT_LT(system_time() - before, Vix2Consumer::kAcknowledgeTimeout / 2) << state;
	}
}


TEST_F(ConsumerTest, BuffersGoBackAtOnceWhileStoppedAndAtTheirTimeOnceStarted)
{
	WatchedConsumer* consumer = new WatchedConsumer();
	MakeConsumer(consumer);
	MakeProducer();
	ConnectThem();
	BBufferGroup group(4096, 1);
	ASSERT_EQ(group.InitCheck(), B_OK);
	BTimeSource* timeSource = fConsumer->TimeSource();

	// Stopped: back at once, although its time is far off.
	BBuffer* buffer = group.RequestBuffer(4096, 0);
	ASSERT_NE(buffer, nullptr);
	buffer->Header()->start_time = timeSource->Now() + 60000000;
	ASSERT_EQ(fProducer->Send(buffer, fOutput.source, fInput.destination), B_OK);
	buffer = group.RequestBuffer(4096, 5000000);
	ASSERT_NE(buffer, nullptr) << "a stopped consumer kept its buffer";

	// Started: back when its time comes, never earlier.
	ASSERT_EQ(fRoster->StartNode(fConsumerNode, timeSource->Now()), B_OK);
	WaitUntil([&] { return consumer->IsStarted(); });
	bigtime_t due = timeSource->Now() + 200000;
	buffer->Header()->start_time = due;
	// Sent by destination alone: the producer's output to it is found.
	media_destination elsewhere = { fInput.destination.port, 9 };
	EXPECT_EQ(fProducer->Send(buffer, elsewhere), B_MEDIA_BAD_DESTINATION);
	ASSERT_EQ(fProducer->Send(buffer, fInput.destination), B_OK);
	buffer = group.RequestBuffer(4096, 5000000);
	ASSERT_NE(buffer, nullptr);
	EXPECT_GE(timeSource->Now(), due);
	buffer->Recycle();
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


// Switching on is not waited for, and its completion, coming in after the
// notice, must leave nothing behind that ends the next switch off early.
TEST_F(ConsumerTest, ASwitchOffAfterASwitchOnWaitsForItsOwnAcknowledgement)
{
	WatchedConsumer* consumer = new WatchedConsumer();
	MakeConsumer(consumer);
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);

	Notice notice;
	notice.info->buffer_state = direct_buffer_state(B_DIRECT_MODIFY | B_CLIPPING_MODIFIED);
	fConsumer->SwitchContext(notice.info);
	// The connection's own switches may complete late as well: at least
	// two have, whichever they are.
	WaitUntil([&] { return consumer->Completions() >= 2; });

	fProducer->HoldSwitches();
	std::atomic<bigtime_t> returned { 0 };
	std::thread waiter([&] {
		Notice stop;
		stop.info->buffer_state = B_DIRECT_STOP;
		fConsumer->SwitchContext(stop.info);
		returned = system_time();
	});
	WaitUntil([&] { return fProducer->HeldSwitches() == 1; });
	bigtime_t released = system_time();
	fProducer->ReleaseSwitches();
	waiter.join();
	EXPECT_GE(returned, released);
}


TEST_F(ConsumerTest, ACompletionMoreThan64SwitchesLateEndsNoWait)
{
	WatchedConsumer* consumer = new WatchedConsumer();
	MakeConsumer(consumer);
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);

	// The first switch's completion is kept back, so its wait gives up.
	Notice notice;
	notice.info->buffer_state = B_DIRECT_STOP;
	consumer->KeepNextSwitchCompletion();
	fConsumer->SwitchContext(notice.info);
	WaitUntil([&] { return consumer->HasKeptCompletion(); });

	// 127 later switches, each acknowledged, so that the next one is the
	// 128th after the kept one.
	for (int32 i = 0; i < 127; i++)
		fConsumer->SwitchContext(notice.info);

	// While that one waits for its producer, the kept completion comes in.
	fProducer->HoldSwitches();
	std::atomic<bigtime_t> returned { 0 };
	std::thread waiter([&] {
		fConsumer->SwitchContext(notice.info);
		returned = system_time();
	});
	WaitUntil([&] { return fProducer->HeldSwitches() == 1; });
	bigtime_t handedIn = system_time();
	consumer->HandInKeptCompletion();
	waiter.join();
	fProducer->ReleaseSwitches();

	// Only the wait's own time-out ended it.
	EXPECT_GE(returned - handedIn, Vix2Consumer::kAcknowledgeTimeout / 2);
}


TEST_F(ConsumerTest, ConnectionStartsBothNodesAtOneTimeOnARunningTimeSourceLeftAlone)
{
	WatchedConsumer* consumer = new WatchedConsumer();
	MakeConsumer(consumer);
	MakeProducer();
	media_node timeSourceNode;
	ASSERT_EQ(fRoster->GetTimeSource(&timeSourceNode), B_OK);
	BTimeSource* timeSource = fRoster->MakeTimeSourceFor(timeSourceNode);
	ASSERT_NE(timeSource, nullptr);
	ASSERT_TRUE(timeSource->IsRunning());
	bigtime_t before = timeSource->Now();

	Vix2Connection connection(fProducerNode, fConsumerNode);
	ASSERT_EQ(connection.Connect(639, 479), B_OK);
	// Neither started nor sought again: its time went on.
	EXPECT_GE(timeSource->Now(), before);
	timeSource->Release();

	EXPECT_EQ(fProducer->RunMode(), BMediaNode::B_RECORDING);
	WaitUntil([&] { return fProducer->StartTime() >= 0 && consumer->StartTime() >= 0; });
	EXPECT_EQ(consumer->StartTime(), fProducer->StartTime());
	EXPECT_GE(fProducer->StartTime(), before);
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


TEST_F(ConsumerTest, AProducerLateForTheStopOfAModeChangeStillPaintsIntoMappedMemory)
{
	Stop();
	Start("1024x768x32", "640x480x32");
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);
	BBufferGroup* group = fProducer->BufferGroup();
	ASSERT_NE(group, nullptr);
	// In the middle of painting a frame into the screen ...
	BBuffer* buffer = group->RequestBuffer(size_t(0), 0);
	ASSERT_NE(buffer, nullptr);
	uint8* frameBufferBits = static_cast<uint8*>(ServerTesting::FrameBuffer().bits);

	// ... when the screen changes, and the producer does not get round to
	// the stop in time: the notice gives up on it, and the old frame buffer
	// is let go.
	fProducer->HoldSwitches();
	ASSERT_EQ(set_screen_space(0, B_32_BIT_640x480, false), B_OK);
	ASSERT_NE(ServerTesting::FrameBuffer().bits, frameBufferBits);

	// The frame is finished where it was begun, without a fault, and lands
	// nowhere on the new screen.
	memset(buffer->Data(), 0x5a, buffer->SizeAvailable());
	PixelBuffer screen = ServerTesting::FrameBuffer();
	const uint8* bits = static_cast<const uint8*>(screen.bits);
	const uint8* data = static_cast<const uint8*>(buffer->Data());
	EXPECT_TRUE(data + buffer->SizeAvailable() <= bits
		|| data >= bits + size_t(screen.bytesPerRow) * screen.height);
	buffer->Recycle();
	fProducer->ReleaseSwitches();
}


TEST_F(ConsumerTest, AConnectionMadeWhileHiddenTakesUpTheStrideOfTheScreenItIsShownOn)
{
	Stop();
	Start("1024x768x32", "640x480x32");
	MakeConsumer();
	MakeProducer();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BWindow* video = FindWindow("Vix2");
	ASSERT_NE(video, nullptr);
	ASSERT_TRUE(video->Lock());
	video->Hide();
	video->Unlock();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);

	// The mode changes while nothing is shown: the connection is agreed on
	// the stride the consumer last saw.
	ASSERT_EQ(set_screen_space(0, B_32_BIT_640x480, false), B_OK);
	ConnectThem();
	EXPECT_EQ(fProducer->ConnectedFormat().u.raw_video.display.bytes_per_row, 4096u);

	fProducer->ForgetRequests();
	ASSERT_TRUE(video->Lock());
	video->Show();
	video->Unlock();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	WaitUntil([&] {
		Requests requests = fProducer->Requests();
		return std::find(requests.begin(), requests.end(), "format") != requests.end();
	});
	EXPECT_EQ(fProducer->RequestedFormat().u.raw_video.display.bytes_per_row,
		uint32(ServerTesting::FrameBuffer().bytesPerRow));
	EXPECT_EQ(ServerTesting::FrameBuffer().bytesPerRow, 2560);
}


TEST_F(ConsumerTest, GroupsGoOnceNoProducerCanHoldThemAndAFrameBegunInOneStillEnds)
{
	Stop();
	Start("1024x768x32", "640x480x32");
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);
	BWindow* video = FindWindow("Vix2");
	ASSERT_NE(video, nullptr);
	// The window's loop has started, and with it its pulse thread: the
	// count below holds what the window keeps.
	BMessage reply;
	ASSERT_EQ(BMessenger(video).SendMessage('ping', &reply), B_OK);
	BPrivate::KernelCensus before = BPrivate::KernelCensus::Take();

	// An even number of rounds, so that the screen ends in the mode it
	// started in.
	const uint32 kModes[] = { B_32_BIT_640x480, B_32_BIT_1024x768 };
	for (int32 round = 0; round < 6; round++) {
		SCOPED_TRACE(round);
		// The connection goes in the middle of a frame ...
		BBufferGroup* group = fProducer->BufferGroup();
		ASSERT_NE(group, nullptr);
		BBuffer* buffer = group->RequestBuffer(size_t(0), 0);
		ASSERT_NE(buffer, nullptr);
		ASSERT_EQ(fRoster->Disconnect(
					  fProducerNode.node, fOutput.source, fConsumerNode.node, fInput.destination),
			B_OK);
		fConnected = false;

		// ... and while nothing is connected, the window moves and the
		// screen changes: each makes a group that no one is handed.
		for (int32 move = 0; move < 3; move++) {
			ASSERT_TRUE(video->Lock());
			video->MoveBy(move % 2 == 0 ? 7 : -5, 3);
			video->Unlock();
			ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		}
		ASSERT_EQ(set_screen_space(0, kModes[round % 2], false), B_OK);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);

		// Only the latest is kept once the producer has answered the
		// fence; the frame it began is finished in memory that is still
		// there, and goes back to a group that has gone.
		WaitUntil([&] { return fConsumer->CountBufferGroups() == 1; });
		memset(buffer->Data(), 0x5a, buffer->SizeAvailable());
		buffer->Recycle();

		fProducer->ForgetRequests();
		ConnectThem();
		WaitForRequests(1);
	}

	// The group the producer paints into is all that is left, and with it
	// the mapping of the frame buffer there is.
	WaitUntil([&] { return fConsumer->CountBufferGroups() == 1; });
	EXPECT_EQ(BPrivate::KernelCensus::Take(), before);
}


// A producer released while it is connected is told of the disconnection,
// ahead of the consumer, which then lets go of what it handed over: until
// its delete comes, the producer's thread may still be painting into it.
TEST_F(ConsumerTest, AProducerReleasedWhileConnectedIsToldBeforeItsBuffersGo)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);
	ASSERT_NE(fProducer->BufferGroup(), nullptr);
	int32 before = RecordingProducer::CountDisconnects();
	ASSERT_EQ(fRoster->ReleaseNode(fProducerNode), B_OK);
	fProducer = nullptr;
	fProducerNode = media_node::null;
	fConnected = false;
	EXPECT_EQ(RecordingProducer::CountDisconnects(), before + 1);
	// Then what it was handed goes.
	WaitUntil([&] { return fConsumer->CountBufferGroups() == 0; });
}


TEST_F(ConsumerTest, AProducerThatStopsAnsweringKeepsItsBuffersUntilItAnswersAgain)
{
	MakeConsumer();
	MakeProducer();
	ConnectThem();
	WaitForRequests(2);

	// The producer's control thread stops in the middle of a switch ...
	fProducer->HoldSwitches();
	Notice notice;
	notice.info->buffer_state = B_DIRECT_STOP;
	fConsumer->SwitchContext(notice.info);
	ASSERT_EQ(fProducer->HeldSwitches(), 1);
	// ... and the connection is broken without its word.
	bigtime_t replyTimeout = BPrivate::MediaServer::ReplyTimeout();
	BPrivate::MediaServer::SetReplyTimeout(100000);
	fRoster->Disconnect(fProducerNode.node, fOutput.source, fConsumerNode.node, fInput.destination);
	BPrivate::MediaServer::SetReplyTimeout(replyTimeout);
	fConnected = false;

	// Whenever it goes on, it may take a buffer from the group it has.
	EXPECT_EQ(fConsumer->CountBufferGroups(), 1);
	BBuffer* buffer = fProducer->BufferGroup()->RequestBuffer(size_t(0), 0);
	ASSERT_NE(buffer, nullptr);
	buffer->Recycle();

	// Once it has seen the disconnection, nothing of the consumer's is its.
	fProducer->ReleaseSwitches();
	WaitUntil([&] { return fConsumer->CountBufferGroups() == 0; });
}


// A producer turns a hand-over down when its connection goes meanwhile:
// it paints on into the group it has until it hears of that, so the group
// stays; only a later group it takes up, or its disconnection, lets it go.
TEST_F(ConsumerTest, AHandOverTheProducerRefusesLeavesItTheGroupItPaintsInto)
{
	WatchedConsumer* consumer = new WatchedConsumer();
	MakeConsumer(consumer);
	MakeProducer();
	ConnectThem();
	WaitUntil([&] { return consumer->BufferAnswers() >= 1; });
	BBufferGroup* held = fProducer->BufferGroup();
	ASSERT_NE(held, nullptr);
	BWindow* video = FindWindow("Vix2");
	ASSERT_NE(video, nullptr);
	auto move = [&]() {
		int32 before = consumer->BufferAnswers();
		ASSERT_TRUE(video->Lock());
		video->MoveBy(7, 3);
		video->Unlock();
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		WaitUntil([&] { return consumer->BufferAnswers() > before; });
	};

	fProducer->RefuseBuffers(true);
	move();
	// The group it holds, and the one it turned down until the next.
	EXPECT_EQ(fConsumer->CountBufferGroups(), 2);
	BBuffer* buffer = held->RequestBuffer(size_t(0), 1000000);
	ASSERT_NE(buffer, nullptr);
	buffer->Recycle();

	fProducer->RefuseBuffers(false);
	move();
	WaitUntil([&] { return fConsumer->CountBufferGroups() == 1; });
	EXPECT_NE(fProducer->BufferGroup(), held);
}
