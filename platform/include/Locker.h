#ifndef _LOCKER_H
#define _LOCKER_H

#include <atomic>

#include <OS.h>

// A recursive lock. Benaphore style (the default) takes an atomic counter
// first and touches the semaphore only when the lock is contended.
class BLocker {
public:
	BLocker();
	explicit BLocker(const char* name);
	explicit BLocker(bool benaphoreStyle);
	BLocker(const char* name, bool benaphoreStyle);
	virtual ~BLocker();

	status_t InitCheck() const;

	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();

	thread_id LockingThread() const;
	// True only for the thread that holds the lock.
	bool IsLocked() const;
	int32 CountLocks() const;
	int32 CountLockRequests() const;
	sem_id Sem() const;

	BLocker(const BLocker&) = delete;
	BLocker& operator=(const BLocker&) = delete;

private:
	void _Init(const char* name, bool benaphoreStyle);
	status_t _AcquireLock(uint32 flags, bigtime_t timeout);

	// Threads that hold or want the lock (benaphore style only).
	std::atomic<int32> fBenaphoreCount;
	sem_id fSemaphore;
	// Read by any thread, written only by the holder.
	std::atomic<thread_id> fLockOwner;
	std::atomic<int32> fRecursiveCount;
	bool fBenaphoreStyle;
};

#endif
