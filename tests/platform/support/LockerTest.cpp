#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Autolock.h>
#include <Locker.h>

#include "WaitUntil.h"

namespace {

// Every test runs on both kinds of lock.
class LockerTest : public testing::TestWithParam<bool> {
protected:
	LockerTest()
		: fLocker("test lock", GetParam())
	{
	}

	BLocker fLocker;
};


int32
SemCount(sem_id sem)
{
	int32 count = 0;
	get_sem_count(sem, &count);
	return count;
}

}


TEST_P(LockerTest, IsRecursiveForTheHolder)
{
	ASSERT_EQ(B_OK, fLocker.InitCheck());
	EXPECT_FALSE(fLocker.IsLocked());
	EXPECT_EQ(-1, fLocker.LockingThread());

	EXPECT_TRUE(fLocker.Lock());
	EXPECT_TRUE(fLocker.Lock());
	EXPECT_EQ(B_OK, fLocker.LockWithTimeout(0));
	EXPECT_EQ(3, fLocker.CountLocks());
	EXPECT_EQ(1, fLocker.CountLockRequests());
	EXPECT_EQ(find_thread(nullptr), fLocker.LockingThread());

	fLocker.Unlock();
	fLocker.Unlock();
	EXPECT_TRUE(fLocker.IsLocked());
	fLocker.Unlock();
	EXPECT_FALSE(fLocker.IsLocked());
	EXPECT_EQ(0, fLocker.CountLockRequests());
	EXPECT_GE(fLocker.Sem(), 0);
}


TEST_P(LockerTest, OtherThreadsSeeItHeldAndTimeOut)
{
	ASSERT_TRUE(fLocker.Lock());
	thread_id self = find_thread(nullptr);
	std::thread other([&] {
		EXPECT_FALSE(fLocker.IsLocked());
		EXPECT_EQ(self, fLocker.LockingThread());
		EXPECT_EQ(B_WOULD_BLOCK, fLocker.LockWithTimeout(0));
		bigtime_t start = system_time();
		EXPECT_EQ(B_TIMED_OUT, fLocker.LockWithTimeout(20000));
		EXPECT_GE(system_time() - start, 20000);
		// A foreign Unlock() must not let the lock go.
		fLocker.Unlock();
	});
	other.join();
	EXPECT_TRUE(fLocker.IsLocked());
	// The timed-out requests are withdrawn.
	EXPECT_EQ(1, fLocker.CountLockRequests());
	fLocker.Unlock();

	std::thread later([&] {
		EXPECT_EQ(B_OK, fLocker.LockWithTimeout(1000000));
		EXPECT_TRUE(fLocker.IsLocked());
		fLocker.Unlock();
	});
	later.join();
	EXPECT_EQ(0, fLocker.CountLockRequests());
}


TEST_P(LockerTest, WaiterGetsTheLockWhenItIsLetGo)
{
	ASSERT_TRUE(fLocker.Lock());
	std::atomic<bool> locked = false;
	std::thread waiter([&] {
		EXPECT_TRUE(fLocker.Lock());
		locked = true;
		fLocker.Unlock();
	});
	WaitUntil([&] { return fLocker.CountLockRequests() == 2; });
	EXPECT_FALSE(locked);
	fLocker.Unlock();
	waiter.join();
	EXPECT_TRUE(locked);
}


TEST_P(LockerTest, ExcludesUnderContentionAndTimeouts)
{
	// Lockers with and without short timeouts hammer one lock; at no time
	// may two hold it, and at the end nothing may be left over (a count
	// handed to a waiter that had already given up would let two in).
	const int kThreads = 6;
	const int kRounds = 3000;
	std::atomic<int> holders = 0;
	int64 counter = 0;
	std::vector<std::thread> threads;
	for (int i = 0; i < kThreads; i++) {
		threads.emplace_back([&, i] {
			for (int j = 0; j < kRounds; j++) {
				if (i % 2 == 0) {
					if (!fLocker.Lock())
						continue;
				} else if (fLocker.LockWithTimeout(j % 3) != B_OK)
					continue;
				EXPECT_EQ(1, ++holders);
				counter++;
				holders--;
				fLocker.Unlock();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_GE(counter, kThreads / 2 * kRounds);
	EXPECT_EQ(0, fLocker.CountLockRequests());
	EXPECT_EQ(GetParam() ? 0 : 1, SemCount(fLocker.Sem()));
	EXPECT_TRUE(fLocker.Lock());
	fLocker.Unlock();
}


TEST_P(LockerTest, AutolockLocksForItsScope)
{
	{
		BAutolock autolock(fLocker);
		EXPECT_TRUE(autolock.IsLocked());
		EXPECT_TRUE(fLocker.IsLocked());
	}
	EXPECT_FALSE(fLocker.IsLocked());
	BAutolock nothing(static_cast<BLocker*>(nullptr));
	EXPECT_FALSE(nothing.IsLocked());
}


INSTANTIATE_TEST_SUITE_P(
	Styles, LockerTest, testing::Values(true, false), [](const testing::TestParamInfo<bool>& info) {
		return info.param ? "Benaphore" : "Semaphore";
	});


TEST(LockerLifeTest, DeletionWakesAWaiterWithoutTheLock)
{
	for (bool benaphore : { true, false }) {
		BLocker* locker = new BLocker("doomed", benaphore);
		ASSERT_TRUE(locker->Lock());
		sem_id sem = locker->Sem();
		std::atomic<int> result = -1;
		std::thread waiter([&] { result = locker->Lock() ? 1 : 0; });
		// Once the waiter sleeps on the semaphore it no longer touches the
		// object.
		WaitUntil([&] { return SemCount(sem) < 0; });
		delete locker;
		waiter.join();
		EXPECT_EQ(0, result);
	}
}
