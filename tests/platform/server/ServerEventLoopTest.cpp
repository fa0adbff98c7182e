#include "ServerEventLoop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>


namespace {

// 2024-01-01 00:00:00 UTC.
const bigtime_t kSomeMinute = 1704067200LL * 1000000;


// A loop whose wall clock the test sets, counting the clock's ticks.
class ClockedLoop {
public:
	explicit ClockedLoop(bigtime_t start)
		: fNow(start),
		  fClock([this] { return fNow.load(); }),
		  fLoop(fClock,
			  { [](const display_event&) {}, [] {},
				  [this] {
					  {
						  std::lock_guard<std::mutex> lock(fLock);
						  fTicks++;
					  }
					  fTicked.notify_all();
				  },
				  [] { return std::vector<BMessenger>(); } })
	{
	}

	ServerEventLoop& Loop() { return fLoop; }
	void SetTime(bigtime_t now) { fNow = now; }

	int32 Ticks()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fTicks;
	}

	// True when the clock ticks more than `ticks` times within ten seconds.
	bool WaitForTickAfter(int32 ticks)
	{
		std::unique_lock<std::mutex> lock(fLock);
		return fTicked.wait_for(lock, std::chrono::seconds(10), [&] { return fTicks > ticks; });
	}

private:
	std::atomic<bigtime_t> fNow;
	DeskbarClock fClock;
	std::mutex fLock;
	std::condition_variable fTicked;
	int32 fTicks = 0;
	ServerEventLoop fLoop;
};


// Input that never pauses for as long as a minute must not keep the clock
// from turning: the loop is woken again and again before its wait for the
// minute ends.
TEST(ServerEventLoopTest, ClockTurnsDuringEndlessInput)
{
	ClockedLoop clocked(kSomeMinute - 500000);
	ASSERT_EQ(clocked.Loop().Start(), B_OK);
	ASSERT_TRUE(clocked.WaitForTickAfter(0)) << "the clock is shown at the start";
	int32 ticks = clocked.Ticks();

	std::atomic<bool> typing(true);
	std::thread input([&] {
		display_event event;
		event.type = B_DISPLAY_MOUSE_MOVED;
		while (typing) {
			clocked.Loop().DisplayEvent(event);
			std::this_thread::sleep_for(std::chrono::microseconds(500));
		}
	});
	clocked.SetTime(kSomeMinute + 500000);
	EXPECT_TRUE(clocked.WaitForTickAfter(ticks)) << "the minute turned during input, unshown";
	typing = false;
	input.join();
	clocked.Loop().Stop();
}


// With nothing to do the loop wakes by itself when the minute turns, and
// not before it.
TEST(ServerEventLoopTest, IdleClockTurnsWithTheMinute)
{
	ClockedLoop clocked(kSomeMinute - 50000);
	ASSERT_EQ(clocked.Loop().Start(), B_OK);
	ASSERT_TRUE(clocked.WaitForTickAfter(0)) << "the clock is shown at the start";
	int32 ticks = clocked.Ticks();
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(clocked.Ticks(), ticks) << "ticked within the same minute";

	clocked.SetTime(kSomeMinute + 1000);
	EXPECT_TRUE(clocked.WaitForTickAfter(ticks));
	clocked.Loop().Stop();
}

} // namespace
