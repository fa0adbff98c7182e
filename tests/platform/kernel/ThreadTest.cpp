/*
 * Checks the kernel kit's threads from spawning to their end: resuming, waiting, suspending,
 * killing, exit values, and what the kit tells about a thread meanwhile. Further tests cover the
 * mailbox, sleeping, the clocks, system information and the atomic calls. Where a thread has to be
 * blocked first, the test polls its state through WaitUntil and acts only then. Threads are often
 * handed pointers to a test's locals, so they must be waited for or joined before those locals go.
 * The small entry functions at the top return known exit values or show whether a stack was
 * unwound.
 */
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Debug.h>
#include <OS.h>

#include "WaitUntil.h"

namespace {

// The thread must still be known to the kit, or the test fails. A test that waits for a thread to
// vanish therefore calls get_thread_info itself.
thread_state
StateOf(thread_id thread)
{
	thread_info info;
	EXPECT_EQ(B_OK, get_thread_info(thread, &info));
	return info.state;
}


// The pointer itself carries the exit value: (void*)-3 comes back from wait_for_thread as -3.
int32
ReturnData(void* data)
{
	return (int32)(intptr_t)data;
}


struct Flag {
	std::atomic<bool> set = false;
};


// Returns 7 so that a collected exit value can be told from the 0 that the test's result starts
// with.
int32
SetFlag(void* data)
{
	static_cast<Flag*>(data)->set = true;
	return 7;
}


// The destructor sets the flag, which shows that the stack holding this object was unwound. The
// flag must outlive the thread.
struct Unwound {
	explicit Unwound(bool* flag)
		: fFlag(flag)
	{
	}
	~Unwound() { *fFlag = true; }
	bool* fFlag;
};


void
LeaveFromInside()
{
	exit_thread(42);
}


void
LeaveDeepInside()
{
	LeaveFromInside();
}


// Expected to end with 42 and not with 0: exit_thread is called two functions further down, so the
// unwinding has to pass through both of them before it destroys the object here.
int32
ExitEarly(void* data)
{
	Unwound unwound(static_cast<bool*>(data));
	LeaveDeepInside();
	return 0;
}

}


TEST(ThreadTest, SpawnedThreadRunsOnlyAfterResume)
{
	Flag flag;
	thread_id thread = spawn_thread(SetFlag, "resumable", B_NORMAL_PRIORITY, &flag);
	ASSERT_GT(thread, 0);
	// A new thread stays suspended, so its function cannot have touched the flag yet.
	EXPECT_EQ(B_THREAD_SUSPENDED, StateOf(thread));
	EXPECT_FALSE(flag.set);

	EXPECT_EQ(B_OK, resume_thread(thread));
	status_t result = 0;
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(7, result);
	EXPECT_TRUE(flag.set);
	// The thread is gone, and so is its exit value once collected.
	EXPECT_EQ(B_BAD_THREAD_ID, wait_for_thread(thread, &result));
	EXPECT_EQ(B_BAD_THREAD_ID, resume_thread(thread));
}


TEST(ThreadTest, WaitStartsAThreadNeverResumed)
{
	// Names longer than the kit keeps are cut, here and in rename_thread().
	thread_id thread = spawn_thread(ReturnData,
		"never resumed, and with a name longer than any thread name may be", B_LOW_PRIORITY,
		(void*)-3);
	thread_info info;
	ASSERT_EQ(B_OK, get_thread_info(thread, &info));
	// The kit keeps B_OS_NAME_LENGTH - 1 characters and a null. With a length of 32, that leaves
	// "never resumed, and with a name " including the last space.
	EXPECT_EQ(std::string("never resumed, and with a name longer").substr(0, B_OS_NAME_LENGTH - 1),
		info.name);
	EXPECT_EQ(B_OK, rename_thread(thread, "renamed while suspended, with a long name too"));
	status_t result = 0;
	// Nothing has resumed the thread. The wait itself starts it, otherwise it could never end.
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(-3, result);
}


TEST(ThreadTest, WaitAfterTheEndStillGivesTheExitValue)
{
	sem_id done = create_sem(0, "done");
	thread_id thread = spawn_thread(
		[](void* data) -> int32 {
			release_sem(*static_cast<sem_id*>(data));
			return 99;
		},
		"quick", B_NORMAL_PRIORITY, &done);
	resume_thread(thread);
	// This tells only that the function has run, not that the thread is gone, hence the poll that
	// follows.
	acquire_sem(done);
	// The thread may or may not have finished leaving; both give the value.
	WaitUntil([&] {
		// Here the failing lookup is the sign that is waited for.
		thread_info info;
		return get_thread_info(thread, &info) == B_BAD_THREAD_ID;
	});
	status_t result = 0;
	// The kit no longer finds the thread, yet it keeps the exit value until it is collected.
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(99, result);
	delete_sem(done);
}


TEST(ThreadTest, ExitThreadUnwindsAndReportsItsValue)
{
	bool unwound = false;
	thread_id thread = spawn_thread(ExitEarly, "exiting", B_NORMAL_PRIORITY, &unwound);
	status_t result = 0;
	// The wait also starts the thread, as it was never resumed.
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(42, result);
	EXPECT_TRUE(unwound);
}


TEST(ThreadTest, BadIdsAndSelfWaitAreRefused)
{
	thread_info info;
	EXPECT_EQ(B_BAD_THREAD_ID, resume_thread(B_INT32_MAX));
	EXPECT_EQ(B_BAD_THREAD_ID, suspend_thread(B_INT32_MAX));
	// An unset id never means the caller: that would suspend it for ever.
	EXPECT_EQ(B_BAD_THREAD_ID, suspend_thread(-1));
	EXPECT_EQ(B_BAD_THREAD_ID, suspend_thread(0));
	EXPECT_EQ(B_BAD_THREAD_ID, wait_for_thread(B_INT32_MAX, nullptr));
	EXPECT_EQ(B_BAD_THREAD_ID, get_thread_info(B_INT32_MAX, &info));
	EXPECT_EQ(B_BAD_THREAD_ID, rename_thread(B_INT32_MAX, "x"));
	// A thread that waited for itself could never end. Only the refusal is checked, not which
	// error it gives.
	EXPECT_NE(B_OK, wait_for_thread(find_thread(nullptr), nullptr));
	EXPECT_EQ(B_BAD_VALUE, spawn_thread(nullptr, "no function", B_NORMAL_PRIORITY, nullptr));
	EXPECT_EQ(B_NAME_NOT_FOUND, find_thread("no thread has this name"));
}


TEST(ThreadTest, ForeignThreadsGetStableIdsAndNames)
{
	thread_id mainId = find_thread(nullptr);
	EXPECT_GT(mainId, 0);
	EXPECT_EQ(mainId, find_thread(nullptr));

	thread_id foreignId = -1;
	thread_info foreignInfo;
	// A std::thread is not spawned by the kit. It has an id from the time it first asks for one,
	// and that id must stay the same.
	std::thread foreign([&] {
		foreignId = find_thread(nullptr);
		EXPECT_EQ(foreignId, find_thread(nullptr));
		EXPECT_EQ(B_OK, rename_thread(foreignId, "a foreign worker with a very long name indeed"));
		EXPECT_EQ(B_OK, rename_thread(foreignId, "foreign worker"));
		EXPECT_EQ(foreignId, find_thread("foreign worker"));
		// The record is copied while the thread lives, because the kit forgets the thread once it
		// has ended. The state is B_THREAD_RUNNING as the thread asks about itself.
		EXPECT_EQ(B_OK, get_thread_info(foreignId, &foreignInfo));
	});
	foreign.join();
	EXPECT_GT(foreignId, 0);
	EXPECT_NE(mainId, foreignId);
	EXPECT_STREQ("foreign worker", foreignInfo.name);
	EXPECT_EQ(B_THREAD_RUNNING, foreignInfo.state);
	EXPECT_NE(nullptr, foreignInfo.stack_base);
	// Gone with its thread.
	EXPECT_EQ(B_NAME_NOT_FOUND, find_thread("foreign worker"));
}


TEST(ThreadTest, FindsSpawnedThreadsByNameAndWalk)
{
	sem_id gate = create_sem(0, "gate");
	// The worker stays blocked on the gate, so it is sure to be alive during the lookup and the
	// walk.
	thread_id thread
		= spawn_thread([](void* data) -> int32 { return acquire_sem(*static_cast<sem_id*>(data)); },
			"findable worker", B_DISPLAY_PRIORITY, &gate);
	resume_thread(thread);
	EXPECT_EQ(thread, find_thread("findable worker"));

	bool found = false;
	int32 cookie = 0;
	thread_info info;
	// Team 0 stands for the caller's own team, and the cookie keeps the place between calls. The
	// walk also meets other threads, so the worker has to be picked out by its id.
	while (get_next_thread_info(0, &cookie, &info) == B_OK) {
		if (info.thread == thread) {
			found = true;
			EXPECT_STREQ("findable worker", info.name);
			EXPECT_EQ(B_DISPLAY_PRIORITY, info.priority);
		}
	}
	EXPECT_TRUE(found);
	EXPECT_EQ(B_BAD_TEAM_ID, get_next_thread_info(-5, &cookie, &info));

	// The call returns the priority that was in force before.
	EXPECT_EQ(B_DISPLAY_PRIORITY, set_thread_priority(thread, B_URGENT_DISPLAY_PRIORITY));
	ASSERT_EQ(B_OK, get_thread_info(thread, &info));
	EXPECT_EQ(B_URGENT_DISPLAY_PRIORITY, info.priority);

	release_sem(gate);
	// Starts at -1, so B_OK can only come from the worker's acquire_sem.
	status_t result = -1;
	wait_for_thread(thread, &result);
	EXPECT_EQ(B_OK, result);
	delete_sem(gate);
}


TEST(ThreadTest, BlockedThreadsTellWhatTheyWaitFor)
{
	sem_id sem = create_sem(0, "state sem");
	port_id port = create_port(1, "state port");
	thread_id onSem
		= spawn_thread([](void* data) -> int32 { return acquire_sem(*static_cast<sem_id*>(data)); },
			"on sem", B_NORMAL_PRIORITY, &sem);
	thread_id onPort = spawn_thread(
		[](void* data) -> int32 {
			int32 code;
			return read_port(*static_cast<port_id*>(data), &code, nullptr, 0);
		},
		"on port", B_NORMAL_PRIORITY, &port);
	// Gets no data pointer, because this thread may outlive the test and its locals.
	thread_id asleep = spawn_thread(
		[](void*) -> int32 { return snooze(60000000); }, "asleep", B_NORMAL_PRIORITY, nullptr);
	for (thread_id thread : { onSem, onPort, asleep })
		resume_thread(thread);

	// All three must be blocked before the dump, which can only then name what each one waits for.
	WaitUntil([&] { return StateOf(onSem) == B_THREAD_WAITING; });
	WaitUntil([&] { return StateOf(onPort) == B_THREAD_RECEIVING; });
	WaitUntil([&] { return StateOf(asleep) == B_THREAD_ASLEEP; });
	thread_info info;
	get_thread_info(onSem, &info);
	EXPECT_EQ(sem, info.sem);

	// The dump goes to stderr, so the capture has to begin before the call and end right after it.
	testing::internal::CaptureStderr();
	vix2_dump_threads();
	std::string dump = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos,
		dump.find("\"on sem\": waiting on semaphore " + std::to_string(sem) + " \"state sem\""))
		<< dump;
	EXPECT_NE(std::string::npos,
		dump.find("\"on port\": receiving on port " + std::to_string(port) + " \"state port\""))
		<< dump;
	EXPECT_NE(std::string::npos, dump.find("\"asleep\": asleep")) << dump;

	release_sem(sem);
	write_port(port, 1, nullptr, 0);
	wait_for_thread(onSem, nullptr);
	wait_for_thread(onPort, nullptr);
	delete_sem(sem);
	delete_port(port);
	// The sleeper is left to its sleep; it holds nothing.
}


TEST(ThreadTest, SuspendAndResume)
{
	struct Shared {
		// 1 is stored before the thread suspends itself and 2 only after it has been resumed.
		std::atomic<int> stage = 0;
	} shared;
	thread_id thread = spawn_thread(
		[](void* data) -> int32 {
			Shared* shared = static_cast<Shared*>(data);
			shared->stage = 1;
			suspend_thread(find_thread(nullptr));
			shared->stage = 2;
			return 0;
		},
		"self suspending", B_NORMAL_PRIORITY, &shared);
	// Suspending a thread that has not started yet changes nothing.
	EXPECT_EQ(B_OK, suspend_thread(thread));
	resume_thread(thread);
	// Stage 1 alone is not enough: it is stored just before the suspension, and a resume sent in
	// between would come too early.
	WaitUntil([&] { return shared.stage == 1 && StateOf(thread) == B_THREAD_SUSPENDED; });
	EXPECT_EQ(1, shared.stage);
	EXPECT_EQ(B_OK, resume_thread(thread));
	wait_for_thread(thread, nullptr);
	EXPECT_EQ(2, shared.stage);

	// A running thread stops the next time it blocks in the kit.
	sem_id gate = create_sem(0, "gate");
	sem_id blocked = create_sem(0, "blocked");
	struct Pair {
		sem_id gate;
		sem_id blocked;
	} pair = { gate, blocked };
	thread = spawn_thread(
		[](void* data) -> int32 {
			Pair* pair = static_cast<Pair*>(data);
			acquire_sem(pair->gate);
			return acquire_sem_etc(pair->blocked, 1, B_RELATIVE_TIMEOUT, 0);
		},
		"suspended later", B_NORMAL_PRIORITY, &pair);
	resume_thread(thread);
	WaitUntil([&] { return StateOf(thread) == B_THREAD_WAITING; });
	EXPECT_EQ(B_OK, suspend_thread(thread));
	release_sem(gate);
	// The release satisfies the acquire on the gate, but the thread must then show up as suspended
	// instead of running to its end.
	WaitUntil([&] { return StateOf(thread) == B_THREAD_SUSPENDED; });
	EXPECT_EQ(B_OK, resume_thread(thread));
	status_t result = B_OK;
	wait_for_thread(thread, &result);
	// This is the result of the poll on a semaphore with count 0, which proves that the thread
	// went on after the resume.
	EXPECT_EQ(B_WOULD_BLOCK, result);
	// The caller is running, so there is no suspension to end.
	EXPECT_EQ(B_BAD_THREAD_STATE, resume_thread(find_thread(nullptr)));
	delete_sem(gate);
	delete_sem(blocked);
}


TEST(ThreadTest, ThreadIdsAreNotReused)
{
	thread_id previous = 0;
	for (int i = 0; i < 20; i++) {
		thread_id thread = spawn_thread(ReturnData, "short lived", B_NORMAL_PRIORITY, nullptr);
		// Ids must grow, even though each earlier thread has ended and been collected. Starting
		// from 0 also makes the first id prove itself positive.
		EXPECT_GT(thread, previous);
		previous = thread;
		wait_for_thread(thread, nullptr);
	}
}


TEST(ThreadTest, SnoozeSleepsAtLeastAsLongAsAsked)
{
	bigtime_t start = system_time();
	EXPECT_EQ(B_OK, snooze(10000));
	// Only the lower bound is checked, as a sleeper may wake later than asked.
	EXPECT_GE(system_time() - start, 10000);
	bigtime_t until = system_time() + 10000;
	EXPECT_EQ(B_OK, snooze_until(until, B_SYSTEM_TIMEBASE));
	EXPECT_GE(system_time(), until);
	EXPECT_EQ(B_BAD_VALUE, snooze_until(until, 1));
	EXPECT_GT(estimate_max_scheduling_latency(-1), 0);
}


TEST(ThreadTest, TheMailboxHoldsOneMessageAndItsSenderWaits)
{
	struct Mail {
		int32 code = 0;
		thread_id sender = -1;
		char text[4] = {};
	};
	// Static, so that the entry lambda reaches it without a capture. A lambda that captures does
	// not convert to the function pointer that spawn_thread takes.
	static Mail sMail[2];
	thread_id receiver = spawn_thread(
		[](void*) -> int32 {
			// Each read offers 3 of the 4 zeroed bytes, which keeps the last one as the null:
			// "first" arrives as "fir".
			for (Mail& mail : sMail)
				mail.code = receive_data(&mail.sender, mail.text, sizeof(mail.text) - 1);
			return B_OK;
		},
		"receiver", B_NORMAL_PRIORITY, nullptr);
	EXPECT_FALSE(has_data(receiver));
	// Taken in before the receiver runs, and cut to the room it offers.
	ASSERT_EQ(B_OK, send_data(receiver, 7, "first", 6));
	EXPECT_TRUE(has_data(receiver));

	// The second waits until the first is taken out.
	std::atomic<bool> secondSent = false;
	std::atomic<thread_id> sender = -1;
	std::thread second([&] {
		sender = find_thread(nullptr);
		EXPECT_EQ(B_OK, send_data(receiver, 8, "ab", 2));
		secondSent = true;
	});
	// StateOf fails the test for an unknown id, so the id must be stored before the state is asked
	// for.
	WaitUntil([&] { return sender >= 0 && StateOf(sender) == B_THREAD_WAITING; });
	// The receiver has not been resumed, so the first message still fills the mailbox.
	EXPECT_FALSE(secondSent.load());
	resume_thread(receiver);
	second.join();
	wait_for_thread(receiver, nullptr);

	EXPECT_EQ(7, sMail[0].code);
	EXPECT_EQ(find_thread(nullptr), sMail[0].sender);
	EXPECT_STREQ("fir", sMail[0].text);
	EXPECT_EQ(8, sMail[1].code);
	EXPECT_EQ(sender.load(), sMail[1].sender);
	EXPECT_STREQ("ab", sMail[1].text);

	EXPECT_EQ(B_BAD_THREAD_ID, send_data(receiver, 1, nullptr, 0));
	EXPECT_FALSE(has_data(receiver));
}


TEST(ThreadTest, AReceiverWaitsAndASenderToAThreadThatEndsIsToldSo)
{
	// receive_data returns the code of the message, so the 99 sent below becomes the exit value.
	thread_id waiter
		= spawn_thread([](void*) -> int32 { return receive_data(nullptr, nullptr, 0); }, "waiter",
			B_NORMAL_PRIORITY, nullptr);
	resume_thread(waiter);
	WaitUntil([&] { return StateOf(waiter) == B_THREAD_RECEIVING; });
	ASSERT_EQ(B_OK, send_data(waiter, 99, nullptr, 0));
	status_t result = 0;
	wait_for_thread(waiter, &result);
	EXPECT_EQ(99, result);

	// A full mailbox of a thread that then ends no longer holds its sender.
	thread_id quitter = spawn_thread(
		[](void*) -> int32 { return snooze(20000); }, "quitter", B_NORMAL_PRIORITY, nullptr);
	ASSERT_EQ(B_OK, send_data(quitter, 1, nullptr, 0));
	// The thread sleeps for 20 ms and never receives. The second send can therefore end only when
	// the thread does.
	resume_thread(quitter);
	EXPECT_EQ(B_BAD_THREAD_ID, send_data(quitter, 2, nullptr, 0));
}


TEST(ThreadTest, SystemInfoAndTheClocks)
{
	system_info info;
	ASSERT_EQ(B_BAD_VALUE, get_system_info(nullptr));
	ASSERT_EQ(B_OK, get_system_info(&info));
	EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), info.cpu_count);
	EXPECT_GT(info.max_pages, 0);
	EXPECT_GT(info.used_pages, 0);
	EXPECT_LE(info.used_pages, info.max_pages);
	EXPECT_GT(info.used_threads, 0);

	// One more thread while it lives.
	thread_id extra = spawn_thread(ReturnData, "extra", B_NORMAL_PRIORITY, nullptr);
	// The extra thread is only spawned and not yet running, but it counts already.
	system_info more;
	ASSERT_EQ(B_OK, get_system_info(&more));
	// At least one more and not exactly one, since other threads may have started in between.
	EXPECT_GE(more.used_threads, info.used_threads + 1);
	wait_for_thread(extra, nullptr);

	// The boot time and the real-time clock agree with the host's clock.
	bigtime_t now = (bigtime_t)time(nullptr) * 1000000;
	// time() drops the part of a second, so the two may differ by almost a second without any
	// fault. The tolerance is 2e6 microseconds, two seconds.
	EXPECT_NEAR(double(info.boot_time + system_time()), double(now), 2e6);
	EXPECT_NEAR(double(real_time_clock()), double(time(nullptr)), 2);
}


TEST(ThreadTest, AtomicCallsReturnTheOldValue)
{
	vint32 value = 5;
	EXPECT_EQ(5, atomic_add(&value, 3));
	EXPECT_EQ(8, value);
	// The old value 8 comes back, and 8 - 10 leaves -2.
	EXPECT_EQ(8, atomic_add(&value, -10));
	EXPECT_EQ(-2, value);
	value = 0x0f;
	EXPECT_EQ(0x0f, atomic_or(&value, 0xf0));
	EXPECT_EQ(0xff, value);
	EXPECT_EQ(0xff, atomic_and(&value, 0x3c));
	EXPECT_EQ(0x3c, value);

	// Many threads adding at once lose nothing.
	vint32 counter = 0;
	std::vector<std::thread> adders;
	for (int i = 0; i < 4; i++) {
		adders.emplace_back([&] {
			for (int k = 0; k < 10000; k++)
				atomic_add(&counter, 1);
		});
	}
	for (std::thread& adder : adders)
		adder.join();
	EXPECT_EQ(40000, counter);
	uchar byte = 255;
	// The sum is an int, 256, and the cast back to uchar wraps it to 0.
	EXPECT_EQ(0, uchar(byte + 1));
}


namespace {

// What a thread that is killed was doing, and whether it ever went on.
struct KillCase {
	const char* name;
	std::function<void()> wait;
	// The thread is in its wait once its state is this.
	thread_state waiting;
};


// The flag is set by the statement right after the wait, so it stays false only if the kill
// stopped the thread from going on.
struct KillTarget {
	const KillCase* test;
	std::atomic<bool> wentOn = false;
};

}


TEST(ThreadTest, AKilledThreadEndsWhereverItWaitsAndGoesNoFurther)
{
	sem_id never = create_sem(0, "never released");
	port_id empty = create_port(1, "empty");
	port_id full = create_port(1, "full");
	ASSERT_EQ(B_OK, write_port(full, 1, nullptr, 0));
	// This thread queues on the semaphore before those that get killed. It is also the one that
	// the case "another thread" waits for, so it must live until the loop is over.
	thread_id forever
		= spawn_thread([](void* data) -> int32 { return acquire_sem(*static_cast<sem_id*>(data)); },
			"waits for ever", B_NORMAL_PRIORITY, &never);
	resume_thread(forever);

	const KillCase kCases[] = {
		{ "a semaphore", [&] { acquire_sem(never); }, B_THREAD_WAITING },
		{ "a semaphore, with a timeout",
			[&] { acquire_sem_etc(never, 1, B_RELATIVE_TIMEOUT, 60000000); }, B_THREAD_WAITING },
		{ "reading a port", [&] { read_port(empty, nullptr, nullptr, 0); }, B_THREAD_RECEIVING },
		{ "writing a full port", [&] { write_port(full, 2, nullptr, 0); }, B_THREAD_WAITING },
		{ "its mailbox", [&] { receive_data(nullptr, nullptr, 0); }, B_THREAD_RECEIVING },
		{ "a sleep", [&] { snooze(60000000); }, B_THREAD_ASLEEP },
		{ "another thread", [&] { wait_for_thread(forever, nullptr); }, B_THREAD_WAITING },
		{ "a suspension", [&] { suspend_thread(find_thread(nullptr)); }, B_THREAD_SUSPENDED },
	};
	for (const KillCase& test : kCases) {
		SCOPED_TRACE(test.name);
		// The thread holds a pointer to this local, which is valid because wait_for_thread below
		// returns before the round ends.
		KillTarget target { &test };
		thread_id thread = spawn_thread(
			[](void* data) -> int32 {
				KillTarget* target = static_cast<KillTarget*>(data);
				target->test->wait();
				target->wentOn = true;
				return B_OK;
			},
			"killed", B_NORMAL_PRIORITY, &target);
		resume_thread(thread);
		WaitUntil([&] { return StateOf(thread) == test.waiting; });
		ASSERT_EQ(test.waiting, StateOf(thread));
		EXPECT_EQ(B_OK, kill_thread(thread));
		status_t result = B_OK;
		// A killed thread is still collected with a wait, and B_INTERRUPTED takes the place of its
		// exit value. After that its id is no longer known.
		EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
		EXPECT_EQ(B_INTERRUPTED, result);
		EXPECT_FALSE(target.wentOn);
		EXPECT_EQ(B_BAD_THREAD_ID, kill_thread(thread));
	}

	// The killed waiters left the queues: what is released goes to those
	// that still wait, and the port that was full still holds only its
	// message.
	thread_id later
		= spawn_thread([](void* data) -> int32 { return acquire_sem(*static_cast<sem_id*>(data)); },
			"waits after the killed ones", B_NORMAL_PRIORITY, &never);
	resume_thread(later);
	WaitUntil([&] { return StateOf(later) == B_THREAD_WAITING; });
	// Two counts are just enough for the two threads left. Two of the cases waited on this
	// semaphore as well; had one stayed queued, it would have taken a count and the later thread
	// would have gone on waiting.
	EXPECT_EQ(B_OK, release_sem_etc(never, 2, 0));
	for (thread_id waiter : { forever, later }) {
		status_t result = B_ERROR;
		EXPECT_EQ(B_OK, wait_for_thread(waiter, &result));
		EXPECT_EQ(B_OK, result);
	}
	EXPECT_EQ(1, port_count(full));
	delete_sem(never);
	delete_port(empty);
	delete_port(full);
}


TEST(ThreadTest, KillingAThreadThatRunsNeverStartedOrIsTheCaller)
{
	// One that never started never runs.
	Flag flag;
	thread_id thread = spawn_thread(SetFlag, "never started", B_NORMAL_PRIORITY, &flag);
	EXPECT_EQ(B_OK, kill_thread(thread));
	status_t result = B_OK;
	// A wait starts a thread that was merely never resumed, but it must not start one that has
	// been killed.
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(B_INTERRUPTED, result);
	EXPECT_FALSE(flag.set);

	// One that runs ends at its next call that may wait.
	struct Busy {
		std::atomic<int64> rounds = 0;
		sem_id sem;
	} busy;
	busy.sem = create_sem(0, "polled");
	thread = spawn_thread(
		[](void* data) -> int32 {
			Busy* busy = static_cast<Busy*>(data);
			while (true) {
				busy->rounds++;
				// With count 0 and timeout 0 this returns at once, yet it is the call in the loop
				// where the kill takes hold.
				acquire_sem_etc(busy->sem, 1, B_RELATIVE_TIMEOUT, 0);
			}
		},
		"busy", B_NORMAL_PRIORITY, &busy);
	resume_thread(thread);
	// More than ten rounds show that the thread is really looping when it is killed.
	WaitUntil([&] { return busy.rounds > 10; });
	EXPECT_EQ(B_OK, kill_thread(thread));
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(B_INTERRUPTED, result);
	delete_sem(busy.sem);

	// The caller itself ends at once, its stack unwound.
	bool unwound = false;
	thread = spawn_thread(
		[](void* data) -> int32 {
			// A plain return would set the flag as well. Only together with B_INTERRUPTED as the
			// result does it show that the kill unwound the stack.
			Unwound guard(static_cast<bool*>(data));
			kill_thread(find_thread(nullptr));
			return B_OK;
		},
		"kills itself", B_NORMAL_PRIORITY, &unwound);
	EXPECT_EQ(B_OK, wait_for_thread(thread, &result));
	EXPECT_EQ(B_INTERRUPTED, result);
	EXPECT_TRUE(unwound);

	// A thread the kit did not spawn is left to its owner.
	sem_id done = create_sem(0, "done");
	std::atomic<thread_id> foreign = -1;
	std::thread owner([&] {
		foreign = find_thread(nullptr);
		acquire_sem(done);
	});
	// The id starts at -1 and is checked first, as StateOf needs a thread that the kit knows.
	WaitUntil([&] { return foreign >= 0 && StateOf(foreign) == B_THREAD_WAITING; });
	// The refusal leaves the thread blocked on the semaphore, so its owner can still release and
	// join it.
	EXPECT_EQ(B_NOT_ALLOWED, kill_thread(foreign));
	release_sem(done);
	owner.join();
	delete_sem(done);
	EXPECT_EQ(B_BAD_THREAD_ID, kill_thread(-1));
}
