/*
 * Checks the kernel kit's semaphores: counts taken and given in amounts, timeouts, refused ids,
 * the order in which waiters are served, and what a delete does to them. Tests with waiters fill
 * in an AcquireJob, start a thread that makes this one acquire call, and can see it queued because
 * waiters push the semaphore's count below zero. They then release or delete, join the thread, and
 * only after that read the job's result. The last two tests use loops in std::thread instead, to
 * put the calls under load.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <OS.h>

#include "WaitUntil.h"

namespace {

// A negative count is the amount that queued waiters still want. A failed lookup fails the test
// and gives 0.
int32
SemCount(sem_id sem)
{
	int32 count = 0;
	EXPECT_EQ(B_OK, get_sem_count(sem, &count));
	return count;
}


// Filled by position and handed to the thread by pointer, so a job must stay in place until its
// thread has been joined.
struct AcquireJob {
	sem_id sem;
	int32 count;
	uint32 flags;
	bigtime_t timeout;
	// The tests start this at 1, so a status that was never stored is not taken for B_OK.
	status_t result;
};


int32
AcquireJobEntry(void* data)
{
	AcquireJob* job = static_cast<AcquireJob*>(data);
	job->result = acquire_sem_etc(job->sem, job->count, job->flags, job->timeout);
	return 0;
}


// Returns once the thread is resumed, which may be before it has queued. A test that needs it
// waiting must poll SemCount afterwards.
thread_id
StartAcquire(AcquireJob* job)
{
	thread_id thread = spawn_thread(AcquireJobEntry, "acquirer", B_NORMAL_PRIORITY, job);
	EXPECT_GT(thread, 0);
	EXPECT_EQ(B_OK, resume_thread(thread));
	return thread;
}

}


TEST(SemaphoreTest, CountsAreTakenAndGivenInAmounts)
{
	sem_id sem = create_sem(3, "counts");
	ASSERT_GT(sem, 0);
	EXPECT_EQ(B_OK, acquire_sem_etc(sem, 2, 0, 0));
	EXPECT_EQ(1, SemCount(sem));
	// Two are wanted and one is there. The call takes all or nothing, so the count stays at 1.
	EXPECT_EQ(B_WOULD_BLOCK, acquire_sem_etc(sem, 2, B_RELATIVE_TIMEOUT, 0));
	EXPECT_EQ(1, SemCount(sem));
	EXPECT_EQ(B_OK, release_sem_etc(sem, 4, B_DO_NOT_RESCHEDULE));
	EXPECT_EQ(5, SemCount(sem));
	EXPECT_EQ(B_OK, acquire_sem_etc(sem, 5, B_RELATIVE_TIMEOUT, 0));
	EXPECT_EQ(0, SemCount(sem));

	EXPECT_EQ(B_BAD_VALUE, acquire_sem_etc(sem, 0, 0, 0));
	EXPECT_EQ(B_BAD_VALUE, release_sem_etc(sem, -1, 0));
	EXPECT_EQ(B_BAD_VALUE, create_sem(-1, "negative"));

	sem_info info;
	ASSERT_EQ(B_OK, get_sem_info(sem, &info));
	EXPECT_STREQ("counts", info.name);
	// The latest holder is the thread that last acquired, here the test's own.
	EXPECT_EQ(find_thread(nullptr), info.latest_holder);
	EXPECT_EQ(B_OK, delete_sem(sem));
}


TEST(SemaphoreTest, TimeoutsEndWaitsAsAsked)
{
	struct Case {
		const char* name;
		uint32 flags;
		bigtime_t relative;
		status_t expected;
		// The least time the call must take: 0 where the timeout is already over, 20000 where it
		// has to wait.
		bigtime_t atLeast;
	};
	const Case cases[] = {
		{ "relative zero polls", B_RELATIVE_TIMEOUT, 0, B_WOULD_BLOCK, 0 },
		{ "relative negative polls", B_RELATIVE_TIMEOUT, -5, B_WOULD_BLOCK, 0 },
		{ "relative", B_RELATIVE_TIMEOUT, 20000, B_TIMED_OUT, 20000 },
		{ "absolute", B_ABSOLUTE_TIMEOUT, 20000, B_TIMED_OUT, 20000 },
		{ "absolute in the past", B_ABSOLUTE_TIMEOUT, -1000000, B_TIMED_OUT, 0 },
	};
	sem_id sem = create_sem(0, "timeouts");
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		bigtime_t start = system_time();
		// An absolute timeout is a point on the system_time clock. The case with -1000000
		// therefore ends one second before the start and gives B_TIMED_OUT, while a negative
		// relative timeout polls and gives B_WOULD_BLOCK.
		bigtime_t timeout
			= testCase.flags == B_ABSOLUTE_TIMEOUT ? start + testCase.relative : testCase.relative;
		EXPECT_EQ(testCase.expected, acquire_sem_etc(sem, 1, testCase.flags, timeout));
		EXPECT_GE(system_time() - start, testCase.atLeast);
		// A timed-out wait leaves nothing behind.
		EXPECT_EQ(0, SemCount(sem));
	}

	// A count that is there is taken whatever the timeout.
	release_sem(sem);
	EXPECT_EQ(B_OK, acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, system_time() - 1000));
	delete_sem(sem);
}


TEST(SemaphoreTest, InvalidAndDeletedIdsAreRefused)
{
	sem_id deleted = create_sem(1, "deleted");
	ASSERT_EQ(B_OK, delete_sem(deleted));
	// An id that was once valid must be refused in the same way as ids that stand for no
	// semaphore.
	for (sem_id id : { deleted, (sem_id)-1, (sem_id)0, (sem_id)B_INT32_MAX }) {
		SCOPED_TRACE(id);
		int32 count;
		sem_info info;
		EXPECT_EQ(B_BAD_SEM_ID, acquire_sem(id));
		EXPECT_EQ(B_BAD_SEM_ID, acquire_sem_etc(id, 1, B_RELATIVE_TIMEOUT, 0));
		EXPECT_EQ(B_BAD_SEM_ID, release_sem(id));
		EXPECT_EQ(B_BAD_SEM_ID, release_sem_etc(id, 2, 0));
		EXPECT_EQ(B_BAD_SEM_ID, get_sem_count(id, &count));
		EXPECT_EQ(B_BAD_SEM_ID, get_sem_info(id, &info));
		EXPECT_EQ(B_BAD_SEM_ID, delete_sem(id));
	}
}


TEST(SemaphoreTest, IdsAreNotReusedWhileOrAfterInUse)
{
	sem_id first = create_sem(0, "first");
	sem_id second = create_sem(0, "second");
	EXPECT_NE(first, second);
	delete_sem(first);
	// Created right after a delete, when a reused id would be most likely to turn up.
	sem_id third = create_sem(0, "third");
	EXPECT_NE(first, third);
	EXPECT_NE(second, third);
	// The old id stays dead: a stale holder cannot reach the new semaphore.
	EXPECT_EQ(B_BAD_SEM_ID, release_sem(first));
	EXPECT_EQ(0, SemCount(third));
	delete_sem(second);
	delete_sem(third);
}


TEST(SemaphoreTest, CountIsNegativeByWhatWaitersWant)
{
	sem_id sem = create_sem(0, "waiters");
	AcquireJob jobs[] = { { sem, 1, 0, 0, 1 }, { sem, 2, 0, 0, 1 }, { sem, 1, 0, 0, 1 } };
	std::vector<thread_id> threads;
	for (AcquireJob& job : jobs)
		threads.push_back(StartAcquire(&job));
	// The jobs want 1 + 2 + 1, so -4 is reached only when all three are queued.
	WaitUntil([&] { return SemCount(sem) == -4; });

	thread_info info;
	ASSERT_EQ(B_OK, get_thread_info(threads[0], &info));
	EXPECT_EQ(B_THREAD_WAITING, info.state);
	EXPECT_EQ(sem, info.sem);

	// One release serves several waiters: -4 + 4 = 0.
	EXPECT_EQ(B_OK, release_sem_etc(sem, 4, 0));
	for (thread_id thread : threads)
		wait_for_thread(thread, nullptr);
	for (AcquireJob& job : jobs)
		EXPECT_EQ(B_OK, job.result);
	EXPECT_EQ(0, SemCount(sem));
	delete_sem(sem);
}


TEST(SemaphoreTest, WaitersAreServedInOrderOfArrival)
{
	sem_id sem = create_sem(0, "order");
	AcquireJob large = { sem, 2, 0, 0, 1 };
	AcquireJob small = { sem, 1, 0, 0, 1 };
	thread_id largeThread = StartAcquire(&large);
	// Seeing -2 before the small job starts fixes the order of arrival; -3 then shows that the
	// small one is queued too.
	WaitUntil([&] { return SemCount(sem) == -2; });
	thread_id smallThread = StartAcquire(&small);
	WaitUntil([&] { return SemCount(sem) == -3; });

	// One count is not enough for the first waiter, and the second may not
	// overtake it.
	release_sem(sem);
	// Three were wanted and one was given: -3 + 1 = -2.
	EXPECT_EQ(-2, SemCount(sem));
	thread_info info;
	get_thread_info(smallThread, &info);
	EXPECT_EQ(B_THREAD_WAITING, info.state);

	release_sem(sem);
	wait_for_thread(largeThread, nullptr);
	EXPECT_EQ(B_OK, large.result);
	// The second release completes the large job's 2, which leaves the 1 that the small job wants.
	EXPECT_EQ(-1, SemCount(sem));
	release_sem(sem);
	wait_for_thread(smallThread, nullptr);
	EXPECT_EQ(B_OK, small.result);
	delete_sem(sem);
}


TEST(SemaphoreTest, TimedOutHeadLetsThoseBehindGo)
{
	sem_id sem = create_sem(1, "head");
	AcquireJob head = { sem, 5, B_RELATIVE_TIMEOUT, 200000, 1 };
	AcquireJob behind = { sem, 1, 0, 0, 1 };
	thread_id headThread = StartAcquire(&head);
	// One is there and the head wants five: 1 - 5 = -4.
	WaitUntil([&] { return SemCount(sem) == -4; });
	// The one count would do for this job, but the head stands before it until its 200 ms are
	// over. Should this thread queue only after that, it finds the count free, and the result is
	// the same.
	thread_id behindThread = StartAcquire(&behind);

	wait_for_thread(headThread, nullptr);
	EXPECT_EQ(B_TIMED_OUT, head.result);
	wait_for_thread(behindThread, nullptr);
	EXPECT_EQ(B_OK, behind.result);
	EXPECT_EQ(0, SemCount(sem));
	delete_sem(sem);
}


TEST(SemaphoreTest, DeleteWakesEveryWaiterWithBadId)
{
	const int kWaiters = 8;
	sem_id sem = create_sem(0, "doomed");
	AcquireJob jobs[kWaiters];
	std::vector<thread_id> threads;
	for (int i = 0; i < kWaiters; i++) {
		// Half wait for ever, half with a timeout far away.
		jobs[i] = { sem, 1, i % 2 == 0 ? 0u : (uint32)B_RELATIVE_TIMEOUT, 60000000, 1 };
		threads.push_back(StartAcquire(&jobs[i]));
	}
	// Every job wants 1, so the count shows that all eight are queued before the delete.
	WaitUntil([&] { return SemCount(sem) == -kWaiters; });

	EXPECT_EQ(B_OK, delete_sem(sem));
	for (int i = 0; i < kWaiters; i++) {
		wait_for_thread(threads[i], nullptr);
		EXPECT_EQ(B_BAD_SEM_ID, jobs[i].result) << "waiter " << i;
	}
}


TEST(SemaphoreTest, DeleteRacingWaitsAndReleasesIsSafe)
{
	// Every round deletes a semaphore while threads acquire and release it;
	// the sanitizer builds catch any use of a freed semaphore.
	for (int round = 0; round < 50; round++) {
		sem_id sem = create_sem(0, "raced");
		std::atomic<int> started = 0;
		std::vector<std::thread> threads;
		for (int i = 0; i < 4; i++) {
			// The index is copied because the loop goes on changing it. Even threads acquire and
			// odd ones release.
			threads.emplace_back([&, i] {
				started++;
				for (int j = 0; j < 100; j++) {
					status_t status = i % 2 == 0 ? acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 1000)
												 : release_sem(sem);
					if (status == B_BAD_SEM_ID)
						return;
					// A timeout is a proper outcome too, as an acquirer may find no count within
					// its 1 ms.
					EXPECT_TRUE(status == B_OK || status == B_TIMED_OUT) << status;
				}
			});
		}
		// All four threads must have begun, so that the delete can fall among their calls and not
		// before them.
		WaitUntil([&] { return started == 4; });
		delete_sem(sem);
		for (std::thread& thread : threads)
			thread.join();
	}
}


TEST(SemaphoreTest, NoWakeUpIsLost)
{
	const int kThreads = 6;
	const int kRounds = 2000;
	sem_id items = create_sem(0, "items");
	std::vector<std::thread> consumers;
	std::atomic<int> taken = 0;
	for (int i = 0; i < kThreads; i++) {
		consumers.emplace_back([&] {
			for (int j = 0; j < kRounds; j++) {
				ASSERT_EQ(B_OK, acquire_sem(items));
				taken++;
			}
		});
	}
	// 2000 rounds of 6 releases make 12000, exactly what the consumers take. A lost wake-up would
	// leave a consumer blocked and the join below would not return.
	for (int j = 0; j < kRounds; j++) {
		for (int i = 0; i < kThreads; i++)
			release_sem(items);
	}
	for (std::thread& consumer : consumers)
		consumer.join();
	EXPECT_EQ(kThreads * kRounds, taken.load());
	EXPECT_EQ(0, SemCount(items));
	delete_sem(items);
}
