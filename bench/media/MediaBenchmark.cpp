/*
 * Measures a test pattern painter, a timed event queue and the path of a video frame between two
 * media nodes, each against a plain baseline. The painter case leaves its timing to RatioRounds.
 * The other two read the clock and the allocation counter before the subject, between the two jobs
 * and after the baseline, so that the middle reading closes one span and opens the next. In the
 * frame case a sender passes a buffer to a consumer, whose semaphore tells the benchmark thread
 * that the frame is finished, while an echo thread answers the baseline's port messages. Sums
 * gathered over the loop become the counters at the end.
 */
#include <atomic>
#include <chrono>
#include <deque>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include <benchmark/benchmark.h>

#include <Buffer.h>
#include <BufferConsumer.h>
#include <BufferGroup.h>
#include <BufferProducer.h>
#include <MediaEventLooper.h>
#include <MediaRoster.h>
#include <Region.h>
#include <TimeSource.h>
#include <TimedEventQueue.h>

#include "ClipData.h"
#include "TestPatternPainter.h"
#include "common/AllocationCounter.h"
#include "common/RatioRounds.h"

// Every benchmark times its subject and its baseline alternately in the same
// run and reports the ratio, which holds on a busy machine where absolute
// times drift.

namespace {

typedef std::chrono::steady_clock Clock;


// Converts through a floating-point duration, so fractions of a second survive; SetIterationTime()
// takes seconds as well.
double
Seconds(Clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}


// Depth 32 has no case of its own and gets B_RGB32 from the default, as would any depth not
// listed.
color_space
SpaceForDepth(int64 depth)
{
	switch (depth) {
		case 16:
			return B_RGB16;
		case 15:
			return B_RGB15;
		case 8:
			return B_CMAP8;
		default:
			return B_RGB32;
	}
}


// The painter against memset of the same bytes; range(2) 1 paints through
// clip runs of a window half covered by another, and the baseline then
// sets only the visible runs, row by row, as the painter writes them. The
// ratio is the median of rounds of one frame each, with its spread.
void
PainterAgainstMemset(benchmark::State& state)
{
	uint32 width = static_cast<uint32>(state.range(0));
	uint32 height = static_cast<uint32>(state.range(1));
	color_space space = SpaceForDepth(state.range(3));
	uint32 pixelSize = TestPatternPainter::PixelSize(space);
	// Rows follow each other without padding, so the unclipped baseline can set the whole frame
	// with one memset.
	uint32 bytesPerRow = width * pixelSize;
	std::vector<uint8> frame(size_t(bytesPerRow) * height);

	BPrivate::ClipRuns runs;
	bool clipped = state.range(2) != 0;
	// Edges of a clipping_rect are inclusive, hence the - 1.
	BRegion visible(clipping_rect { 0, 0, int32(width) - 1, int32(height) - 1 });
	if (clipped) {
		// The right edge lies beyond the frame, so the cover reaches the frame's right side. At
		// 640 by 480 it takes columns from 213 on in rows 120 to 360, which leaves full rows above
		// and below and 213 pixels at the left of each row between.
		visible.Exclude(clipping_rect {
			int32(width) / 3, int32(height) / 4, int32(width) * 2, int32(height) * 3 / 4 });
		std::vector<int16> data(4096);
		int32 format = 0;
		// In bytes, not elements: 4096 values of two bytes make 8192. It is passed by address, and
		// SetTo() then reads it as the length of the runs.
		int32 size = data.size() * 2;
		BPrivate::RegionToClipRuns(&visible, &format, &size, data.data());
		runs.SetTo(data.data(), size);
	}
	auto setVisibleBytes = [&](int value) {
		if (!clipped) {
			memset(frame.data(), value, frame.size());
			return;
		}
		for (int32 i = 0; i < visible.CountRects(); i++) {
			clipping_rect rect = visible.RectAtInt(i);
			// Both edges belong to the rectangle, so columns 0 to 212 are 213 pixels, or 852 bytes
			// a row at 32 bits.
			size_t bytes = size_t(rect.right - rect.left + 1) * pixelSize;
			for (int32 y = rect.top; y <= rect.bottom; y++)
				memset(
					frame.data() + size_t(y) * bytesPerRow + rect.left * pixelSize, value, bytes);
		}
	};

	TestPatternPainter painter;
	uint32 frameNumber = 0;
	RatioRounds rounds;
	rounds.Run(
		state,
		[&] {
			// Advancing the number here gives the next paint another frame, and also changes the
			// value the baseline sets.
			painter.Paint(frame.data(), frame.size(), width, height, bytesPerRow, space,
				clipped ? &runs : nullptr, frameNumber++);
		},
		[&] { setVisibleBytes(static_cast<int>(frameNumber)); });
	rounds.Report(state, "ratio_vs_memset");
	state.SetBytesProcessed(int64(state.iterations()) * frame.size());
}


// One event added to and taken from a queue that holds a few others, as a
// consumer's buffer path does, against a deque's push and pop.
void
EventQueueAgainstDeque(benchmark::State& state)
{
	BTimedEventQueue queue;
	std::deque<media_timed_event> deque;
	// Both containers get the same events in rising time order, so the first event of the queue is
	// also the front of the deque.
	for (int32 i = 0; i < 4; i++) {
		queue.AddEvent(media_timed_event(i, BTimedEventQueue::B_TIMER));
		deque.push_back(media_timed_event(i, BTimedEventQueue::B_TIMER));
	}
	// Warm up both, so that only the steady state is counted.
	for (int32 i = 0; i < 64; i++) {
		queue.AddEvent(media_timed_event(10 + i, BTimedEventQueue::B_HANDLE_BUFFER));
		deque.push_back(media_timed_event(10 + i, BTimedEventQueue::B_HANDLE_BUFFER));
	}
	// Takes out as many as the warm-up added, but from the front: the four timers and the first 60
	// buffer events go, and those with times 70 to 73 stay. The loop therefore runs with four
	// events waiting.
	for (int32 i = 0; i < 64; i++) {
		media_timed_event event;
		queue.RemoveFirstEvent(&event);
		deque.pop_front();
	}

	// Later than anything left in the queue, so each new event belongs at the end, where the deque
	// puts it too. What comes out is the oldest event, not the one just added.
	bigtime_t time = 1000;
	double queueTime = 0;
	double dequeTime = 0;
	int64 queueAllocations = 0;
	int64 dequeAllocations = 0;
	for (auto _ : state) {
		// Built before the first clock reading, so that making the event counts for neither side.
		media_timed_event event(time++, BTimedEventQueue::B_HANDLE_BUFFER);
		media_timed_event out;

		int64 before = gAllocations.load(std::memory_order_relaxed);
		Clock::time_point start = Clock::now();
		queue.AddEvent(event);
		queue.RemoveFirstEvent(&out);
		benchmark::DoNotOptimize(out);
		Clock::time_point middle = Clock::now();
		int64 between = gAllocations.load(std::memory_order_relaxed);
		deque.push_back(event);
		out = deque.front();
		deque.pop_front();
		benchmark::DoNotOptimize(out);
		Clock::time_point end = Clock::now();
		int64 after = gAllocations.load(std::memory_order_relaxed);

		queueTime += Seconds(middle - start);
		dequeTime += Seconds(end - middle);
		queueAllocations += between - before;
		dequeAllocations += after - between;
		// Only the subject's span is reported as the iteration's time; the baseline shows in the
		// counters alone.
		state.SetIterationTime(Seconds(middle - start));
	}
	double iterations = static_cast<double>(state.iterations());
	state.counters["ratio_vs_deque"] = dequeTime > 0 ? queueTime / dequeTime : 0;
	state.counters["allocations_per_event"] = queueAllocations / iterations;
	state.counters["deque_allocations_per_event"] = dequeAllocations / iterations;
}


// Takes every buffer in as an event due at once and recycles it when the
// event comes, as a video consumer does, then lets the sender go on.
class FrameConsumer : public BBufferConsumer, public BMediaEventLooper {
public:
	// BMediaNode is a virtual base, so this class has to construct it itself. The semaphore starts
	// at 0, so a waiter blocks until an event has been handled.
	FrameConsumer()
		: BMediaNode("Frame Consumer"),
		  BBufferConsumer(B_MEDIA_RAW_VIDEO),
		  fDone(create_sem(0, "frame done"))
	{
	}
	~FrameConsumer() override
	{
		// The control thread must have stopped before the semaphore goes, since HandleEvent()
		// releases it from there.
		Quit();
		delete_sem(fDone);
	}
	BMediaAddOn* AddOn(int32*) const override { return nullptr; }
	sem_id fDone;

protected:
	status_t AcceptFormat(const media_destination&, media_format*) override { return B_OK; }
	status_t GetNextInput(int32*, media_input*) override { return B_BAD_INDEX; }
	void DisposeInputCookie(int32) override { }
	void BufferReceived(BBuffer* buffer) override
	{
		// Time 0 has long passed, which makes the event due at once. The cleanup flag lets the
		// queue recycle the buffer if the event is flushed instead of handled.
		EventQueue()->AddEvent(media_timed_event(
			0, BTimedEventQueue::B_HANDLE_BUFFER, buffer, BTimedEventQueue::B_RECYCLE_BUFFER));
	}
	void ProducerDataStatus(const media_destination&, int32, bigtime_t) override { }
	status_t GetLatencyFor(const media_destination&, bigtime_t*, media_node_id*) override
	{
		return B_OK;
	}
	status_t Connected(
		const media_source&, const media_destination&, const media_format&, media_input*) override
	{
		return B_OK;
	}
	void Disconnected(const media_source&, const media_destination&) override { }
	status_t FormatChanged(
		const media_source&, const media_destination&, int32, const media_format&) override
	{
		return B_OK;
	}
	void HandleEvent(const media_timed_event* event, bigtime_t, bool) override
	{
		// Recycling comes before the release, so the buffer is already back when the benchmark
		// thread wakes and asks for the next one.
		if (event->type == BTimedEventQueue::B_HANDLE_BUFFER && event->pointer != nullptr)
			static_cast<BBuffer*>(event->pointer)->Recycle();
		release_sem(fDone);
	}
};


// Only its SendBuffer() is used; it need not be registered for that.
class FrameSender : public BBufferProducer {
public:
	FrameSender()
		: BMediaNode("Frame Sender"),
		  BBufferProducer(B_MEDIA_RAW_VIDEO)
	{
	}
	BMediaAddOn* AddOn(int32*) const override { return nullptr; }
	status_t Send(BBuffer* buffer, const media_destination& destination)
	{
		// The source is made up from the sender's own control port and id 0, as no connection has
		// been negotiated that would supply one.
		return SendBuffer(buffer, media_source(ControlPort(), 0), destination);
	}

protected:
	// This and the other negotiation hooks refuse, because the benchmark hands Send() its
	// destination directly.
	status_t FormatSuggestionRequested(media_type, int32, media_format*) override
	{
		return B_ERROR;
	}
	status_t FormatProposal(const media_source&, media_format*) override { return B_ERROR; }
	status_t FormatChangeRequested(
		const media_source&, const media_destination&, media_format*, int32*) override
	{
		return B_ERROR;
	}
	status_t GetNextOutput(int32*, media_output*) override { return B_BAD_INDEX; }
	status_t DisposeOutputCookie(int32) override { return B_OK; }
	status_t SetBufferGroup(const media_source&, BBufferGroup*) override { return B_ERROR; }
	status_t PrepareToConnect(
		const media_source&, const media_destination&, media_format*, media_source*, char*) override
	{
		return B_ERROR;
	}
	void Connect(status_t, const media_source&, const media_destination&, const media_format&,
		char*) override
	{
	}
	void Disconnect(const media_source&, const media_destination&) override { }
	void LateNoticeReceived(const media_source&, bigtime_t, bigtime_t) override { }
	void EnableOutput(const media_source&, bool, int32*) override { }
};


// Expects data to point to two int32 ids, the port first and the semaphore second. The loop ends
// when read_port() fails, which deleting the port brings about.
int32
EchoPort(void* data)
{
	port_id port = *static_cast<port_id*>(data);
	sem_id done = static_cast<sem_id*>(data)[1];
	int64 payload[4];
	int32 code;
	while (read_port(port, &code, payload, sizeof(payload)) >= 0)
		release_sem(done);
	return 0;
}


// One frame through the node protocol (request a buffer, send it, receive
// it on the consumer's control thread, queue it, handle the event, recycle
// it) against a bare port message to a thread that answers on a semaphore.
void
FrameAgainstPortRoundTrip(benchmark::State& state)
{
	status_t status;
	BMediaRoster* roster = BMediaRoster::Roster(&status);
	if (roster == nullptr) {
		state.SkipWithError("no media server");
		return;
	}
	// Created with new and given up through ReleaseNode() at the end, never deleted directly.
	FrameConsumer* consumer = new FrameConsumer;
	roster->RegisterNode(consumer);
	FrameSender sender;
	BBufferGroup group(640 * 480 * 4, 2);
	media_destination destination(consumer->ControlPort(), 0);

	// The thread reads its ids from this array on the stack, which stays valid because the
	// function waits for the thread before it returns.
	int32 echo[2] = { create_port(16, "echo"), create_sem(0, "echo done") };
	thread_id thread = spawn_thread(&EchoPort, "echo", B_URGENT_DISPLAY_PRIORITY, echo);
	resume_thread(thread);

	double frameTime = 0;
	double portTime = 0;
	int64 frameAllocations = 0;
	int64 portAllocations = 0;
	int64 payload[4] = {};
	for (auto _ : state) {
		int64 before = gAllocations.load(std::memory_order_relaxed);
		Clock::time_point start = Clock::now();
		// Waits at most one second for a free buffer.
		BBuffer* buffer = group.RequestBuffer(640 * 480 * 4, 1000000);
		if (buffer == nullptr || sender.Send(buffer, destination) != B_OK) {
			state.SkipWithError("the frame did not go out");
			// Leaves the loop rather than the function, so the cleanup below still runs. This can
			// happen in the first pass, before any time has been added up.
			break;
		}
		// The frame's span ends only once the consumer has recycled the buffer, so the wake-up of
		// this thread is part of it, as it is in the baseline.
		acquire_sem(consumer->fDone);
		Clock::time_point middle = Clock::now();
		int64 between = gAllocations.load(std::memory_order_relaxed);
		write_port(echo[0], 1, payload, sizeof(payload));
		acquire_sem(echo[1]);
		Clock::time_point end = Clock::now();
		int64 after = gAllocations.load(std::memory_order_relaxed);

		frameTime += Seconds(middle - start);
		portTime += Seconds(end - middle);
		frameAllocations += between - before;
		portAllocations += after - between;
		state.SetIterationTime(Seconds(middle - start));
	}
	double iterations = static_cast<double>(state.iterations());
	state.counters["ratio_vs_port_round_trip"] = portTime > 0 ? frameTime / portTime : 0;
	state.counters["allocations_per_frame"] = iterations > 0 ? frameAllocations / iterations : 0;
	state.counters["port_allocations_per_message"]
		= iterations > 0 ? portAllocations / iterations : 0;

	// Deleting the port ends the echo thread's loop. The semaphore has to outlive that thread,
	// which may still be about to release it.
	delete_port(echo[0]);
	wait_for_thread(thread, &status);
	delete_sem(echo[1]);
	roster->ReleaseNode(consumer->Node());
}

} // namespace


BENCHMARK(PainterAgainstMemset)
	->ArgNames({ "width", "height", "clipped", "depth" })
	->Apply([](benchmark::internal::Benchmark* benchmark) {
		// Four depths, clipped or not, at two sizes make 16 runs. The order inside Args() must
		// match the names above and the state.range() indices in the benchmark.
		for (int64 depth : { 32, 16, 15, 8 }) {
			for (int64 clipped : { 0, 1 }) {
				benchmark->Args({ 640, 480, clipped, depth });
				benchmark->Args({ 1920, 1080, clipped, depth });
			}
		}
	})
	->UseManualTime()
	->Unit(benchmark::kMicrosecond);
BENCHMARK(EventQueueAgainstDeque)->UseManualTime();

BENCHMARK(FrameAgainstPortRoundTrip)->UseManualTime();

BENCHMARK_MAIN();
