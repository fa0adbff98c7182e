#ifndef _MEDIA_EVENT_LOOPER_H
#define _MEDIA_EVENT_LOOPER_H

#include <MediaNode.h>
#include <TimedEventQueue.h>

#ifndef B_BEOS_VERSION
#define B_BEOS_VERSION 0x0500
#endif

// A node with a control thread that serves two timed event queues: the
// event queue in performance time and the real-time queue in real time.
// The thread waits on the control port until the next event is due, then
// hands the event to HandleEvent(): never before its time minus
// EventLatency(), with how late it came. Start(), Stop(), Seek() and
// TimeWarp() queue events that change RunState() when they are handled.
//
// NodeRegistered() starts the thread (call the base when overriding it);
// DeleteHook() ends it.
class BMediaEventLooper : public virtual BMediaNode {
public:
	enum run_state {
		B_IN_DISTRESS = -1,
		B_UNREGISTERED,
		B_STOPPED,
		B_STARTED,
		B_QUITTING,
		B_TERMINATED,
		B_USER_RUN_STATES = 0x4000
	};

protected:
	explicit BMediaEventLooper(uint32 apiVersion = B_BEOS_VERSION);
	// Ends the control thread if it still runs (unless called on it).
	~BMediaEventLooper() override;

	void NodeRegistered() override;
	void Start(bigtime_t performanceTime) override;
	void Stop(bigtime_t performanceTime, bool immediate) override;
	void Seek(bigtime_t mediaTime, bigtime_t performanceTime) override;
	void TimeWarp(bigtime_t atRealTime, bigtime_t performanceTime) override;
	status_t AddTimer(bigtime_t atPerformanceTime, int32 cookie) override;
	void SetRunMode(run_mode mode) override;

	virtual void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent = false)
		= 0;
	// Receives flushed events whose clean-up is B_USER_CLEANUP or above.
	virtual void CleanUpEvent(const media_timed_event* event);
	// The performance time reached in B_OFFLINE run mode.
	virtual bigtime_t OfflineTime();
	virtual void ControlLoop();
	thread_id ControlThread();

	status_t DeleteHook(BMediaNode* node) override;

	BTimedEventQueue* EventQueue();
	BTimedEventQueue* RealTimeQueue();

	int32 Priority() const;
	int32 RunState() const;
	bigtime_t EventLatency() const;
	bigtime_t BufferDuration() const;
	bigtime_t SchedulingLatency() const;

	status_t SetPriority(int32 priority);
	void SetRunState(run_state state);
	void SetEventLatency(bigtime_t latency);
	void SetSchedulingLatency(bigtime_t latency);
	void SetBufferDuration(bigtime_t duration);
	void SetOfflineTime(bigtime_t offTime);

	// Starts the control thread; NodeRegistered() calls it.
	void Run();
	// Ends the control thread and waits for it (not from the thread itself).
	void Quit();

	// What the control loop does with a due event: the run state follows
	// start and stop events, timers expire, then HandleEvent().
	void DispatchEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent = false);

private:
	static int32 _ControlThreadEntry(void* data);
	static void _CleanUpEntry(const media_timed_event* event, void* context);

	BTimedEventQueue fEventQueue;
	BTimedEventQueue fRealTimeQueue;
	std::atomic<thread_id> fThread;
	std::atomic<int32> fRunState;
	std::atomic<int32> fPriority;
	std::atomic<bigtime_t> fEventLatency;
	std::atomic<bigtime_t> fSchedulingLatency;
	std::atomic<bigtime_t> fBufferDuration;
	std::atomic<bigtime_t> fOfflineTime;
	std::atomic<bool> fQuitRequested;
	[[maybe_unused]] uint32 fApiVersion;
};

#endif
