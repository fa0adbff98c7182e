#include <Locker.h>


BLocker::BLocker()
{
	_Init(nullptr, true);
}


BLocker::BLocker(const char* name)
{
	_Init(name, true);
}


BLocker::BLocker(bool benaphoreStyle)
{
	_Init(nullptr, benaphoreStyle);
}


BLocker::BLocker(const char* name, bool benaphoreStyle)
{
	_Init(name, benaphoreStyle);
}


BLocker::~BLocker()
{
	// Threads still waiting wake up without the lock.
	delete_sem(fSemaphore);
}


status_t
BLocker::InitCheck() const
{
	return fSemaphore >= 0 ? B_OK : fSemaphore;
}


bool
BLocker::Lock()
{
	return _AcquireLock(0, B_INFINITE_TIMEOUT) == B_OK;
}


status_t
BLocker::LockWithTimeout(bigtime_t timeout)
{
	return _AcquireLock(B_RELATIVE_TIMEOUT, timeout);
}


void
BLocker::Unlock()
{
	// Only the holder may unlock; anyone else's call is ignored rather than
	// letting the lock go under its holder.
	if (fLockOwner.load(std::memory_order_relaxed) != find_thread(nullptr))
		return;
	int32 count = fRecursiveCount.load(std::memory_order_relaxed) - 1;
	fRecursiveCount.store(count, std::memory_order_relaxed);
	if (count > 0)
		return;

	fLockOwner.store(-1, std::memory_order_relaxed);
	if (!fBenaphoreStyle)
		release_sem(fSemaphore);
	else if (fBenaphoreCount.fetch_sub(1, std::memory_order_acq_rel) > 1)
		release_sem_etc(fSemaphore, 1, B_DO_NOT_RESCHEDULE);
}


thread_id
BLocker::LockingThread() const
{
	return fLockOwner.load(std::memory_order_relaxed);
}


bool
BLocker::IsLocked() const
{
	return fLockOwner.load(std::memory_order_relaxed) == find_thread(nullptr);
}


int32
BLocker::CountLocks() const
{
	return fRecursiveCount.load(std::memory_order_relaxed);
}


int32
BLocker::CountLockRequests() const
{
	if (fBenaphoreStyle)
		return fBenaphoreCount.load(std::memory_order_relaxed);
	// The semaphore starts at one; every holder and waiter takes one off.
	int32 count;
	if (get_sem_count(fSemaphore, &count) != B_OK)
		return 0;
	return 1 - count;
}


sem_id
BLocker::Sem() const
{
	return fSemaphore;
}


void
BLocker::_Init(const char* name, bool benaphoreStyle)
{
	fBenaphoreCount.store(0, std::memory_order_relaxed);
	fLockOwner.store(-1, std::memory_order_relaxed);
	fRecursiveCount.store(0, std::memory_order_relaxed);
	fBenaphoreStyle = benaphoreStyle;
	fSemaphore = create_sem(benaphoreStyle ? 0 : 1, name != nullptr ? name : "some BLocker");
}


status_t
BLocker::_AcquireLock(uint32 flags, bigtime_t timeout)
{
	thread_id self = find_thread(nullptr);
	if (fLockOwner.load(std::memory_order_relaxed) == self) {
		fRecursiveCount.store(
			fRecursiveCount.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
		return B_OK;
	}

	if (!fBenaphoreStyle) {
		status_t status = acquire_sem_etc(fSemaphore, 1, flags, timeout);
		if (status != B_OK)
			return status;
	} else if (fBenaphoreCount.fetch_add(1, std::memory_order_acq_rel) > 0) {
		status_t status = acquire_sem_etc(fSemaphore, 1, flags, timeout);
		if (status == B_BAD_SEM_ID)
			return status;
		if (status != B_OK) {
			// Withdraw the request, unless everyone else has gone: then the
			// last holder has released the semaphore for us, and taking it
			// keeps the count and the semaphore in step.
			int32 count = fBenaphoreCount.load(std::memory_order_acquire);
			while (true) {
				if (count == 1) {
					status = acquire_sem(fSemaphore);
					if (status != B_OK)
						return status;
					break;
				}
				if (fBenaphoreCount.compare_exchange_weak(
						count, count - 1, std::memory_order_acq_rel)) {
					return status;
				}
			}
		}
	}

	fLockOwner.store(self, std::memory_order_relaxed);
	fRecursiveCount.store(1, std::memory_order_relaxed);
	return B_OK;
}
