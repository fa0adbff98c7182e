// The program's consumer in a process of its own, as the application puts
// it together: the headless window server, the media server, an
// application thread that makes the consumer and connects a producer to it
// through the roster. Every benchmark times its subject and its baseline
// alternately in the same run and reports the ratio, which holds on a busy
// machine where absolute times drift.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <Application.h>
#include <Buffer.h>
#include <BufferGroup.h>
#include <BufferProducer.h>
#include <DirectWindow.h>
#include <MediaEventLooper.h>
#include <MediaRoster.h>
#include <Message.h>
#include <OS.h>
#include <TimeSource.h>

#include "MediaServer.h"
#include "ServerTesting.h"
#include "Vix2Connection.h"
#include "Vix2Consumer.h"
#include "common/AllocationCounter.h"
#include "common/BenchProducer.h"


namespace {

typedef std::chrono::steady_clock Clock;

const uint32 kSetUpNodes = 'stup';
const size_t kFrameBytes = 640 * 480 * 4;
// Bounds every wait on a peer, so that a fault shows as an error instead
// of a benchmark that never ends.
const bigtime_t kPeerTimeout = 5000000;
const int32 kWarmUpFrames = 256;
const int32 kMoves = 1000;


double
Seconds(Clock::duration duration)
{
	return std::chrono::duration<double>(duration).count();
}


// The program's consumer, only able to say whether it has started: before,
// it gives every buffer back at once instead of through its event queue.
class ObservedConsumer : public Vix2Consumer {
public:
	ObservedConsumer()
		: BMediaNode("Vix2Consumer"),
		  Vix2Consumer(639, 479)
	{
	}

	bool IsStarted() const { return RunState() == B_STARTED; }
};


// Which producer feeds the consumer: the benchmark's own, which sends
// only what the benchmark's thread hands it and answers at once, or the
// media server's test pattern, which paints and sends a frame every field
// period on its own thread, as it does in the program.
enum ProducerKind { kBenchProducer, kTestPattern };


// Stands in for the program's application: makes the nodes and the
// connection on its own thread, and answers the window's '_wrs' with a new
// connection at the reported size.
class BenchApplication : public BApplication {
public:
	BenchApplication(sem_id ready, ProducerKind kind)
		: BApplication("application/x-vnd.vix2-bench-video"),
		  fReady(ready),
		  fKind(kind),
		  fProducer(nullptr),
		  fConsumer(nullptr),
		  fConnection(nullptr)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kSetUpNodes:
				_SetUpNodes();
				release_sem(fReady);
				break;
			case '_wrs': {
				int32 width;
				int32 height;
				if (message->FindInt32("width", &width) == B_OK
					&& message->FindInt32("height", &height) == B_OK) {
					_Connect(width, height);
				}
				break;
			}
			default:
				BApplication::MessageReceived(message);
		}
	}

	bool QuitRequested() override
	{
		delete fConnection;
		fConnection = nullptr;
		if (BMediaRoster* roster = BMediaRoster::CurrentRoster()) {
			if (fHasProducer)
				roster->ReleaseNode(fProducerNode);
			if (fConsumer.load() != nullptr)
				roster->ReleaseNode(fConsumerNode);
		}
		fProducer = nullptr;
		fConsumer = nullptr;
		return BApplication::QuitRequested();
	}

	BenchProducer* Producer() const { return fProducer.load(); }
	ObservedConsumer* Consumer() const { return fConsumer.load(); }

private:
	void _SetUpNodes()
	{
		BMediaRoster* roster = BMediaRoster::CurrentRoster();
		if (roster == nullptr)
			return;
		if (fKind == kTestPattern) {
			if (roster->GetVideoInput(&fProducerNode) != B_OK)
				return;
		} else {
			BenchProducer* producer = new BenchProducer;
			if (roster->RegisterNode(producer) != B_OK) {
				delete producer;
				return;
			}
			fProducerNode = producer->Node();
			fProducer = producer;
		}
		fHasProducer = true;

		ObservedConsumer* consumer = new ObservedConsumer;
		if (roster->RegisterNode(consumer) != B_OK) {
			delete consumer;
			return;
		}
		fConsumerNode = consumer->Node();
		fConsumer = consumer;
		_Connect(639, 479);
	}

	void _Connect(int32 width, int32 height)
	{
		delete fConnection;
		fConnection = new Vix2Connection(fProducerNode, fConsumerNode);
		fConnection->Connect(width, height);
	}

	sem_id fReady;
	ProducerKind fKind;
	bool fHasProducer = false;
	std::atomic<BenchProducer*> fProducer;
	std::atomic<ObservedConsumer*> fConsumer;
	media_node fProducerNode;
	media_node fConsumerNode;
	Vix2Connection* fConnection;
};


// The whole process around the consumer, up and connected, with nothing
// left to do.
class VideoPath {
public:
	VideoPath()
		: fReady(create_sem(0, "video path ready")),
		  fApplication(nullptr),
		  fGroup(nullptr)
	{
	}

	~VideoPath()
	{
		if (BenchApplication* application = fApplication.load())
			application->PostMessage(B_QUIT_REQUESTED);
		if (fThread.joinable())
			fThread.join();
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
		delete_sem(fReady);
	}

	// An error text, or null when everything is up.
	const char* SetUp(const char* mode, ProducerKind kind = kBenchProducer)
	{
		if (ServerTesting::Start(mode) != B_OK)
			return "no window server";
		// The test pattern as the default video input, whatever capture
		// devices the machine has.
		setenv("VIX2_VIDEO_INPUT", "Test Pattern", 1);
		BPrivate::MediaServer::ResetForTesting("running");
		status_t status = B_OK;
		if (BMediaRoster::Roster(&status) == nullptr)
			return "no media server";

		fThread = std::thread([this, kind] {
			BenchApplication application(fReady, kind);
			fApplication = &application;
			release_sem(fReady);
			application.Run();
			fApplication = nullptr;
		});
		if (acquire_sem_etc(fReady, 1, B_RELATIVE_TIMEOUT, kPeerTimeout) != B_OK)
			return "no application";
		fApplication.load()->PostMessage(kSetUpNodes);
		if (acquire_sem_etc(fReady, 1, B_RELATIVE_TIMEOUT, kPeerTimeout) != B_OK
			|| Consumer() == nullptr || (kind == kBenchProducer && Producer() == nullptr)) {
			return "the nodes were not made";
		}
		if (kind == kBenchProducer) {
			fGroup = Producer()->WaitForGroup(kPeerTimeout);
			if (fGroup == nullptr)
				return "the producer was not connected";
		}
		// The start is queued for the connection's start time, a little
		// ahead; there is no notice of its coming.
		for (bigtime_t waited = 0; !Consumer()->IsStarted(); waited += 1000) {
			if (waited > kPeerTimeout)
				return "the consumer did not start";
			snooze(1000);
		}
		if (ServerTesting::WaitForIdle() != B_OK)
			return "the window server did not settle";
		return nullptr;
	}

	BenchProducer* Producer() const { return fApplication.load()->Producer(); }
	ObservedConsumer* Consumer() const { return fApplication.load()->Consumer(); }
	BBufferGroup* Group() const { return fGroup; }

	BWindow* ConsumerWindow() const
	{
		BenchApplication* application = fApplication.load();
		for (int32 i = 0; i < application->CountWindows(); i++) {
			BWindow* window = application->WindowAt(i);
			if (window != nullptr && strcmp(window->Title(), "Vix2") == 0)
				return window;
		}
		return nullptr;
	}

private:
	sem_id fReady;
	std::thread fThread;
	std::atomic<BenchApplication*> fApplication;
	BBufferGroup* fGroup;
};


struct EchoPorts {
	port_id request;
	port_id reply;
};


int32
EchoPort(void* data)
{
	EchoPorts* ports = static_cast<EchoPorts*>(data);
	int64 payload[4];
	int32 code;
	while (read_port(ports->request, &code, payload, sizeof(payload)) >= 0)
		write_port(ports->reply, code, payload, sizeof(payload));
	return 0;
}


// One frame's round trip through the consumer: sent into its control port,
// taken in by BufferReceived() as a timed event due at once, handled by
// HandleEvent(), recycled, and back in the producer's group, which is where
// the producer's next RequestBuffer() finds it. The baseline is a bare port
// round trip: a message to a thread that answers with one.
void
FrameAgainstPortRoundTrip(benchmark::State& state)
{
	VideoPath path;
	if (const char* error = path.SetUp("1024x768x32")) {
		state.SkipWithError(error);
		return;
	}
	BenchProducer* producer = path.Producer();
	BBufferGroup* group = path.Group();
	BBuffer* buffer = group->RequestBuffer(kFrameBytes, kPeerTimeout);

	// Until the event queue's pool and every other cache on the way is as
	// large as the steady state needs.
	for (int32 i = 0; i < kWarmUpFrames && buffer != nullptr; i++) {
		if (producer->Send(buffer) != B_OK) {
			buffer->Recycle();
			buffer = nullptr;
			break;
		}
		buffer = group->RequestBuffer(kFrameBytes, kPeerTimeout);
	}
	if (buffer == nullptr) {
		state.SkipWithError("the frames did not come back");
		return;
	}

	EchoPorts ports { create_port(16, "echo request"), create_port(16, "echo reply") };
	thread_id thread = spawn_thread(&EchoPort, "echo", B_URGENT_DISPLAY_PRIORITY, &ports);
	resume_thread(thread);

	double frameTime = 0;
	double portTime = 0;
	int64 frameAllocations = 0;
	int64 portAllocations = 0;
	int64 payload[4] = {};
	int32 code;
	for (auto _ : state) {
		int64 before = gAllocations.load(std::memory_order_relaxed);
		Clock::time_point start = Clock::now();
		if (producer->Send(buffer) != B_OK) {
			buffer->Recycle();
			buffer = nullptr;
		} else
			buffer = group->RequestBuffer(kFrameBytes, kPeerTimeout);
		Clock::time_point middle = Clock::now();
		int64 between = gAllocations.load(std::memory_order_relaxed);
		write_port(ports.request, 1, payload, sizeof(payload));
		read_port(ports.reply, &code, payload, sizeof(payload));
		Clock::time_point end = Clock::now();
		int64 after = gAllocations.load(std::memory_order_relaxed);

		if (buffer == nullptr) {
			state.SkipWithError("a frame did not come back");
			break;
		}
		frameTime += Seconds(middle - start);
		portTime += Seconds(end - middle);
		frameAllocations += between - before;
		portAllocations += after - between;
		state.SetIterationTime(Seconds(middle - start));
	}
	double iterations = double(state.iterations());
	state.counters["ratio_vs_port_round_trip"] = portTime > 0 ? frameTime / portTime : 0;
	state.counters["frames_per_second"] = frameTime > 0 ? iterations / frameTime : 0;
	// Every thread's allocations count, those a port makes for each message
	// it queues included: a frame's path writes one message, the baseline's
	// round trip two.
	state.counters["allocations_per_frame"] = iterations > 0 ? frameAllocations / iterations : 0;
	state.counters["port_allocations_per_round_trip"]
		= iterations > 0 ? portAllocations / iterations : 0;

	if (buffer != nullptr)
		buffer->Recycle();
	delete_port(ports.request);
	status_t status;
	wait_for_thread(thread, &status);
	delete_port(ports.reply);
}


// A direct-access window that lets every notice go at once: what the
// server's side of a notice costs.
class IdleDirectWindow : public BDirectWindow {
public:
	explicit IdleDirectWindow(BRect frame)
		: BDirectWindow(frame, "Idle", B_TITLED_WINDOW, B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS)
	{
	}

	void DirectConnected(direct_buffer_info*) override { }
};


// How long one MoveTo() takes. The server hands the window its modify
// notice and waits for DirectConnected() to return before MoveTo() does,
// so this is the notice's whole cost; what the move leaves to repaint is
// done before the clock starts.
double
TimedMove(BWindow* window, BPoint where)
{
	ServerTesting::WaitForIdle();
	if (!window->Lock())
		return 0;
	Clock::time_point start = Clock::now();
	window->MoveTo(where);
	Clock::time_point end = Clock::now();
	window->Unlock();
	return Seconds(end - start);
}


// The median and the 99th percentile, in microseconds.
void
Percentiles(std::vector<double> times, double* median, double* p99)
{
	std::sort(times.begin(), times.end());
	size_t count = times.size();
	*median = count > 0 ? times[count / 2] * 1e6 : 0;
	*p99 = count > 0 ? times[size_t(ceil(count * 0.99)) - 1] * 1e6 : 0;
}


// One modify notice to the consumer's window with the producer connected
// (output switched off, buffers rebuilt, clipping sent, output switched on,
// both acknowledgements awaited) against one to a window that does nothing
// with it, over kMoves moves of each between two places, alternately.
// range(0) names the producer: the benchmark's, idle between notices, or
// the test pattern, streaming its frames all through the moves.
void
ModifyNoticeAgainstIdleWindow(benchmark::State& state)
{
	VideoPath path;
	// Room for both windows side by side, so that neither move touches the
	// other window.
	if (const char* error = path.SetUp("1920x1080x32", static_cast<ProducerKind>(state.range(0)))) {
		state.SkipWithError(error);
		return;
	}
	BWindow* videoWindow = path.ConsumerWindow();
	if (videoWindow == nullptr) {
		state.SkipWithError("no video window");
		return;
	}
	BRect videoFrame = videoWindow->Frame();
	BRect idleFrame(1200, 500, 1200 + videoFrame.Width(), 500 + videoFrame.Height());
	IdleDirectWindow* idleWindow = new IdleDirectWindow(idleFrame);
	idleWindow->Show();

	BPoint videoPlaces[2] = { videoFrame.LeftTop(), videoFrame.LeftTop() + BPoint(8, 8) };
	BPoint idlePlaces[2] = { idleFrame.LeftTop(), idleFrame.LeftTop() + BPoint(8, 8) };
	std::vector<double> videoTimes;
	std::vector<double> idleTimes;
	for (auto _ : state) {
		videoTimes.clear();
		idleTimes.clear();
		double total = 0;
		for (int32 i = 0; i < kMoves; i++) {
			videoTimes.push_back(TimedMove(videoWindow, videoPlaces[(i + 1) % 2]));
			idleTimes.push_back(TimedMove(idleWindow, idlePlaces[(i + 1) % 2]));
			total += videoTimes.back();
		}
		state.SetIterationTime(total / kMoves);
	}

	double videoMedian;
	double videoP99;
	double idleMedian;
	double idleP99;
	Percentiles(videoTimes, &videoMedian, &videoP99);
	Percentiles(idleTimes, &idleMedian, &idleP99);
	state.counters["consumer_median_us"] = videoMedian;
	state.counters["consumer_p99_us"] = videoP99;
	state.counters["idle_median_us"] = idleMedian;
	state.counters["idle_p99_us"] = idleP99;
	state.counters["ratio_median"] = idleMedian > 0 ? videoMedian / idleMedian : 0;
	state.counters["ratio_p99"] = idleP99 > 0 ? videoP99 / idleP99 : 0;

	if (idleWindow->Lock())
		idleWindow->Quit();
}

} // namespace


BENCHMARK(FrameAgainstPortRoundTrip)->UseManualTime();
BENCHMARK(ModifyNoticeAgainstIdleWindow)
	->ArgName("streaming")
	->Arg(kBenchProducer)
	->Arg(kTestPattern)
	->Iterations(1)
	->UseManualTime()
	->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
