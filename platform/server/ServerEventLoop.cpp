/*
 * Runs one thread that takes work from a queue and hands it to the server's hooks. Other threads
 * add events or set the repaint flag under fQueueLock and notify fQueueChanged; the thread
 * notifies the same condition when it runs dry, which is what WaitForIdle() waits for. Hooks are
 * called with the queue lock released, because they take server locks that come before it in the
 * order.
 */
#include "ServerEventLoop.h"

#include <chrono>

#include <AppDefs.h>
#include <Application.h>
#include <Message.h>

#include "ServerWindow.h"


ServerEventLoop::ServerEventLoop(const DeskbarClock& clock, Hooks hooks)
	: fClock(clock),
	  fHooks(std::move(hooks)),
	  fRepaintPending(false),
	  fBusy(false),
	  fQuitting(false),
	  fWork(0),
	  fThread(-1)
{
}


ServerEventLoop::~ServerEventLoop()
{
	Stop();
}


status_t
ServerEventLoop::Start()
{
	fThread = spawn_thread(&_ThreadEntry, "window server", B_DISPLAY_PRIORITY, this);
	if (fThread < 0)
		return fThread;
	resume_thread(fThread);
	return B_OK;
}


void
ServerEventLoop::Stop()
{
	// Must not be called on the loop's own thread, as it waits for that thread to end. With
	// fThread at -1 a second call, such as the destructor's, does nothing.
	if (fThread >= 0) {
		{
			std::lock_guard<std::mutex> lock(fQueueLock);
			fQuitting = true;
		}
		fQueueChanged.notify_all();
		status_t result;
		wait_for_thread(fThread, &result);
		fThread = -1;
	}
}


int32
ServerEventLoop::_ThreadEntry(void* data)
{
	((ServerEventLoop*)data)->_Run();
	return 0;
}


void
ServerEventLoop::_Run()
{
	// The minute the Deskbar shows, looked at on every turn of the loop:
	// input or repaints that never pause for a minute must not keep the
	// clock from turning.
	int64 shownMinute = -1;
	std::unique_lock<std::mutex> lock(fQueueLock);
	while (!fQuitting) {
		if (!fClock.IsFixed() && fClock.Minute() != shownMinute) {
			shownMinute = fClock.Minute();
			fBusy = true;
			lock.unlock();
			fHooks.clockTick();
			lock.lock();
			continue;
		}
		if (fEvents.empty() && !fRepaintPending) {
			fBusy = false;
			fQueueChanged.notify_all();
			if (!fClock.IsFixed()) {
				fQueueChanged.wait_for(lock, std::chrono::microseconds(fClock.TimeToNextMinute()));
			} else
				fQueueChanged.wait(lock);
			continue;
		}
		// Set before the lock is released: with its last event taken out, the queue would
		// otherwise look idle while the hook still runs.
		fBusy = true;
		// Events go before repaints, so ten queued events that each ask for a repaint can share
		// one.
		if (!fEvents.empty()) {
			display_event event = fEvents.front();
			fEvents.pop_front();
			lock.unlock();
			fHooks.handleEvent(event);
			lock.lock();
			continue;
		}
		// Cleared before the hook runs, so that a request made during the painting leads to
		// another repaint.
		fRepaintPending = false;
		lock.unlock();
		fHooks.repaint();
		lock.lock();
	}
	fBusy = false;
	fQueueChanged.notify_all();
}


void
ServerEventLoop::RequestRepaint()
{
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		fRepaintPending = true;
		fWork++;
	}
	fQueueChanged.notify_all();
}


void
ServerEventLoop::MarkRepaintPending()
{
	std::lock_guard<std::mutex> lock(fQueueLock);
	fRepaintPending = true;
}


void
ServerEventLoop::CountWork()
{
	std::lock_guard<std::mutex> lock(fQueueLock);
	fWork++;
}


void
ServerEventLoop::DisplayEvent(const display_event& event)
{
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		if (fQuitting)
			return;
		fEvents.push_back(event);
		fWork++;
	}
	fQueueChanged.notify_all();
}


void
ServerEventLoop::DisplayQuitRequested()
{
	be_app_messenger.SendMessage(B_QUIT_REQUESTED);
}


status_t
ServerEventLoop::WaitForIdle(bigtime_t timeout)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
	// An empty queue is not enough, since a window's answer may bring new work. A round notes
	// fWork, has the windows answer, and succeeds only if the count is unchanged, say 7 before and
	// after. All rounds share one deadline.
	for (int32 round = 0; round < 100; round++) {
		uint64 work;
		{
			std::unique_lock<std::mutex> lock(fQueueLock);
			bool idle = fQueueChanged.wait_until(
				lock, deadline, [this] { return fEvents.empty() && !fRepaintPending && !fBusy; });
			if (!idle)
				return B_TIMED_OUT;
			work = fWork;
		}
		// What the windows were sent is handled once they answer.
		std::vector<BMessenger> windows = fHooks.windowsToSync();
		for (const BMessenger& messenger : windows) {
			BMessage sync(kSyncMessage);
			BMessage reply;
			bigtime_t left = std::chrono::duration_cast<std::chrono::microseconds>(
				deadline - std::chrono::steady_clock::now())
								 .count();
			if (left <= 0)
				return B_TIMED_OUT;
			messenger.SendMessage(&sync, &reply, B_INFINITE_TIMEOUT, left);
		}
		{
			std::lock_guard<std::mutex> lock(fQueueLock);
			if (work == fWork && fEvents.empty() && !fRepaintPending && !fBusy)
				return B_OK;
		}
	}
	return B_TIMED_OUT;
}
