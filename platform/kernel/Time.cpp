#include <errno.h>
#include <time.h>

#include <OS.h>

#include "Thread.h"

using BPrivate::ThreadWait;


namespace {

struct timespec
ToTimespec(bigtime_t time)
{
	struct timespec result;
	result.tv_sec = time / 1000000;
	result.tv_nsec = (time % 1000000) * 1000;
	return result;
}

}


bigtime_t
system_time(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}


status_t
snooze(bigtime_t amount)
{
	if (amount <= 0)
		return B_OK;
	bigtime_t now = system_time();
	return snooze_until(
		amount >= B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + amount, B_SYSTEM_TIMEBASE);
}


status_t
snooze_until(bigtime_t time, int timeBase)
{
	if (timeBase != B_SYSTEM_TIMEBASE)
		return B_BAD_VALUE;

	BPrivate::Thread::Current()->CheckSuspend();
	ThreadWait wait(BPrivate::kWaitSleep, -1, nullptr);
	struct timespec until = ToTimespec(time);
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
	}
	return B_OK;
}
