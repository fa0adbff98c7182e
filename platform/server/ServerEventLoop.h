#ifndef SERVER_EVENT_LOOP_H
#define SERVER_EVENT_LOOP_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include <Messenger.h>
#include <OS.h>

#include "DeskbarClock.h"
#include "DisplayClient.h"

// The window server's thread: input events handled in the order they
// came, repaints when asked for, the Deskbar's clock when the minute turns,
// and a way for tests to wait until all of that and the windows' answers
// are done. Owns the queue and its lock, which is taken after every other
// lock of the server.
class ServerEventLoop {
public:
	// What the server does on the loop's thread.
	struct Hooks {
		std::function<void(const display_event&)> handleEvent;
		// Takes the screen's lock itself.
		std::function<void()> repaint;
		// When the minute turns and the clock's text is not fixed.
		std::function<void()> clockTick;
		// The windows WaitForIdle waits to answer.
		std::function<std::vector<BMessenger>()> windowsToSync;
	};

	ServerEventLoop(const DeskbarClock& clock, Hooks hooks);
	~ServerEventLoop();

	status_t Start();
	// Waits for the thread; events still queued are dropped.
	void Stop();

	void DisplayEvent(const display_event& event);
	void DisplayQuitRequested();
	// Wakes the thread to repaint.
	void RequestRepaint();
	// A repaint without a wake-up, for the loop's own thread or before it
	// runs.
	void MarkRepaintPending();
	// A message was sent to a window: WaitForIdle waits for its answer.
	void CountWork();

	status_t WaitForIdle(bigtime_t timeout);

	ServerEventLoop(const ServerEventLoop&) = delete;
	ServerEventLoop& operator=(const ServerEventLoop&) = delete;

private:
	static int32 _ThreadEntry(void* data);
	void _Run();

	const DeskbarClock& fClock;
	Hooks fHooks;
	std::mutex fQueueLock;
	std::condition_variable fQueueChanged;
	std::deque<display_event> fEvents;
	bool fRepaintPending;
	bool fBusy;
	bool fQuitting;
	uint64 fWork;
	thread_id fThread;
};

#endif
