/*
 * Runs a media node's control thread and feeds it timed events. Requests become events: time warps
 * go to a queue kept in real time, the others to one kept in performance time, and an immediate
 * stop skips both. ControlLoop serves port messages first, then takes the earliest due event and
 * passes it to DispatchEvent, which updates the run state before the subclass's HandleEvent sees
 * it. NodeRegistered starts the thread through Run; Quit or the state B_QUITTING ends it.
 */
#include <MediaEventLooper.h>

#include <stdio.h>

#include <Buffer.h>
#include <TimeSource.h>

#include "MediaServer.h"
#include "NodeProtocol.h"


namespace {

// While events wait on a time source that is stopped, or whose mapping may
// be moved by a seek, the loop looks again this often.
const bigtime_t kLongestWait = 50000;

} // namespace


BMediaEventLooper::BMediaEventLooper(uint32 apiVersion)
	: BMediaNode("called by BMediaEventLooper"),
	  fThread(-1),
	  fRunState(B_UNREGISTERED),
	  fPriority(B_URGENT_DISPLAY_PRIORITY),
	  fEventLatency(0),
	  fSchedulingLatency(0),
	  fBufferDuration(0),
	  fOfflineTime(0),
	  fQuitRequested(false),
	  fApiVersion(apiVersion)
{
	fEventQueue.SetCleanupHook(&_CleanUpEntry, this);
	fRealTimeQueue.SetCleanupHook(&_CleanUpEntry, this);
}


BMediaEventLooper::~BMediaEventLooper()
{
	// The control thread works on both queues, so it has to end before they are torn down.
	Quit();
	// The queues' destructors recycle buffers still queued; user clean-up
	// can no longer reach the subclass, which is gone.
	fEventQueue.SetCleanupHook(nullptr, nullptr);
	fRealTimeQueue.SetCleanupHook(nullptr, nullptr);
}


void
BMediaEventLooper::NodeRegistered()
{
	Run();
}


void
BMediaEventLooper::Start(bigtime_t performanceTime)
{
	fEventQueue.AddEvent(media_timed_event(performanceTime, BTimedEventQueue::B_START));
}


void
BMediaEventLooper::Stop(bigtime_t performanceTime, bool immediate)
{
	media_timed_event event(performanceTime, BTimedEventQueue::B_STOP);
	if (immediate) {
		// Called on the control thread: the stop happens now.
		event.event_time = TimeSource()->Now();
		// An immediate stop goes past the queue with a lateness of 0, so it is handled before this
		// returns. Events already queued are left in place by this path.
		DispatchEvent(&event, 0, false);
		return;
	}
	fEventQueue.AddEvent(event);
}


void
BMediaEventLooper::Seek(bigtime_t mediaTime, bigtime_t performanceTime)
{
	// The performance time decides when the event is due; the media time to jump to only travels
	// along in bigdata.
	media_timed_event event(performanceTime, BTimedEventQueue::B_SEEK);
	event.bigdata = mediaTime;
	fEventQueue.AddEvent(event);
}


void
BMediaEventLooper::TimeWarp(bigtime_t atRealTime, bigtime_t performanceTime)
{
	// Queued by real time, because a warp changes the very mapping by which performance times are
	// turned into real times.
	media_timed_event event(atRealTime, BTimedEventQueue::B_WARP);
	event.bigdata = performanceTime;
	fRealTimeQueue.AddEvent(event);
}


status_t
BMediaEventLooper::AddTimer(bigtime_t atPerformanceTime, int32 cookie)
{
	media_timed_event event(atPerformanceTime, BTimedEventQueue::B_TIMER);
	// The cookie comes back through TimerExpired once DispatchEvent has handled the timer.
	event.data = cookie;
	return fEventQueue.AddEvent(event);
}


void
BMediaEventLooper::SetRunMode(run_mode mode)
{
	BMediaNode::SetRunMode(mode);
}


void
BMediaEventLooper::CleanUpEvent(const media_timed_event*)
{
}


bigtime_t
BMediaEventLooper::OfflineTime()
{
	return fOfflineTime;
}


void
BMediaEventLooper::ControlLoop()
{
	while (!fQuitRequested && !IsDeleting() && RunState() != B_QUITTING) {
		bigtime_t now = system_time();
		bigtime_t latency = fEventLatency;
		// With nothing queued this stays infinite, so the thread sleeps until a message arrives.
		bigtime_t due = B_INFINITE_TIMEOUT;
		bool realTime = false;
		bool pending = false;

		if (fEventQueue.HasEvents()) {
			pending = true;
			bigtime_t eventTime = fEventQueue.FirstEventTime();
			// Offline, the clock plays no part: an event is due as soon as OfflineTime() has
			// reached it.
			if (RunMode() == B_OFFLINE)
				due = eventTime <= OfflineTime() ? now : B_INFINITE_TIMEOUT;
			else
				due = TimeSource()->RealTimeFor(eventTime, latency);
		}
		if (fRealTimeQueue.HasEvents()) {
			pending = true;
			bigtime_t realDue = fRealTimeQueue.FirstEventTime() - latency;
			// The earlier due time wins, and a tie goes to the performance time queue. With a
			// latency of 5000, a real time event at 1000000 is due at 995000.
			if (realDue < due) {
				due = realDue;
				realTime = true;
			}
		}

		// Messages come first; an event is handled when nothing waits in
		// the port and its time has come.
		bigtime_t waitUntil = due;
		if (pending && waitUntil > now + kLongestWait)
			waitUntil = now + kLongestWait;
		// A time of 0 lies in the past, so the wait only picks up a message that is already in the
		// port.
		if (due <= now)
			waitUntil = 0;
		status_t status = WaitForMessage(waitUntil);
		if (status == B_OK)
			continue;
		if (status != B_TIMED_OUT && status != B_WOULD_BLOCK) {
			// The port is gone: nothing more will come.
			break;
		}

		// The wait may have been cut short at kLongestWait, so the clock is read again, and an
		// event not yet due sends the loop round to work out its time afresh.
		now = system_time();
		if (!pending || due > now)
			continue;
		media_timed_event event;
		BTimedEventQueue& queue = realTime ? fRealTimeQueue : fEventQueue;
		if (queue.RemoveFirstEvent(&event) != B_OK)
			continue;
		// The first event may have changed since `due` was computed.
		bigtime_t eventDue = realTime ? event.event_time - latency
									  : TimeSource()->RealTimeFor(event.event_time, latency);
		if (RunMode() != B_OFFLINE && eventDue > now) {
			queue.AddEvent(event);
			continue;
		}
		// An event due at 995000 and handled at 996500 is passed on as 1500 late; offline events
		// count as on time.
		DispatchEvent(&event, RunMode() == B_OFFLINE ? 0 : now - eventDue, realTime);
	}
}


thread_id
BMediaEventLooper::ControlThread()
{
	return fThread;
}


status_t
BMediaEventLooper::DeleteHook(BMediaNode* node)
{
	// ControlLoop tests for B_QUITTING before each round, so this state makes it leave.
	SetRunState(B_QUITTING);
	return BMediaNode::DeleteHook(node);
}


BTimedEventQueue*
BMediaEventLooper::EventQueue()
{
	return &fEventQueue;
}


BTimedEventQueue*
BMediaEventLooper::RealTimeQueue()
{
	return &fRealTimeQueue;
}


int32
BMediaEventLooper::Priority() const
{
	return fPriority;
}


int32
BMediaEventLooper::RunState() const
{
	return fRunState;
}


bigtime_t
BMediaEventLooper::EventLatency() const
{
	return fEventLatency;
}


bigtime_t
BMediaEventLooper::BufferDuration() const
{
	return fBufferDuration;
}


bigtime_t
BMediaEventLooper::SchedulingLatency() const
{
	return fSchedulingLatency;
}


status_t
BMediaEventLooper::SetPriority(int32 priority)
{
	if (priority < B_LOWEST_ACTIVE_PRIORITY)
		priority = B_LOWEST_ACTIVE_PRIORITY;
	if (priority > B_REAL_TIME_PRIORITY)
		priority = B_REAL_TIME_PRIORITY;
	// The clamped value is kept for a later Run, and is also applied at once if the thread already
	// exists.
	fPriority = priority;
	thread_id thread = fThread;
	if (thread >= 0)
		set_thread_priority(thread, priority);
	return B_OK;
}


void
BMediaEventLooper::SetRunState(run_state state)
{
	fRunState = state;
}


void
BMediaEventLooper::SetEventLatency(bigtime_t latency)
{
	fEventLatency = latency < 0 ? 0 : latency;
}


void
BMediaEventLooper::SetSchedulingLatency(bigtime_t latency)
{
	fSchedulingLatency = latency < 0 ? 0 : latency;
}


void
BMediaEventLooper::SetBufferDuration(bigtime_t duration)
{
	fBufferDuration = duration < 0 ? 0 : duration;
}


void
BMediaEventLooper::SetOfflineTime(bigtime_t offTime)
{
	fOfflineTime = offTime;
}


void
BMediaEventLooper::Run()
{
	if (fThread >= 0)
		return;
	if (RunState() == B_UNREGISTERED)
		SetRunState(B_STOPPED);
	char name[B_OS_NAME_LENGTH];
	snprintf(name, sizeof(name), "%s control", Name());
	thread_id thread = spawn_thread(&_ControlThreadEntry, name, fPriority, this);
	if (thread < 0) {
		SetRunState(B_IN_DISTRESS);
		return;
	}
	// spawn_thread leaves the new thread suspended, so its ID is stored before any of its code can
	// run.
	fThread = thread;
	SetControlThread(thread);
	resume_thread(thread);
}


void
BMediaEventLooper::Quit()
{
	thread_id thread = fThread;
	// A thread cannot wait for its own end, so a call from the control thread returns without
	// doing anything.
	if (thread < 0 || thread == find_thread(nullptr))
		return;
	fQuitRequested = true;
	BPrivate::ReplyOnly message = {};
	// Wakes the loop; it sees the request when the message is handled.
	write_port_etc(ControlPort(), BPrivate::kNodeQuit, &message, sizeof(message),
		B_RELATIVE_TIMEOUT, BPrivate::MediaServer::ReplyTimeout());
	status_t result;
	wait_for_thread(thread, &result);
	fThread = -1;
	SetControlThread(-1);
	SetRunState(B_TERMINATED);
}


void
BMediaEventLooper::DispatchEvent(
	const media_timed_event* event, bigtime_t lateness, bool realTimeEvent)
{
	if (event == nullptr)
		return;
	// A start changes the state only from B_STOPPED or B_IN_DISTRESS, so it cannot pull a node
	// back out of B_QUITTING. HandleEvent is called in either case.
	switch (event->type) {
		case BTimedEventQueue::B_START:
			if (RunState() == B_STOPPED || RunState() == B_IN_DISTRESS)
				SetRunState(B_STARTED);
			break;
		case BTimedEventQueue::B_STOP:
			SetRunState(B_STOPPED);
			break;
		default:
			break;
	}
	HandleEvent(event, lateness, realTimeEvent);
	if (event->type == BTimedEventQueue::B_TIMER)
		TimerExpired(event->event_time, event->data, B_OK);
}


int32
BMediaEventLooper::_ControlThreadEntry(void* data)
{
	BMediaEventLooper* looper = static_cast<BMediaEventLooper*>(data);
	looper->ControlLoop();
	if (looper->DeletesItselfOnExit()) {
		// Cleared first, so that Quit, called by the destructor on this same thread, finds no
		// thread to wait for.
		looper->fThread = -1;
		looper->SetControlThread(-1);
		delete static_cast<BMediaNode*>(looper);
	}
	return 0;
}


void
BMediaEventLooper::_CleanUpEntry(const media_timed_event* event, void* context)
{
	static_cast<BMediaEventLooper*>(context)->CleanUpEvent(event);
}
