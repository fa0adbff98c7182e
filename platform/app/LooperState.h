#ifndef VIX2_APP_LOOPER_STATE_H
#define VIX2_APP_LOOPER_STATE_H

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <Locker.h>
#include <OS.h>

class BLooper;
class BMessage;

namespace BPrivate {

// What of a looper must outlive it: its lock, its message queue and its
// port id. The process-wide table and every thread that is locking or
// posting share ownership, so that a Lock() or a send racing the looper's
// deletion touches only this object and learns that the looper is gone.
class LooperState {
public:
	LooperState(BLooper* looper, const char* name);
	~LooperState();

	BLooper* Looper() const { return fLooper; }
	port_id Port() const { return fPort; }
	thread_id Thread() const { return fThread.load(std::memory_order_acquire); }
	void SetThread(thread_id thread) { fThread.store(thread, std::memory_order_release); }

	// Locks the looper unless it is gone (B_BAD_VALUE) or the timeout
	// passes (B_TIMED_OUT).
	status_t Lock(bigtime_t timeout = B_INFINITE_TIMEOUT);
	void Unlock() { fLock.Unlock(); }
	// Gives up every lock the calling thread holds.
	void UnlockFully();
	BLocker& Locker() { return fLock; }

	// Called with the lock held, once the looper is being destroyed.
	void MarkDead() { fDead.store(true, std::memory_order_release); }
	bool IsDead() const { return fDead.load(std::memory_order_acquire); }

	// Takes ownership of message on success; B_BAD_PORT_ID once closed.
	status_t Post(BMessage* message);
	// Puts a message ahead of everything queued.
	status_t PostFirst(BMessage* message);
	// Waits for messages and takes all that are queued, oldest first,
	// linked through BMessage::fQueueNext.
	BMessage* TakeAll();
	bool HasMessages();
	bool IsOpen();
	// Refuses further messages and hands back those still queued.
	BMessage* Close();

	static void DeleteList(BMessage* list);

	LooperState(const LooperState&) = delete;
	LooperState& operator=(const LooperState&) = delete;

private:
	BLocker fLock;
	std::atomic<bool> fDead;
	BLooper* fLooper;
	port_id fPort;
	std::atomic<thread_id> fThread;

	std::mutex fQueueLock;
	std::condition_variable fQueueChanged;
	BMessage* fHead;
	BMessage* fTail;
	bool fOpen;
	bool fReaderWaiting;
};

}

#endif
