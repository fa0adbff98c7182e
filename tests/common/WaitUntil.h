#ifndef VIX2_TESTS_WAIT_UNTIL_H
#define VIX2_TESTS_WAIT_UNTIL_H

#include <chrono>
#include <thread>

// Waits until condition() holds, for states that another thread reaches
// without telling anyone (a thread that has blocked, a count that has
// changed). The pause between looks only saves processor time; the
// watchdog ends a test whose condition never comes.
template <typename Condition>
void
WaitUntil(Condition condition)
{
	while (!condition())
		std::this_thread::sleep_for(std::chrono::microseconds(200));
}

#endif
