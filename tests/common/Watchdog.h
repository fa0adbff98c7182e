#ifndef VIX2_TESTS_WATCHDOG_H
#define VIX2_TESTS_WATCHDOG_H

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// Arms a timer around every test. A test that runs past its limit is
// reported by name, every platform thread is listed with its state, and the
// process aborts, so that a hang shows where it hangs instead of waiting for
// CTest's own timeout. The limit is VIX2_TEST_TIMEOUT seconds (default 60).
class Watchdog : public testing::EmptyTestEventListener {
public:
	explicit Watchdog(int seconds);
	~Watchdog() override;

	void OnTestStart(const testing::TestInfo& info) override;
	void OnTestEnd(const testing::TestInfo& info) override;

private:
	void _Run();
	[[noreturn]] void _Fire();
	static void _PrintStacks();

	std::mutex fLock;
	std::condition_variable fChanged;
	std::string fTestName;
	bool fArmed = false;
	bool fQuit = false;
	unsigned fGeneration = 0;
	int fSeconds;
	std::thread fThread;
};

#endif
