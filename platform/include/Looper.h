#ifndef _LOOPER_H
#define _LOOPER_H

#include <memory>
#include <vector>

#include <Handler.h>
#include <OS.h>

class BMessage;

namespace BPrivate {
class LooperState;
}

#define B_LOOPER_PORT_DEFAULT_CAPACITY 200

// A thread with a message queue: Run() starts the thread, which takes the
// messages in the order they were posted and dispatches each with the
// looper locked.
//
// A new looper is locked by the thread that constructs it; Run() releases
// that lock. Quit() ends the loop and deletes the looper: called in the
// looper's own thread it takes effect once the current message has been
// handled (Quit() returns); called from another thread, which must hold the
// lock, it gives the lock up and waits until the looper is gone. Lock()
// may be called on a looper that is gone: it returns false without touching
// the looper's memory.
//
// Subclasses may override DispatchMessage() to handle messages before the
// handlers see them, and LoopStarted(), which runs in the looper's thread
// with the looper locked before the first message is dispatched.
class BLooper : public BHandler {
public:
	explicit BLooper(const char* name = nullptr, int32 priority = B_NORMAL_PRIORITY,
		int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
	~BLooper() override;

	// A copy is posted; a target handler must belong to this looper
	// (B_MISMATCHED_VALUES), a null target means the preferred handler.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = nullptr);
	status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = nullptr);

	// B_QUIT_REQUESTED addressed to the looper itself asks QuitRequested()
	// and quits when it agrees; everything else goes to the handler's
	// MessageReceived().
	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	void MessageReceived(BMessage* message) override;

	// The message being dispatched, owned by the looper unless detached.
	BMessage* CurrentMessage() const;
	BMessage* DetachCurrentMessage();
	bool IsMessageWaiting() const;

	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	BHandler* PreferredHandler() const;
	void SetPreferredHandler(BHandler* handler);

	virtual thread_id Run();
	virtual void Quit();
	virtual bool QuitRequested();

	bool Lock();
	void Unlock();
	bool IsLocked() const;
	status_t LockWithTimeout(bigtime_t timeout);
	thread_id LockingThread() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;
	sem_id Sem() const;

	thread_id Thread() const;
	team_id Team() const;
	static BLooper* LooperForThread(thread_id thread);

protected:
	virtual void LoopStarted();

private:
	friend class BApplication;
	friend class BAutolock;
	friend class BHandler;
	friend class BMessenger;

	static int32 _ThreadEntry(void* data);
	static status_t _LockLooper(const BLooper* looper, bigtime_t timeout);
	// Runs the loop; returns, with the looper locked, once it has to quit.
	void _Loop();
	void _DispatchOne(BMessage* message);
	BHandler* _ResolveSpecifier(BHandler* target, BMessage* message);
	BHandler* _TargetFor(const BMessage* message);
	status_t _Post(const BMessage* message, BHandler* handler, BHandler* replyTo);
	port_id _Port() const;

	std::shared_ptr<BPrivate::LooperState> fState;
	std::vector<BHandler*> fHandlers;
	BHandler* fPreferred;
	BMessage* fCurrentMessage;
	thread_id fThread;
	int32 fPriority;
	bool fRunning;
	bool fTerminating;
};

#endif
