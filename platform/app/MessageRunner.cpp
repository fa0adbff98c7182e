/*
 * Sends copies of one message to a target at an interval, from a thread of its own, until the
 * count runs out or the runner is destroyed. The constructors go through _Init, which fills the
 * shared Private state before it starts _Run on the thread. The setters change that state under
 * the lock and then release the wake semaphore, which cuts the thread's current wait short.
 */
#include <MessageRunner.h>

#include <mutex>

#include <Application.h>
#include <Message.h>


struct BMessageRunner::Private {
	// The target, reply target and message are set before the thread starts and not changed
	// afterwards, so the thread reads them without the lock.
	BMessenger target;
	BMessenger replyTo;
	BMessage message;
	sem_id wake = -1;
	thread_id thread = -1;

	// Guarded by lock.
	mutable std::mutex lock;
	bigtime_t interval = 0;
	int32 count = 0;
	// Bumped by every change, so that the thread starts its interval anew.
	uint32 generation = 0;
};


BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count)
	: fPrivate(new Private),
	  fInitStatus(B_NO_INIT)
{
	_Init(target, message, interval, count, be_app_messenger);
}


BMessageRunner::BMessageRunner(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
	: fPrivate(new Private),
	  fInitStatus(B_NO_INIT)
{
	_Init(target, message, interval, count, replyTo);
}


BMessageRunner::~BMessageRunner()
{
	if (fPrivate->thread >= 0) {
		// Deleting the semaphore wakes the thread, which then ends.
		delete_sem(fPrivate->wake);
		status_t result;
		// The thread works on fPrivate, so it must have ended before the delete below; this also
		// waits out a send in progress.
		wait_for_thread(fPrivate->thread, &result);
	} else if (fPrivate->wake >= 0)
		delete_sem(fPrivate->wake);
	delete fPrivate;
}


status_t
BMessageRunner::InitCheck() const
{
	return fInitStatus;
}


status_t
BMessageRunner::SetInterval(bigtime_t interval)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (interval <= 0)
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> lock(fPrivate->lock);
		fPrivate->interval = interval;
		fPrivate->generation++;
	}
	// Released after the lock is dropped, so the woken thread does not run straight into it.
	release_sem(fPrivate->wake);
	return B_OK;
}


status_t
BMessageRunner::SetCount(int32 count)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (count == 0)
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> lock(fPrivate->lock);
		fPrivate->count = count;
		fPrivate->generation++;
	}
	release_sem(fPrivate->wake);
	return B_OK;
}


status_t
BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	std::lock_guard<std::mutex> lock(fPrivate->lock);
	if (interval != nullptr)
		*interval = fPrivate->interval;
	if (count != nullptr)
		*count = fPrivate->count;
	return B_OK;
}


void
BMessageRunner::_Init(
	BMessenger target, const BMessage* message, bigtime_t interval, int32 count, BMessenger replyTo)
{
	if (message == nullptr || interval <= 0 || count == 0) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	fPrivate->target = target;
	fPrivate->replyTo = replyTo;
	fPrivate->message = *message;
	fPrivate->interval = interval;
	fPrivate->count = count;

	fPrivate->wake = create_sem(0, "message runner");
	if (fPrivate->wake < 0) {
		fInitStatus = B_NO_MORE_SEMS;
		return;
	}
	fPrivate->thread = spawn_thread(_Run, "message runner", B_NORMAL_PRIORITY, fPrivate);
	if (fPrivate->thread < 0 || resume_thread(fPrivate->thread) != B_OK) {
		fPrivate->thread = -1;
		fInitStatus = B_NO_MORE_THREADS;
		return;
	}
	fInitStatus = B_OK;
}


int32
BMessageRunner::_Run(void* data)
{
	Private* state = static_cast<Private*>(data);
	std::unique_lock<std::mutex> lock(state->lock);
	while (state->count != 0) {
		bigtime_t interval = state->interval;
		uint32 generation = state->generation;
		lock.unlock();
		// The semaphore doubles as the timer: a timeout means the interval has passed. If 1 s is
		// changed to 2 s after 0.9 s, the release ends this wait and a full 2 s begins.
		status_t status = acquire_sem_etc(state->wake, 1, B_RELATIVE_TIMEOUT, interval);
		if (status == B_BAD_SEM_ID)
			return B_OK;
		// A change can slip in between the timeout and this lock; the generation read before the
		// wait reveals it.
		lock.lock();
		// Woken by a change: the interval starts again.
		if (status != B_TIMED_OUT || generation != state->generation)
			continue;
		// A count of 3 drops to 2, 1 and 0 over three sends, then the loop ends; a negative count
		// is left alone and repeats without end.
		if (state->count > 0)
			state->count--;
		// The send may block indefinitely, and holding the lock would stall the setters and
		// GetInfo for as long.
		lock.unlock();
		BMessage copy(state->message);
		state->target.SendMessage(&copy, state->replyTo, B_INFINITE_TIMEOUT);
		lock.lock();
	}
	return B_OK;
}
