#include "SignalThread.h"

#include <signal.h>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <OS.h>

#include "KernelCensus.h"
#include "WaitUntil.h"

using BPrivate::SignalThread;

namespace {

const bigtime_t kWait = 10000000;


// Counts the calls of a listener, which can be held inside its call.
class Calls {
public:
	Calls()
		: fEntered(create_sem(0, "entered")),
		  fGate(create_sem(0, "gate"))
	{
	}

	~Calls()
	{
		delete_sem(fEntered);
		delete_sem(fGate);
	}

	SignalThread::Listener Listener()
	{
		return [this](int signal) {
			fSignal.store(signal);
			release_sem(fEntered);
			if (fHeld.load())
				acquire_sem(fGate);
			fCount++;
		};
	}

	// The next call comes; false when none does.
	bool WaitForCall() { return acquire_sem_etc(fEntered, 1, B_RELATIVE_TIMEOUT, kWait) == B_OK; }
	// Calls from now on wait inside until Open.
	void Hold() { fHeld.store(true); }
	// Lets the call held inside go on, and those after it.
	void Open()
	{
		fHeld.store(false);
		release_sem(fGate);
	}

	std::atomic<int32> fCount { 0 };
	std::atomic<int> fSignal { 0 };

private:
	sem_id fEntered;
	sem_id fGate;
	std::atomic<bool> fHeld { false };
};


sighandler_t
HandlerOf(int signal)
{
	struct sigaction current;
	sigaction(signal, nullptr, &current);
	return current.sa_handler;
}


TEST(SignalThreadTest, EachSignalReachesItsOwnListenerWhileAnyIsWatched)
{
	signal(SIGUSR1, SIG_IGN);
	signal(SIGUSR2, SIG_IGN);
	// The test's own thread is counted from its first call.
	find_thread(nullptr);
	int32 threads = BPrivate::count_live_threads();
	Calls first;
	Calls second;
	ASSERT_EQ(B_OK, SignalThread::Watch(SIGUSR1, first.Listener()));
	ASSERT_EQ(B_OK, SignalThread::Watch(SIGUSR2, second.Listener()));
	EXPECT_EQ(B_BUSY, SignalThread::Watch(SIGUSR1, second.Listener()));
	EXPECT_EQ(threads + 1, BPrivate::count_live_threads()) << "one thread for both";

	ASSERT_EQ(0, raise(SIGUSR2));
	ASSERT_TRUE(second.WaitForCall());
	EXPECT_EQ(SIGUSR2, second.fSignal.load());
	ASSERT_EQ(0, raise(SIGUSR1));
	ASSERT_TRUE(first.WaitForCall());
	EXPECT_EQ(SIGUSR1, first.fSignal.load());

	// One given back, the other still reaches its listener.
	SignalThread::Unwatch(SIGUSR1);
	EXPECT_EQ(SIG_IGN, HandlerOf(SIGUSR1));
	ASSERT_EQ(0, raise(SIGUSR1));
	ASSERT_EQ(0, raise(SIGUSR2));
	ASSERT_TRUE(second.WaitForCall());

	SignalThread::Unwatch(SIGUSR2);
	EXPECT_EQ(SIG_IGN, HandlerOf(SIGUSR2));
	EXPECT_EQ(1, first.fCount.load());
	EXPECT_EQ(2, second.fCount.load());
	// The thread has ended; the kernel's record of it goes a little later.
	WaitUntil([&] { return BPrivate::count_live_threads() == threads; });
	signal(SIGUSR1, SIG_DFL);
	signal(SIGUSR2, SIG_DFL);
}


TEST(SignalThreadTest, SignalsDuringACallMakeOneMoreAndUnwatchWaitsForTheCall)
{
	Calls calls;
	ASSERT_EQ(B_OK, SignalThread::Watch(SIGUSR1, calls.Listener()));
	calls.Hold();
	ASSERT_EQ(0, raise(SIGUSR1));
	ASSERT_TRUE(calls.WaitForCall());
	for (int i = 0; i < 3; i++)
		ASSERT_EQ(0, raise(SIGUSR1));
	calls.Open();
	ASSERT_TRUE(calls.WaitForCall());

	// Held in its call, the listener keeps Unwatch from returning, also
	// while the thread stays for another signal.
	Calls other;
	ASSERT_EQ(B_OK, SignalThread::Watch(SIGUSR2, other.Listener()));
	calls.Hold();
	ASSERT_EQ(0, raise(SIGUSR1));
	ASSERT_TRUE(calls.WaitForCall());
	std::atomic<int32> countAtReturn { -1 };
	std::atomic<bool> returned { false };
	std::thread unwatcher([&] {
		SignalThread::Unwatch(SIGUSR1);
		countAtReturn.store(calls.fCount.load());
		returned.store(true);
	});
	// However long it is given, it does not return before the call ends;
	// the pause only gives a wrong one time to show.
	snooze(100000);
	EXPECT_FALSE(returned.load());
	calls.Open();
	unwatcher.join();
	EXPECT_EQ(3, countAtReturn.load());
	SignalThread::Unwatch(SIGUSR2);
	EXPECT_EQ(3, calls.fCount.load());
}

} // namespace
