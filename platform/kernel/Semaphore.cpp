/*
 * Lets threads take and give back counts of semaphores found by id in a process-wide table. An
 * acquire that cannot be met at once queues a record on the thread's own stack and sleeps on the
 * condition inside it. A release adds to the available count and hands it out from the head of the
 * queue, taking each served record off. A waiter that leaves without its counts takes its own
 * record off instead, so no record outlives its stack frame.
 */
#include "Semaphore.h"

#include <string.h>
#include <unistd.h>

#include "Deadline.h"
#include "KernelCensus.h"
#include "ObjectTable.h"
#include "Thread.h"

namespace BPrivate {

namespace {

ObjectTable<Semaphore>&
Semaphores()
{
	static ObjectTable<Semaphore>* sTable = new ObjectTable<Semaphore>;
	return *sTable;
}

}


Semaphore::Semaphore(sem_id id, int32 count, const char* name)
	: fId(id),
	  fAvailable(count)
{
	CopyObjectName(fName, name, "unnamed semaphore");
}


status_t
Semaphore::Acquire(int32 count, const Deadline& deadline)
{
	Thread* self = Thread::Current();
	self->CheckSuspend();

	std::unique_lock lock(fLock);
	if (fDeleted)
		return B_BAD_SEM_ID;
	// A newcomer must queue behind earlier waiters even if its count is there: with 2 available
	// and the head wanting 3, a request for 1 waits, or gets B_WOULD_BLOCK when polling.
	if (fWaiters.empty() && fAvailable >= count) {
		fAvailable -= count;
		fLatestHolder = self->Id();
		return B_OK;
	}
	if (deadline.IsPoll())
		return B_WOULD_BLOCK;

	Waiter waiter;
	waiter.count = count;
	// The list position stays valid while other waiters come and go, but not after _Grant() has
	// popped this one.
	auto position = fWaiters.insert(fWaiters.end(), &waiter);
	fWanted += count;

	self->BeginWait(kWaitSemaphore, fId, fName, &fLock, &waiter.condition);
	bool done = deadline.Wait(waiter.condition, lock,
		[&] { return waiter.granted || fDeleted || self->KillRequested(); });
	// Must run before the waiter goes out of scope, or a kill could notify a condition that no
	// longer exists.
	self->EndWait();

	// Tested before anything else: a granted waiter is already off the list, so erasing it again
	// would be invalid, and its counts are already taken from the available ones.
	if (waiter.granted) {
		// Granted counts are ours even when the semaphore went right after.
		fLatestHolder = self->Id();
		return B_OK;
	}
	fWaiters.erase(position);
	fWanted -= count;
	// A killed thread does not come back, so it serves those behind it and drops the lock before
	// it exits.
	if (self->KillRequested()) {
		_Grant();
		lock.unlock();
		self->ExitIfKilled();
	}
	// With a grant and a kill ruled out, only deletion can have ended the wait early.
	if (done)
		return B_BAD_SEM_ID;

	// Leaving the head of the queue may let those behind go.
	_Grant();
	return B_TIMED_OUT;
}


void
Semaphore::Release(int32 count)
{
	std::lock_guard lock(fLock);
	if (fDeleted)
		return;
	// Stops at the maximum without computing a sum that overflows: with 2147483640 available,
	// releasing 10 exceeds the 7 left and gives B_INT32_MAX.
	fAvailable = count > B_INT32_MAX - fAvailable ? B_INT32_MAX : fAvailable + count;
	_Grant();
}


void
Semaphore::Delete()
{
	std::lock_guard lock(fLock);
	fDeleted = true;
	// The waiters take themselves off the list. The lock stays held, since each condition lives on
	// its waiter's stack.
	for (Waiter* waiter : fWaiters)
		waiter->condition.notify_one();
}


int32
Semaphore::Count()
{
	std::lock_guard lock(fLock);
	// With 2 available and one waiter wanting 5 this gives -3. fWanted has 64 bits, as many large
	// requests can add up to more than an int32 holds.
	int64 count = fAvailable - fWanted;
	return count < B_INT32_MIN ? B_INT32_MIN : (int32)count;
}


void
Semaphore::GetInfo(sem_info* info)
{
	std::lock_guard lock(fLock);
	memset(info, 0, sizeof(*info));
	info->sem = fId;
	info->team = getpid();
	memcpy(info->name, fName, sizeof(info->name));
	int64 count = fAvailable - fWanted;
	info->count = count < B_INT32_MIN ? B_INT32_MIN : (int32)count;
	// Stays at the last thread that acquired, even after a release; -1 if none has yet.
	info->latest_holder = fLatestHolder;
}


// Needs the lock held. Stops at the first waiter that does not fit: with 4 available and requests
// for 3, 2 and 1, only the first is served and 1 stays available.
void
Semaphore::_Grant()
{
	// Waiters sleep on their own condition on their own stack: they are
	// woken with the lock held, so that none can leave and take its
	// condition with it before the notification.
	while (!fWaiters.empty() && fWaiters.front()->count <= fAvailable) {
		Waiter* waiter = fWaiters.front();
		fWaiters.pop_front();
		fAvailable -= waiter->count;
		fWanted -= waiter->count;
		waiter->granted = true;
		waiter->condition.notify_one();
	}
}

}

using BPrivate::Deadline;
using BPrivate::Semaphore;
using BPrivate::Semaphores;


sem_id
create_sem(int32 count, const char* name)
{
	if (count < 0)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> semaphore
		= Semaphores().Add([&](sem_id id) { return std::make_shared<Semaphore>(id, count, name); });
	return semaphore != nullptr ? semaphore->Id() : B_NO_MORE_SEMS;
}


status_t
delete_sem(sem_id id)
{
	std::shared_ptr<Semaphore> semaphore = Semaphores().Remove(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	semaphore->Delete();
	return B_OK;
}


status_t
acquire_sem(sem_id id)
{
	return acquire_sem_etc(id, 1, 0, 0);
}


status_t
acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
	std::shared_ptr<Semaphore> semaphore = Semaphores().Get(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	// A negative count would raise the available count instead of lowering it.
	if (count <= 0)
		return B_BAD_VALUE;
	return semaphore->Acquire(count, Deadline(flags, timeout));
}


status_t
release_sem(sem_id id)
{
	return release_sem_etc(id, 1, 0);
}


status_t
release_sem_etc(sem_id id, int32 count, uint32 flags)
{
	(void)flags;
	std::shared_ptr<Semaphore> semaphore = Semaphores().Get(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	if (count <= 0)
		return B_BAD_VALUE;
	semaphore->Release(count);
	return B_OK;
}


status_t
get_sem_count(sem_id id, int32* threadCount)
{
	if (threadCount == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> semaphore = Semaphores().Get(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	*threadCount = semaphore->Count();
	return B_OK;
}


status_t
get_sem_info(sem_id id, sem_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> semaphore = Semaphores().Get(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	semaphore->GetInfo(info);
	return B_OK;
}


int32
BPrivate::count_live_semaphores()
{
	return Semaphores().Count();
}
