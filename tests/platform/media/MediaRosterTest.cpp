/*
 * Exercises the media roster against an in-process media server that can be put into a named
 * state: finding and releasing nodes, connecting and streaming video, and completing requests.
 * Most tests share a fixture that resets the server to "running" before and after each one, so
 * nodes or settings left by one test do not reach the next. The usual path is to register a test
 * consumer, connect a video producer to it, start both at one performance time, wait for buffers
 * or completions, disconnect, and release the nodes. Semaphores, atomics and the consumer's wait
 * calls carry results from the node threads to the test thread. Buffer groups, areas and
 * semaphores created by a test must outlive the nodes that use them.
 */
#include <gtest/gtest.h>

#include <string.h>
#include <vector>

#include <Buffer.h>
#include <BufferGroup.h>
#include <Looper.h>
#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <Region.h>
#include <TimeSource.h>

#include "AreaPrivate.h"
#include "MediaServer.h"
#include "MediaTestNodes.h"

using BPrivate::MediaServer;

namespace {

// A raw-video format of `width` by `height` pixels in `space`, the rest
// left open.
media_format
RawVideo(color_space space, uint32 width, uint32 height)
{
	// Everything not set here stays a wildcard, bytes_per_row and field_rate among them, so that
	// the two ends of the connection can fill it in; the tests then check what they chose.
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video = media_raw_video_format::wildcard;
	format.u.raw_video.display.format = space;
	format.u.raw_video.display.line_width = width;
	format.u.raw_video.display.line_count = height;
	return format;
}


class MediaRosterTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The state must be set before the roster is asked for, as Roster() gives null when the
		// server is stopped or broken.
		MediaServer::ResetForTesting("running");
		fRoster = BMediaRoster::Roster(&fStatus);
		ASSERT_NE(fRoster, nullptr);
	}

	void TearDown() override
	{
		// Undoes the shortened timeout of the hung-node test even when a failed ASSERT there
		// returned before its own restoring call.
		MediaServer::SetReplyTimeout(3000000);
		MediaServer::ResetForTesting("running");
	}

	// Connects the default video input to `consumer` with `format`.
	status_t ConnectInput(TestConsumer* consumer, media_format* format, media_output* output,
		media_input* input, media_node* producer)
	{
		// A node id below zero means the caller has not chosen a producer and gets the default
		// video input. An instantiated node passed in is kept. The caller must release the
		// producer in both cases.
		if (producer->node < 0) {
			EXPECT_EQ(fRoster->GetVideoInput(producer), B_OK);
		}
		int32 count = 0;
		// The array has room for one, so a count of 1 says a free end point was found. EXPECT is
		// used because ASSERT returns without a value, which this status_t method cannot do.
		EXPECT_EQ(
			fRoster->GetFreeOutputsFor(*producer, output, 1, &count, B_MEDIA_RAW_VIDEO), B_OK);
		EXPECT_EQ(count, 1);
		EXPECT_EQ(
			fRoster->GetFreeInputsFor(consumer->Node(), input, 1, &count, B_MEDIA_RAW_VIDEO), B_OK);
		EXPECT_EQ(count, 1);
		// The format goes in as a proposal and comes back as the agreed one; output and input come
		// back describing the connection.
		return fRoster->Connect(output->source, input->destination, format, output, input);
	}

	// Starts `producer` a little after now; the performance time it starts
	// at.
	bigtime_t StartAfterNow(const media_node& producer)
	{
		// The time source comes with a reference of its own, which is given back as soon as the
		// clock has been read.
		BTimeSource* timeSource = fRoster->MakeTimeSourceFor(producer);
		EXPECT_NE(timeSource, nullptr);
		if (timeSource == nullptr)
			return 0;
		EXPECT_TRUE(timeSource->IsRunning());
		// 20000 microseconds of lead lets the start request reach the node before its performance
		// time comes.
		bigtime_t start = timeSource->Now() + 20000;
		timeSource->Release();
		EXPECT_EQ(fRoster->StartNode(producer, start), B_OK);
		return start;
	}

	bigtime_t StartBoth(const media_node& producer, const media_node& consumer)
	{
		// The consumer gets the very time given to the producer, so both count from the same
		// start. The caller can compare buffer stamps with the value returned.
		bigtime_t start = StartAfterNow(producer);
		EXPECT_EQ(fRoster->StartNode(consumer, start), B_OK);
		return start;
	}

	BMediaRoster* fRoster = nullptr;
	status_t fStatus = B_OK;
};


// Uses no fixture, since that would set the server running first. Each state is tried twice: the
// first Roster() call must fail in both, and only the launch of the stopped server makes the
// second one succeed.
TEST(MediaServerStateTest, StoppedServerLaunchesAndBrokenOneFails)
{
	struct Case {
		const char* state;
		status_t launch;
	};
	for (const Case& c : { Case { "stopped", B_OK }, Case { "broken", B_MEDIA_SYSTEM_FAILURE } }) {
		SCOPED_TRACE(c.state);
		MediaServer::ResetForTesting(c.state);
		status_t status = B_OK;
		EXPECT_EQ(BMediaRoster::Roster(&status), nullptr);
		EXPECT_EQ(status, B_MEDIA_SYSTEM_FAILURE);
		// A failed attempt must leave no half-made roster behind for CurrentRoster() to hand out.
		EXPECT_EQ(BMediaRoster::CurrentRoster(), nullptr);
		EXPECT_EQ(launch_media_server(0), c.launch);
		BMediaRoster* roster = BMediaRoster::Roster(&status);
		EXPECT_EQ(roster != nullptr, c.launch == B_OK);
		EXPECT_EQ(BMediaRoster::CurrentRoster(), roster);
		if (roster != nullptr) {
			// Acquiring and releasing a node shows that the new roster really reaches the launched
			// server, not just that a pointer came back.
			media_node input;
			EXPECT_EQ(roster->GetVideoInput(&input), B_OK);
			EXPECT_EQ(roster->ReleaseNode(input), B_OK);
		}
	}
	// Later tests expect a working server, and there is no TearDown here to restore it.
	MediaServer::ResetForTesting("running");
}


TEST_F(MediaRosterTest, DefaultInputAndInstalledFlavoursAreListed)
{
	media_node input;
	ASSERT_EQ(fRoster->GetVideoInput(&input), B_OK);
	live_node_info info;
	ASSERT_EQ(fRoster->GetLiveNodeInfo(input, &info), B_OK);
	EXPECT_STREQ(info.name, "Test Pattern");
	EXPECT_EQ(input.kind & (B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT),
		uint32(B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT));

	media_format video;
	video.type = B_MEDIA_RAW_VIDEO;
	video.u.raw_video = media_raw_video_format::wildcard;
	// Kinds a flavour must have, all of them. The last argument of GetDormantNodes() is the
	// opposite: kinds it must not have.
	const uint64 kinds = B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT;
	dormant_node_info dormant[4];
	// The count goes in as the room in the array and comes out as the number of entries written,
	// so it has to be set again before each query.
	int32 count = 4;
	ASSERT_EQ(fRoster->GetDormantNodes(dormant, &count, nullptr, &video, nullptr, kinds, 0), B_OK);
	ASSERT_EQ(count, 2);
	EXPECT_STREQ(dormant[0].name, "Test Pattern");
	EXPECT_STREQ(dormant[1].name, "Test Pattern (Ramps)");

	// Never past the room given, and the filters hold.
	dormant_node_info one[2];
	strcpy(one[1].name, "untouched");
	count = 1;
	ASSERT_EQ(fRoster->GetDormantNodes(one, &count, nullptr, &video, nullptr, kinds, 0), B_OK);
	EXPECT_EQ(count, 1);
	EXPECT_STREQ(one[1].name, "untouched");
	count = 4;
	// Both flavours found above are physical inputs, so forbidding that kind leaves none.
	fRoster->GetDormantNodes(dormant, &count, nullptr, &video, nullptr, kinds, B_PHYSICAL_INPUT);
	EXPECT_EQ(count, 0);
	count = 4;
	// Here the video format is asked for as an input instead of an output, and no installed
	// flavour takes raw video in.
	fRoster->GetDormantNodes(dormant, &count, &video, nullptr, nullptr, 0, 0);
	EXPECT_EQ(count, 0);
	count = 4;
	// The star stands for any leading text: "*Ramps)" matches "Test Pattern (Ramps)" but not "Test
	// Pattern".
	fRoster->GetDormantNodes(dormant, &count, nullptr, nullptr, "*Ramps)", 0, 0);
	EXPECT_EQ(count, 1);

	live_node_info live[8];
	count = 8;
	ASSERT_EQ(
		fRoster->GetLiveNodes(live, &count, nullptr, &video, nullptr, B_PHYSICAL_INPUT), B_OK);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(live[0].node, input);
	// With room for one entry, the marked second entry must stay as it was.
	count = 1;
	strcpy(live[1].name, "untouched");
	ASSERT_EQ(fRoster->GetLiveNodes(live, &count), B_OK);
	EXPECT_EQ(count, 1);
	EXPECT_STREQ(live[1].name, "untouched");

	media_node ramps;
	// The single match of the last query went to entry 0, so entry 1 still holds the ramps flavour
	// from the first listing.
	ASSERT_EQ(fRoster->InstantiateDormantNode(dormant[1], &ramps, B_FLAVOR_IS_LOCAL), B_OK);
	ASSERT_EQ(fRoster->GetLiveNodeInfo(ramps, &info), B_OK);
	EXPECT_STREQ(info.name, "Test Pattern (Ramps)");
	EXPECT_EQ(fRoster->ReleaseNode(ramps), B_OK);
	// The instance had one reference, which the release above gave up, so its id is no longer
	// known.
	EXPECT_EQ(fRoster->ReleaseNode(ramps), B_MEDIA_BAD_NODE);
	EXPECT_EQ(fRoster->ReleaseNode(input), B_OK);
}


TEST_F(MediaRosterTest, LastReleaseRunsDeleteHookOnControlThreadBeforeReturning)
{
	// Lives outside the node, because the node's own members cannot be read once it has been
	// deleted.
	std::atomic<bool> destroyed(false);
	TestConsumer* consumer = new TestConsumer(B_RGB32, 2560, nullptr, &destroyed);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);
	// Copied now, since the consumer must not be touched after its last release.
	media_node node = consumer->Node();
	EXPECT_GE(node.node, 0);
	EXPECT_EQ(fRoster->RegisterNode(consumer), B_MEDIA_NODE_ALREADY_EXISTS);

	// Registration holds the first reference and this call adds a second, so two releases are
	// needed: the first must leave the node alive, the second must delete it.
	ASSERT_EQ(fRoster->AcquireNodeReference(node), consumer);
	EXPECT_EQ(fRoster->ReleaseNode(node), B_OK);
	EXPECT_FALSE(consumer->fDeleteHookRan);
	EXPECT_EQ(fRoster->ReleaseNode(node), B_OK);
	// Checked with no waiting: ReleaseNode() may return only after the node is gone.
	EXPECT_TRUE(destroyed);

	EXPECT_EQ(fRoster->ReleaseNode(node), B_MEDIA_BAD_NODE);
	EXPECT_EQ(fRoster->ReleaseNode(media_node::null), B_MEDIA_BAD_NODE);
	media_node forged = node;
	forged.port = 12345;
	EXPECT_EQ(fRoster->ReleaseNode(forged), B_MEDIA_BAD_NODE);
}


TEST_F(MediaRosterTest, DeleteHookRunsOnTheControlThread)
{
	struct Probe : TestConsumer {
		// BMediaNode is a virtual base, so the most derived class has to initialise it; the name
		// given by TestConsumer's constructor is not used.
		Probe(std::atomic<bool>* onThread)
			: BMediaNode("Probe"),
			  TestConsumer(B_RGB32, 2560),
			  fOnThread(onThread)
		{
		}
		// The result is stored before the base hook is called, since that may delete this object.
		// The flag starts out false, so a hook that never ran fails the test as well.
		status_t DeleteHook(BMediaNode* node) override
		{
			*fOnThread = find_thread(nullptr) == ControlThread();
			return TestConsumer::DeleteHook(node);
		}
		std::atomic<bool>* fOnThread;
	};
	std::atomic<bool> onThread(false);
	Probe* probe = new Probe(&onThread);
	ASSERT_EQ(fRoster->RegisterNode(probe), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(probe->Node()), B_OK);
	EXPECT_TRUE(onThread);
}


TEST_F(MediaRosterTest, HungNodeTimesOutInsteadOfHangingTheCaller)
{
	// Shortened so that the call below gives up quickly; the blocked node would not answer until
	// the semaphore is released.
	MediaServer::SetReplyTimeout(100000);
	sem_id block = create_sem(0, "block");
	TestConsumer* consumer = new TestConsumer(B_RGB32, 2560);
	consumer->BlockLatencyOn(block);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);

	BPrivate::LatencyRequest request = {};
	// Calls the control port directly, so that the timeout itself is seen as the status. The
	// control thread takes the request and then waits on the semaphore inside its latency method.
	request.destination = media_destination(consumer->ControlPort(), 0);
	BPrivate::LatencyReply reply;
	EXPECT_EQ(MediaServer::Default().Call(consumer->ControlPort(), BPrivate::kConsumerGetLatency,
				  &request, sizeof(request), &reply, sizeof(reply)),
		B_TIMED_OUT);
	// The order matters from here on. The control thread must be let go before it can serve the
	// release, the longer timeout gives it time to do so, and the semaphore may be deleted only
	// when the node no longer uses it.
	release_sem(block);
	MediaServer::SetReplyTimeout(3000000);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
	delete_sem(block);
}


// An event looper that only records how its events arrive. It makes the queue and the run state
// public, so that a test can add events and look at the state from outside.
class EventProbe : public BMediaEventLooper {
public:
	EventProbe()
		: BMediaNode("Event Probe"),
		  fHandled(create_sem(0, "handled"))
	{
	}
	~EventProbe() override
	{
		// The control thread must end before the semaphore and the rest of this class go away,
		// because it may still be calling HandleEvent() here.
		Quit();
		delete_sem(fHandled);
	}
	BMediaAddOn* AddOn(int32*) const override { return nullptr; }
	using BMediaEventLooper::EventQueue;
	using BMediaEventLooper::RunState;

	std::atomic<int32> fEarly { 0 };
	std::atomic<int32> fCount { 0 };
	sem_id fHandled;

protected:
	// Runs on the control thread. An event counts as early if the performance clock has not
	// reached its time or if the lateness passed in is negative. The semaphore is released last,
	// so a waiter sees both counters updated.
	void HandleEvent(const media_timed_event* event, bigtime_t lateness, bool) override
	{
		if (TimeSource()->Now() < event->event_time || lateness < 0)
			fEarly++;
		fCount++;
		release_sem(fHandled);
	}
};


TEST_F(MediaRosterTest, EventsAreNeverHandledEarlyAndStartChangesRunState)
{
	EventProbe* probe = new EventProbe;
	ASSERT_EQ(fRoster->RegisterNode(probe), B_OK);
	EXPECT_EQ(probe->RunState(), BMediaEventLooper::B_STOPPED);
	bigtime_t now = probe->TimeSource()->Now();
	// Out of order on purpose: the queue sorts them.
	for (bigtime_t offset : { 30000, 5000, 15000, 0, 25000 })
		probe->EventQueue()->AddEvent(
			media_timed_event(now + offset, BTimedEventQueue::B_USER_EVENT));
	// The queue is the control thread's to wait on: wake it.
	ASSERT_EQ(fRoster->StartNode(probe->Node(), now + 10000), B_OK);
	// Five user events and the start itself, due between the 5000 and 15000 ones, make six. The
	// limit of five seconds turns a lost event into a failure instead of a hang.
	for (int i = 0; i < 6; i++)
		ASSERT_EQ(acquire_sem_etc(probe->fHandled, 1, B_RELATIVE_TIMEOUT, 5000000), B_OK);
	EXPECT_EQ(probe->fEarly, 0);
	EXPECT_EQ(probe->RunState(), BMediaEventLooper::B_STARTED);
	// An immediate stop does not wait for a performance time, so the state must have changed by
	// the time the call returns.
	ASSERT_EQ(fRoster->StopNode(probe->Node(), 0, true), B_OK);
	EXPECT_EQ(probe->RunState(), BMediaEventLooper::B_STOPPED);
	EXPECT_EQ(fRoster->ReleaseNode(probe->Node()), B_OK);
}


TEST_F(MediaRosterTest, FlushedBufferEventsAreRecycled)
{
	BBufferGroup group(1024, 4);
	EventProbe* probe = new EventProbe;
	ASSERT_EQ(fRoster->RegisterNode(probe), B_OK);
	// A minute ahead, so that none of the events comes due during the test and the buffers can
	// only come back through the flush.
	bigtime_t far = probe->TimeSource()->Now() + 60000000;
	for (int i = 0; i < 4; i++) {
		BBuffer* buffer = group.RequestBuffer(1024, 0);
		ASSERT_NE(buffer, nullptr);
		// B_RECYCLE_BUFFER tells the queue to give the buffer back to its group when the event is
		// flushed without having been handled.
		probe->EventQueue()->AddEvent(media_timed_event(far + i, BTimedEventQueue::B_HANDLE_BUFFER,
			buffer, BTimedEventQueue::B_RECYCLE_BUFFER));
	}
	// With a timeout of 0 this only asks whether all four buffers are home. They are held by the
	// queue now, and must be back once the node has been released.
	EXPECT_EQ(group.WaitForBuffers(0), B_TIMED_OUT);
	EXPECT_EQ(fRoster->ReleaseNode(probe->Node()), B_OK);
	EXPECT_EQ(group.WaitForBuffers(0), B_OK);
}


// Turns the web-changed notice, which arrives on the looper's thread, into a semaphore the test
// thread can wait on with a limit. Other messages are dropped.
class WebWatcher : public BLooper {
public:
	WebWatcher()
		: BLooper("web watcher"),
		  fChanged(create_sem(0, "web changed"))
	{
	}
	~WebWatcher() override { delete_sem(fChanged); }
	void MessageReceived(BMessage* message) override
	{
		if (message->what == B_MEDIA_WEB_CHANGED)
			release_sem(fChanged);
	}
	sem_id fChanged;
};


TEST_F(MediaRosterTest, PatternChoiceChangesTheWebAndTellsTheWatcher)
{
	media_node input;
	ASSERT_EQ(fRoster->GetVideoInput(&input), B_OK);
	BParameterWeb* web = nullptr;
	ASSERT_EQ(fRoster->GetParameterWebFor(input, &web), B_OK);
	ASSERT_NE(web, nullptr);
	EXPECT_GE(web->CountGroups(), 2);
	// Kept to compare with the web fetched after the change.
	int32 parameters = web->CountParameters();
	BParameter* pattern = nullptr;
	for (int32 i = 0; i < parameters; i++) {
		if (strcmp(web->ParameterAt(i)->Name(), "Pattern") == 0)
			pattern = web->ParameterAt(i);
	}
	ASSERT_NE(pattern, nullptr);

	// Watching begins before the value is set; otherwise the notice could be sent while nobody
	// listens.
	WebWatcher* watcher = new WebWatcher;
	watcher->Run();
	ASSERT_EQ(fRoster->StartWatching(BMessenger(watcher), input, B_MEDIA_WEB_CHANGED), B_OK);

	int32 ramps = 2;
	ASSERT_EQ(pattern->SetValue(&ramps, sizeof(ramps), 0), B_OK);
	EXPECT_EQ(acquire_sem_etc(watcher->fChanged, 1, B_RELATIVE_TIMEOUT, 5000000), B_OK);
	// Starts at a value that is not the choice made, so a GetValue() that writes nothing is
	// noticed.
	int32 value = -1;
	size_t size = sizeof(value);
	ASSERT_EQ(pattern->GetValue(&value, &size, nullptr), B_OK);
	EXPECT_EQ(value, ramps);

	// Choice 2 brings one more parameter with it, which is looked for in a newly fetched web.
	BParameterWeb* changed = nullptr;
	ASSERT_EQ(fRoster->GetParameterWebFor(input, &changed), B_OK);
	EXPECT_EQ(changed->CountParameters(), parameters + 1);
	delete changed;
	// The caller owns the webs it fetched. This one goes only now because the pattern parameter
	// belongs to it and was used until just above.
	delete web;

	EXPECT_EQ(fRoster->StopWatching(BMessenger(watcher), input, B_MEDIA_WEB_CHANGED), B_OK);
	// A looper has to be locked to be quit, and Quit() deletes it, so there is no delete here.
	// Watching was stopped first so that no notice is sent to a looper that is gone.
	watcher->Lock();
	watcher->Quit();
	EXPECT_EQ(fRoster->ReleaseNode(input), B_OK);
}


TEST_F(MediaRosterTest, ConnectStreamDisconnectCycle)
{
	// 640 bytes of pixels and 64 of padding make 704 bytes a row. The padding lets the test tell
	// the consumer's own row length from width times pixel size.
	const uint32 kStride = 320 * 2 + 64;
	BBufferGroup* group = new BBufferGroup(kStride * 240, 2);
	TestConsumer* consumer = new TestConsumer(B_RGB16, kStride, group);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);

	media_format format = RawVideo(B_RGB16, 320, 240);
	media_output output;
	media_input input;
	media_node producer;
	ASSERT_EQ(ConnectInput(consumer, &format, &output, &input, &producer), B_OK);
	EXPECT_EQ(format.u.raw_video.display.format, B_RGB16);
	EXPECT_EQ(format.u.raw_video.display.bytes_per_row, kStride);
	EXPECT_EQ(format.u.raw_video.display.line_width, 320u);
	// The proposal left the rate open, so this is the producer's own.
	EXPECT_FLOAT_EQ(format.u.raw_video.field_rate, 29.97f);
	EXPECT_EQ(output.destination, input.destination);
	EXPECT_EQ(consumer->Input().source, output.source);

	// The output to the screen is taken now; the one of whole pictures is
	// still free.
	int32 count = 5;
	media_output free;
	EXPECT_EQ(fRoster->GetFreeOutputsFor(producer, &free, 1, &count, B_MEDIA_RAW_VIDEO), B_OK);
	EXPECT_EQ(count, 1);
	EXPECT_NE(free.source, output.source);
	media_node timeSource;
	ASSERT_EQ(fRoster->GetTimeSource(&timeSource), B_OK);
	EXPECT_EQ(fRoster->SetTimeSourceFor(producer.node, timeSource.node), B_OK);
	EXPECT_EQ(fRoster->SetTimeSourceFor(consumer->ID(), timeSource.node), B_OK);
	// Negative at first, so that a call which leaves it unset fails the check for a positive
	// latency.
	bigtime_t latency = -1;
	EXPECT_EQ(fRoster->GetLatencyFor(producer, &latency), B_OK);
	EXPECT_GT(latency, 0);
	EXPECT_EQ(fRoster->SetProducerRunModeDelay(producer, latency, BMediaNode::B_RECORDING), B_OK);

	StartBoth(producer, consumer->Node());
	// Twice as many buffers as the group holds, so streaming goes on only if the consumer gives
	// them back.
	for (int i = 0; i < 4; i++)
		ASSERT_TRUE(consumer->WaitForBuffer());
	EXPECT_EQ(consumer->fEarly, 0);
	EXPECT_GT(consumer->fLastStartTime.load(), 0);

	ASSERT_EQ(
		fRoster->Disconnect(producer.node, output.source, consumer->ID(), input.destination), B_OK);
	EXPECT_EQ(consumer->Input().source, media_source::null);
	// Ending the same connection again is reported as an error, not quietly accepted.
	EXPECT_EQ(fRoster->Disconnect(producer.node, output.source, consumer->ID(), input.destination),
		B_MEDIA_NOT_CONNECTED);

	// Read before the releases, after which the consumer no longer exists.
	EXPECT_EQ(consumer->fWrongThread, 0);
	EXPECT_EQ(fRoster->ReleaseNode(producer), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
	// With both nodes gone every buffer must come home, and only then may the group be deleted.
	EXPECT_EQ(group->WaitForBuffers(1000000), B_OK);
	delete group;
}


// The test pattern paints at the field rate the connection was agreed in,
// not its own default, and only while its output is enabled: each frame is
// stamped a whole number of periods after the start, and its field sequence
// counts those periods from every start, frames too late to paint included.
TEST_F(MediaRosterTest, TheTestPatternPaintsAtItsConnectionsRateWhileEnabled)
{
	TestConsumer* consumer = new TestConsumer(B_RGB32, 320 * 4);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);
	media_format format = RawVideo(B_RGB32, 320, 240);
	format.u.raw_video.field_rate = 100;
	media_output output;
	media_input input;
	media_node producer;
	ASSERT_EQ(ConnectInput(consumer, &format, &output, &input, &producer), B_OK);
	EXPECT_FLOAT_EQ(format.u.raw_video.field_rate, 100);
	// One second of 1000000 microseconds divided by the 100 fields agreed on.
	const bigtime_t kPeriod = 10000;
	// The stamps of at least `count` frames from the start at `start` on.
	auto framesFrom = [&](bigtime_t start, size_t count) {
		// The list is rebuilt from all stamps after each buffer, leaving out those from before the
		// start, such as frames of an earlier run. If no buffer comes in time the list stays
		// short, and the caller's size check fails.
		std::vector<std::pair<bigtime_t, uint32>> frames;
		while (frames.size() < count && consumer->WaitForBuffer()) {
			frames.clear();
			for (const auto& stamp : consumer->Stamps()) {
				if (stamp.first >= start)
					frames.push_back(stamp);
			}
		}
		return frames;
	};
	auto expectOnThePeriods = [&](bigtime_t start, size_t count) {
		std::vector<std::pair<bigtime_t, uint32>> frames = framesFrom(start, count);
		ASSERT_GE(frames.size(), count);
		for (size_t i = 0; i < frames.size(); i++) {
			SCOPED_TRACE(i);
			// With a start of 500000, a frame of sequence 3 must be stamped 530000. Sequences need
			// only rise, not follow one another, as frames too late to paint leave gaps.
			EXPECT_EQ(frames[i].first, start + bigtime_t(frames[i].second) * kPeriod);
			if (i > 0) {
				EXPECT_GT(frames[i].second, frames[i - 1].second);
			}
		}
	};

	bigtime_t start = StartBoth(producer, consumer->Node());
	expectOnThePeriods(start, 6);

	// Whatever was sent before the switch is received before its completion.
	int tag;
	// The address of the tag only serves as user data to tell requests apart; its value is never
	// read.
	ASSERT_EQ(consumer->EnableOutput(false, &tag), B_OK);
	media_request_info info;
	ASSERT_TRUE(consumer->WaitForCompletion(&info));
	ASSERT_EQ(info.status, B_OK);
	size_t received = consumer->Stamps().size();
	// Ten periods would have brought about ten frames had the output still been enabled.
	snooze(10 * kPeriod);
	EXPECT_EQ(consumer->Stamps().size(), received);

	ASSERT_EQ(consumer->EnableOutput(true, &tag), B_OK);
	ASSERT_TRUE(consumer->WaitForCompletion(&info));
	// Stopping and starting again gives a new start time, from which the sequence has to count
	// afresh.
	ASSERT_EQ(fRoster->StopNode(producer, 0, true), B_OK);
	start = StartAfterNow(producer);
	expectOnThePeriods(start, 3);

	ASSERT_EQ(
		fRoster->Disconnect(producer.node, output.source, consumer->ID(), input.destination), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(producer), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
}


TEST_F(MediaRosterTest, NodesAreFoundByFlavourAndPortAndTellTheirFormatsAndEndPoints)
{
	media_node producer;
	ASSERT_EQ(fRoster->GetVideoInput(&producer), B_OK);
	dormant_node_info flavour;
	ASSERT_EQ(fRoster->GetDormantNodeFor(producer, &flavour), B_OK);
	EXPECT_STREQ(flavour.name, "Test Pattern");
	media_node_id ids[4] = { -1, -1, -1, -1 };
	int32 count = 4;
	ASSERT_EQ(fRoster->GetInstancesFor(flavour.addon, flavour.flavor_id, ids, &count), B_OK);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(ids[0], producer.node);
	count = 4;
	// A flavour without instances is no error: the call succeeds and the count is 0.
	ASSERT_EQ(fRoster->GetInstancesFor(flavour.addon, flavour.flavor_id + 1, ids, &count), B_OK);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(fRoster->NodeIDFor(producer.port), producer.node);
	EXPECT_LT(fRoster->NodeIDFor(-1), 0);

	const uint32 kStride = 320 * 2 + 64;
	TestConsumer* consumer = new TestConsumer(B_RGB16, kStride);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);
	// No add-on made it.
	EXPECT_EQ(fRoster->GetDormantNodeFor(consumer->Node(), &flavour), B_BAD_VALUE);
	EXPECT_EQ(fRoster->NodeIDFor(consumer->ControlPort()), consumer->ID());

	// What each end would make of a proposal, without connecting.
	media_output output;
	media_input input;
	ASSERT_EQ(fRoster->GetFreeOutputsFor(producer, &output, 1, &count, B_MEDIA_RAW_VIDEO), B_OK);
	ASSERT_EQ(
		fRoster->GetFreeInputsFor(consumer->Node(), &input, 1, &count, B_MEDIA_RAW_VIDEO), B_OK);
	// Another media type finds nothing, and no room takes nothing.
	media_output unused;
	ASSERT_EQ(fRoster->GetFreeOutputsFor(producer, &unused, 1, &count, B_MEDIA_RAW_AUDIO), B_OK);
	EXPECT_EQ(count, 0);
	ASSERT_EQ(fRoster->GetFreeInputsFor(consumer->Node(), nullptr, 0, &count), B_OK);
	EXPECT_EQ(count, 0);
	// Only the type and colour space are proposed. The producer's answer, now with a field rate,
	// is then put to the consumer, which adds its row length.
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video.display.format = B_RGB16;
	ASSERT_EQ(fRoster->GetFormatFor(output, &format), B_OK);
	EXPECT_FLOAT_EQ(format.u.raw_video.field_rate, 29.97f);
	ASSERT_EQ(fRoster->GetFormatFor(input, &format), B_OK);
	EXPECT_EQ(format.u.raw_video.display.bytes_per_row, kStride);
	EXPECT_EQ(fRoster->GetFormatFor(media_input(), &format), B_MEDIA_BAD_DESTINATION);
	EXPECT_EQ(fRoster->GetFormatFor(media_output(), &format), B_MEDIA_BAD_SOURCE);
	// Each end is asked of a node of its own kind only.
	media_output consumerAsOutput = output;
	// The port is a real one but belongs to a consumer, so the refusal comes from the kind of
	// node, not from a missing port.
	consumerAsOutput.source = media_source(input.destination.port, 0);
	EXPECT_EQ(fRoster->GetFormatFor(consumerAsOutput, &format), B_MEDIA_BAD_SOURCE);
	media_input producerAsInput = input;
	producerAsInput.destination = media_destination(output.source.port, 0);
	EXPECT_EQ(fRoster->GetFormatFor(producerAsInput, &format), B_MEDIA_BAD_DESTINATION);

	// Connected end points are among all of them, no longer among the free.
	format = media_format();
	// The proposal starts afresh, as the format still held the answers from the queries above.
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video.display.format = B_RGB16;
	format.u.raw_video.display.line_width = 320;
	format.u.raw_video.display.line_count = 240;
	ASSERT_EQ(fRoster->Connect(output.source, input.destination, &format, &output, &input), B_OK);
	media_output outputs[4];
	ASSERT_EQ(fRoster->GetFreeOutputsFor(producer, outputs, 4, &count), B_OK);
	ASSERT_EQ(count, 1) << "the output of whole pictures";
	EXPECT_NE(outputs[0].source, output.source);
	ASSERT_EQ(fRoster->GetAllOutputsFor(producer, outputs, 4, &count), B_OK);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(outputs[0].destination, input.destination);
	media_input inputs[4];
	ASSERT_EQ(fRoster->GetAllInputsFor(consumer->Node(), inputs, 4, &count), B_OK);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(inputs[0].source, output.source);
	// A producer only has no inputs to list, which counts as a bad node and not as an empty list.
	EXPECT_EQ(fRoster->GetAllInputsFor(producer, inputs, 4, &count), B_MEDIA_BAD_NODE);

	// Waiting for a performance time: until it has come, or the time-out.
	BTimeSource* timeSource = fRoster->MakeTimeSourceFor(producer);
	ASSERT_NE(timeSource, nullptr);
	bigtime_t soon = timeSource->Now() + 30000;
	EXPECT_EQ(fRoster->SyncToNode(producer, soon), B_OK);
	EXPECT_GE(timeSource->Now(), soon);
	// The time-out runs in real time, so it is measured with system_time() and not with the node's
	// time source. The time waited for is a minute off and cannot come first.
	bigtime_t before = system_time();
	EXPECT_EQ(fRoster->SyncToNode(producer, timeSource->Now() + 60000000, 20000), B_TIMED_OUT);
	EXPECT_GE(system_time() - before, 20000);
	timeSource->Release();

	ASSERT_EQ(
		fRoster->Disconnect(producer.node, output.source, consumer->ID(), input.destination), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(producer), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
}


TEST_F(MediaRosterTest, EveryAcceptedRequestCompletesExactlyOnce)
{
	TestConsumer* consumer = new TestConsumer(B_RGB32, 640 * 4);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);
	// Refused at once, never completed.
	EXPECT_EQ(consumer->EnableOutput(false, nullptr), B_MEDIA_BAD_SOURCE);

	// A node of its own, so that releasing it deletes it.
	dormant_node_info dormant[2];
	int32 count = 2;
	ASSERT_EQ(
		fRoster->GetDormantNodes(dormant, &count, nullptr, nullptr, "Test Pattern (Ramps)"), B_OK);
	ASSERT_EQ(count, 1);
	media_node producer;
	ASSERT_EQ(fRoster->InstantiateDormantNode(dormant[0], &producer), B_OK);
	// Left wholly open, so the two ends settle the format between them.
	media_format format;
	media_output output;
	media_input input;
	ASSERT_EQ(ConnectInput(consumer, &format, &output, &input, &producer), B_OK);

	// One address for each request sent with user data, to match completions to requests.
	int tags[5];
	ASSERT_EQ(consumer->EnableOutput(false, &tags[0]), B_OK);
	ASSERT_EQ(consumer->EnableOutput(true, &tags[1]), B_OK);
	const int16 malformed[] = { 0, 0, 7, 1, 2 };
	// The length is counted in shorts. The request is accepted here and the bad data is reported
	// only with its completion.
	ASSERT_EQ(consumer->SendClipping(malformed, 5, &tags[2]), B_OK);
	struct Expected {
		void* userData;
		media_request_info::what_code what;
		status_t status;
	};
	// In the order the requests are made: completions have to come back in that same order, each
	// with its own user data.
	std::vector<Expected> expected = {
		{ &tags[0], media_request_info::B_SET_OUTPUT_ENABLED, B_OK },
		{ &tags[1], media_request_info::B_SET_OUTPUT_ENABLED, B_OK },
		{ &tags[2], media_request_info::B_SET_VIDEO_CLIPPING_FOR, B_MEDIA_BAD_CLIP_FORMAT },
		{ &tags[3], media_request_info::B_SET_OUTPUT_ENABLED, B_MEDIA_NOT_CONNECTED },
	};

	for (size_t i = 0; i < expected.size(); i++) {
		// The first three requests have completed by now, so the disconnection cannot change their
		// outcome.
		if (i == 3) {
			// After the disconnection the producer still answers, with a
			// refusal.
			ASSERT_EQ(fRoster->Disconnect(
						  producer.node, output.source, consumer->ID(), input.destination),
				B_OK);
			ASSERT_EQ(consumer->RequestAt(output.source, &tags[3]), B_OK);
		}
		media_request_info info;
		ASSERT_TRUE(consumer->WaitForCompletion(&info));
		EXPECT_EQ(info.user_data, expected[i].userData);
		EXPECT_EQ(info.what, expected[i].what);
		EXPECT_EQ(info.status, expected[i].status);
	}
	media_source source = output.source;

	// Once the producer is gone, its port refuses the request at once.
	EXPECT_EQ(fRoster->ReleaseNode(producer), B_OK);
	// Refused on the spot, so it must not complete later either.
	EXPECT_EQ(consumer->RequestAt(source, &tags[4]), B_MEDIA_BAD_SOURCE);
	// A round trip through the consumer's port settles anything in flight.
	EXPECT_EQ(fRoster->StartNode(consumer->Node(), 0), B_OK);
	// Four requests were accepted. The one without a connection and the one to the deleted
	// producer were refused at once and must not be counted.
	EXPECT_EQ(consumer->CountCompletions(), int32(expected.size()));
	EXPECT_EQ(consumer->fWrongThread, 0);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
}


// A requester whose producer has no control thread: its requests wait in
// the port until the producer is deleted, which must complete them.
TEST_F(MediaRosterTest, RequestsLeftInAReleasedProducersPortComplete)
{
	TestConsumer* consumer = new TestConsumer(B_RGB32, 640 * 4);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);
	// Nothing reads this port, so a request sent to it is accepted and then simply stays queued.
	port_id port = create_port(16, "stand-in producer");
	media_source source(port, 0);
	int userData;
	ASSERT_EQ(consumer->RequestAt(source, &userData), B_OK);
	// The port's owner goes away: what it held is ended as the node would.
	close_port(port);
	// A closed port takes no new messages but still gives out those it holds. The timeouts of 0
	// fit, because the request was queued before RequestAt() returned.
	int32 code;
	std::vector<uint8> data(port_buffer_size_etc(port, B_RELATIVE_TIMEOUT, 0));
	ASSERT_GE(read_port_etc(port, &code, data.data(), data.size(), B_RELATIVE_TIMEOUT, 0), 0);
	// Ends the request on the producer's behalf, which is what sends the consumer a completion
	// with B_MEDIA_BAD_NODE.
	MediaServer::Abandon(code, data.data(), data.size());
	delete_port(port);

	media_request_info info;
	ASSERT_TRUE(consumer->WaitForCompletion(&info));
	EXPECT_EQ(info.user_data, &userData);
	EXPECT_EQ(info.status, B_MEDIA_BAD_NODE);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
}


// The producer paints into a guarded frame buffer: whatever the colour
// space, no byte outside the visible runs changes, and lines past the
// area's end are never reached.
class GuardedPaintTest : public MediaRosterTest,
						 public testing::WithParamInterface<color_space> { };


TEST_P(GuardedPaintTest, NeverWritesOutsideItsRuns)
{
	const color_space space = GetParam();
	// Bytes a pixel: 4 for B_RGB32, 1 for B_CMAP8, and 2 for both 16-bit spaces.
	const int32 pixelSize = space == B_RGB32 ? 4 : space == B_CMAP8 ? 1 : 2;
	const uint32 kStride = 1024;
	const int32 kLines = 64;
	const int32 kWidth = 100;
	const int32 kHeight = 48;
	const int32 kLeft = 16;
	const int32 kTop = 40;
	// Edges are inclusive: 30 pixels by 10 lines, well inside the picture, so there are visible
	// pixels on all four sides of it.
	const clipping_rect kHole = { 20, 5, 49, 14 };

	void* address = nullptr;
	area_id area = create_guarded_area("frame buffer", &address, kStride * kLines);
	ASSERT_GE(area, 0);
	uint8* bits = static_cast<uint8*>(address);
	// A known fill, so that any byte painted with another value stands out.
	memset(bits, 0xa5, kStride * kLines);

	BBufferGroup* group = new BBufferGroup;
	buffer_clone_info clone;
	clone.area = area;
	clone.offset = kTop * kStride + kLeft * pixelSize;
	clone.size = kStride * kLines;
	ASSERT_EQ(group->AddBuffer(clone), B_OK);

	TestConsumer* consumer = new TestConsumer(space, kStride, group);
	ASSERT_EQ(fRoster->RegisterNode(consumer), B_OK);
	media_format format = RawVideo(space, kWidth, kHeight);
	media_output output;
	media_input input;
	media_node producer;
	ASSERT_EQ(ConnectInput(consumer, &format, &output, &input, &producer), B_OK);
	// Unclipped still, the new connection shows black at once.
	ASSERT_TRUE(consumer->WaitForBuffer());

	BRegion visible(clipping_rect { 0, 0, kWidth - 1, kHeight - 1 });
	visible.Exclude(kHole);
	int16 clip[512];
	int32 clipFormat = B_CLIP_SHORT_RUNS;
	int32 clipSize = sizeof(clip);
	ASSERT_EQ(BBufferConsumer::RegionToClipData(&visible, &clipFormat, &clipSize, clip), B_OK);
	// RegionToClipData() changes the size from the room available to the bytes used;
	// SendClipping() counts shorts, hence the halving. Only when the request has completed is the
	// clipping sure to be in force.
	ASSERT_EQ(consumer->SendClipping(clip, clipSize / 2, nullptr), B_OK);
	media_request_info info;
	ASSERT_TRUE(consumer->WaitForCompletion(&info));
	ASSERT_EQ(info.status, B_OK);
	// What the clipping keeps shows the black still: nothing is painted
	// again until the frames come.
	memset(bits, 0xa5, kStride * kLines);

	StartBoth(producer, consumer->Node());
	for (int i = 0; i < 3; i++)
		ASSERT_TRUE(consumer->WaitForBuffer());
	// Ends the painting before the buffer is looked at, so the bytes do not change while they are
	// compared.
	ASSERT_EQ(
		fRoster->Disconnect(producer.node, output.source, consumer->ID(), input.destination), B_OK);

	int64 changed = 0;
	for (int32 y = 0; y < kLines; y++) {
		for (uint32 byte = 0; byte < kStride; byte++) {
			int32 x = static_cast<int32>(byte) / pixelSize - kLeft;
			int32 line = y - kTop;
			bool inPicture
				= byte >= uint32(kLeft * pixelSize) && x < kWidth && line >= 0 && line < kHeight;
			bool inHole
				= x >= kHole.left && x <= kHole.right && line >= kHole.top && line <= kHole.bottom;
			uint8 value = bits[y * kStride + byte];
			if (!inPicture || inHole)
				ASSERT_EQ(value, 0xa5) << "x " << x << " line " << line;
			else if (value != 0xa5)
				changed++;
		}
	}
	// Without this a producer that painted nothing at all would pass.
	EXPECT_GT(changed, 0);

	// The nodes go first, then the group whose buffer lies in the area, and the area itself last.
	EXPECT_EQ(fRoster->ReleaseNode(producer), B_OK);
	EXPECT_EQ(fRoster->ReleaseNode(consumer->Node()), B_OK);
	delete group;
	delete_area(area);
}


// Covers each pixel size the test computes, and two layouts of the 2-byte one.
INSTANTIATE_TEST_SUITE_P(
	ColorSpaces, GuardedPaintTest, testing::Values(B_RGB32, B_RGB16, B_RGB15, B_CMAP8));

} // namespace
