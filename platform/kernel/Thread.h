#ifndef VIX2_KERNEL_THREAD_H
#define VIX2_KERNEL_THREAD_H

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <OS.h>

namespace BPrivate {

// What a blocked thread waits for, kept so that get_thread_info() and the
// thread dump can tell.
enum wait_kind {
	kWaitNone = 0,
	kWaitSemaphore,
	kWaitPortRead,
	kWaitPortWrite,
	kWaitThread,
	kWaitSleep,
	kWaitSuspended,
	kWaitData
};

// The kernel's record of one thread: one the platform spawned, or one it
// did not (the main thread, a test's thread) that called into the kit.
class Thread : public std::enable_shared_from_this<Thread> {
public:
	Thread(thread_id id, const char* name, int32 priority, thread_func function, void* data);

	// The calling thread's record, made on first use for foreign threads.
	static Thread* Current();

	static thread_id Spawn(thread_func function, const char* name, int32 priority, void* data);
	// The signals other processes send to ask something of this one
	// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2): spawned threads
	// start with them blocked, and only the signal thread takes them.
	static void RequestSignals(sigset_t* signals);
	static std::shared_ptr<Thread> Find(thread_id id);
	static thread_id FindByName(const char* name);
	static status_t WaitFor(thread_id id, status_t* _returnValue);
	static void DumpAll();

	thread_id Id() const { return fId; }

	status_t Resume();
	status_t Suspend();
	void Rename(const char* name);
	int32 SetPriority(int32 priority);
	void GetInfo(thread_info* info);
	[[noreturn]] void Exit(status_t status);
	// kill_thread(): the caller ends at once; another thread that has not
	// started never runs; one that waits in a call of the kit is woken and
	// ends there; one that runs ends at its next call of the kit that may
	// block. B_NOT_ALLOWED for a thread the kit did not spawn.
	status_t Kill();
	bool KillRequested() const { return fKillRequested.load(); }
	// Ends the calling thread, which is this one, when it was killed.
	void ExitIfKilled()
	{
		if (fKillRequested.load())
			Exit(B_INTERRUPTED);
	}

	// Blocks while a suspend_thread() from another thread is pending, and
	// ends the thread when it was killed; called by the blocking calls
	// before they block.
	void CheckSuspend()
	{
		if (fSuspendRequested.load(std::memory_order_relaxed)
			|| fKillRequested.load(std::memory_order_relaxed))
			_Checkpoint();
	}

	// The one-message mailbox of send_data() and receive_data(): a sender
	// waits while it is full, a receiver (only ever the thread itself) while
	// it is empty.
	status_t SendData(int32 code, const void* buffer, size_t size);
	int32 ReceiveData(thread_id* sender, void* buffer, size_t size);
	bool HasData();

	// The wait bookkeeping of the blocking calls. A wait on a condition of
	// another object names it and its lock, so that kill_thread() can wake
	// it; the wait's predicate then holds once KillRequested() does.
	void BeginWait(wait_kind kind, int32 objectId, const char* objectName,
		std::mutex* lock = nullptr, std::condition_variable* condition = nullptr);
	void EndWait();
	// Waits on this thread's own condition until time (system_time()) or a
	// kill; for snooze().
	void SleepUntil(bigtime_t time);

private:
	friend class ThreadHolder;

	enum phase { kCreated, kRunning, kFinished };

	static void* _Entry(void* data);
	static std::shared_ptr<Thread> _Register(
		const char* name, int32 priority, thread_func function, void* data);
	void _Retire();
	void _Checkpoint();
	void _SuspendSelf();
	void _WakeFromWait();
	static void _SetSystemName(const char* name);
	void _RecordStack();
	void _Print();

	const thread_id fId;
	thread_func fFunction;
	void* fData;

	std::mutex fLock;
	std::condition_variable fChanged;
	char fName[B_OS_NAME_LENGTH];
	int32 fPriority;
	phase fPhase;
	bool fSuspended = false;
	std::atomic<bool> fSuspendRequested = false;
	std::atomic<bool> fKillRequested = false;
	status_t fExitStatus = B_OK;
	void* fStackBase = nullptr;
	void* fStackEnd = nullptr;

	// The mailbox.
	bool fHasData = false;
	thread_id fDataSender = -1;
	int32 fDataCode = 0;
	std::vector<uint8> fMail;

	wait_kind fWaitKind = kWaitNone;
	int32 fWaitObject = -1;
	char fWaitName[B_OS_NAME_LENGTH] = {};
	bigtime_t fWaitSince = 0;
	std::mutex* fWaitLock = nullptr;
	std::condition_variable* fWaitCondition = nullptr;
};


// Marks the calling thread as waiting for as long as it lives.
class ThreadWait {
public:
	ThreadWait(wait_kind kind, int32 objectId, const char* objectName, std::mutex* lock = nullptr,
		std::condition_variable* condition = nullptr)
		: fThread(Thread::Current())
	{
		fThread->BeginWait(kind, objectId, objectName, lock, condition);
	}

	~ThreadWait() { fThread->EndWait(); }

	ThreadWait(const ThreadWait&) = delete;
	ThreadWait& operator=(const ThreadWait&) = delete;

private:
	Thread* fThread;
};


// Copies a kernel object's name, cut to B_OS_NAME_LENGTH - 1 bytes.
void CopyObjectName(char* to, const char* name, const char* fallback);

}

#endif
