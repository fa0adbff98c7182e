/*
 * Checks timed, repeated sending of a message: the count, the spacing, changes while running, and
 * refused settings. Each test gets a running looper that stores the arrival time and number of
 * every tick under a mutex, then releases a semaphore for the waiting test. The fixture quits the
 * looper only after the test body has ended, so runners local to a test are gone before their
 * target.
 */
#include <MessageRunner.h>

#include <mutex>
#include <semaphore>
#include <vector>

#include <gtest/gtest.h>

#include <Looper.h>
#include <Message.h>

#include "WaitUntil.h"

namespace {

const uint32 kTick = 'tick';


// Writes down when each tick came, and lets the test wait for a number.
class TickLooper : public BLooper {
public:
	TickLooper()
		: BLooper("ticks")
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != kTick) {
			BLooper::MessageReceived(message);
			return;
		}
		{
			std::lock_guard<std::mutex> lock(fLock);
			fTimes.push_back(system_time());
			int32 number = -1;
			message->FindInt32("number", &number);
			fNumbers.push_back(number);
		}
		// Released after the mutex is let go, so a woken test finds the tick stored.
		fArrived.release();
	}

	void WaitFor(int count)
	{
		// Takes one unit per tick and has no time limit, so a tick that never comes blocks the
		// test.
		for (int i = 0; i < count; i++)
			fArrived.acquire();
	}

	// Returns a copy made under the lock, so the test can go through it while ticks still arrive.
	std::vector<bigtime_t> Times()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fTimes;
	}

	std::vector<int32> Numbers()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fNumbers;
	}

private:
	std::mutex fLock;
	std::vector<bigtime_t> fTimes;
	std::vector<int32> fNumbers;
	std::counting_semaphore<> fArrived { 0 };
};


class MessageRunnerTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new TickLooper();
		fLooper->Run();
	}

	void TearDown() override
	{
		// Quit() must be called with the looper locked, and it deletes the looper.
		fLooper->Lock();
		fLooper->Quit();
	}

	TickLooper* fLooper = nullptr;
};

}


TEST_F(MessageRunnerTest, SendsCountCopiesOneIntervalApart)
{
	const bigtime_t kInterval = 20000;
	BMessage tick(kTick);
	tick.AddInt32("number", 7);
	// Read before the runner exists, so the intervals measured from it can only come out longer,
	// never shorter.
	bigtime_t start = system_time();
	BMessageRunner* runner = new BMessageRunner(BMessenger(fLooper), &tick, kInterval, 3);
	ASSERT_EQ(runner->InitCheck(), B_OK);
	fLooper->WaitFor(3);

	bigtime_t interval = 0;
	// A value GetInfo() would not report, so the 0 expected below must have been written by the
	// call.
	int32 left = -5;
	ASSERT_EQ(runner->GetInfo(&interval, &left), B_OK);
	EXPECT_EQ(interval, kInterval);
	EXPECT_EQ(left, 0);
	// Deleting it waits for its thread: nothing more can come.
	delete runner;

	std::vector<bigtime_t> times = fLooper->Times();
	ASSERT_EQ(times.size(), 3u);
	// The first tick comes after a full interval, not at once. For k = 2 the bound is 3 * 20000 =
	// 60000 microseconds after the start. Only lower bounds are checked, since a busy machine may
	// delay a tick.
	for (size_t k = 0; k < times.size(); k++)
		EXPECT_GE(times[k] - start, bigtime_t(k + 1) * kInterval) << k;
	EXPECT_EQ(fLooper->Numbers(), (std::vector<int32> { 7, 7, 7 }));
}


TEST_F(MessageRunnerTest, RunsUntilDeletedAndTakesNewSettings)
{
	BMessage tick(kTick);
	// Without a count the runner has no end, which GetInfo() reports as -1 left.
	BMessageRunner runner(BMessenger(fLooper), &tick, 5000);
	ASSERT_EQ(runner.InitCheck(), B_OK);
	fLooper->WaitFor(3);
	int32 left = 0;
	runner.GetInfo(nullptr, &left);
	EXPECT_EQ(left, -1);

	// Two more, then no longer.
	ASSERT_EQ(runner.SetCount(2), B_OK);
	ASSERT_EQ(runner.SetInterval(10000), B_OK);
	WaitUntil([&] {
		runner.GetInfo(nullptr, &left);
		return left == 0;
	});
	bigtime_t interval = 0;
	runner.GetInfo(&interval, &left);
	EXPECT_EQ(interval, 10000);
	EXPECT_EQ(runner.SetInterval(0), B_BAD_VALUE);
	EXPECT_EQ(runner.SetCount(0), B_BAD_VALUE);
}


TEST_F(MessageRunnerTest, RefusesWhatCannotRun)
{
	BMessage tick(kTick);
	struct Case {
		const BMessage* message;
		bigtime_t interval;
		int32 count;
	};
	const Case cases[] = {
		{ nullptr, 1000, 1 },
		{ &tick, 0, 1 },
		{ &tick, -5, 1 },
		{ &tick, 1000, 0 },
	};
	for (const Case& entry : cases) {
		BMessageRunner runner(BMessenger(fLooper), entry.message, entry.interval, entry.count);
		EXPECT_EQ(runner.InitCheck(), B_BAD_VALUE);
		// A runner that failed to start stays unusable: even a valid count is refused.
		EXPECT_EQ(runner.SetCount(3), B_BAD_VALUE);
		EXPECT_EQ(runner.GetInfo(nullptr, nullptr), B_BAD_VALUE);
	}
}
