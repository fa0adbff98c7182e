/*
 * Reads the clocks and puts threads to sleep; a relative snooze is turned into an absolute wake
 * time, and the wait itself runs on the calling thread's record.
 */
#include <time.h>

#include <OS.h>

#include "Thread.h"


bigtime_t
system_time(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}


uint32
real_time_clock(void)
{
	return (uint32)time(nullptr);
}


status_t
snooze(bigtime_t amount)
{
	if (amount <= 0)
		return B_OK;
	bigtime_t now = system_time();
	// Comparing with the room left avoids overflow in now + amount: at now = 5, amounts from
	// B_INFINITE_TIMEOUT - 5 up wait until B_INFINITE_TIMEOUT.
	return snooze_until(
		amount >= B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + amount, B_SYSTEM_TIMEBASE);
}


status_t
snooze_until(bigtime_t time, int timeBase)
{
	if (timeBase != B_SYSTEM_TIMEBASE)
		return B_BAD_VALUE;

	BPrivate::Thread* self = BPrivate::Thread::Current();
	self->CheckSuspend();
	self->SleepUntil(time);
	return B_OK;
}
