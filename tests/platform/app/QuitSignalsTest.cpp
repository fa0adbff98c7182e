#include "QuitSignals.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <Looper.h>


namespace {

// Counts the requests to quit and refuses them, as a program busy saving
// would.
class QuitCounter : public BLooper {
public:
	QuitCounter()
		: BLooper("quit counter"),
		  fAsked(create_sem(0, "asked"))
	{
	}

	~QuitCounter() override { delete_sem(fAsked); }

	bool QuitRequested() override
	{
		release_sem(fAsked);
		return false;
	}

	status_t WaitForRequest() { return acquire_sem_etc(fAsked, 1, B_RELATIVE_TIMEOUT, 10000000); }

private:
	sem_id fAsked;
};


TEST(QuitSignalsTest, EachQuitSignalAsksTheApplicationToQuit)
{
	QuitCounter* counter = new QuitCounter();
	counter->Run();
	{
		QuitSignals signals;
		ASSERT_EQ(B_OK, signals.Start(BMessenger(counter)));
		EXPECT_EQ(B_BUSY, QuitSignals().Start(BMessenger(counter)));
		// As another process sends it: this thread leaves it to the signal
		// thread now.
		kill(getpid(), SIGTERM);
		EXPECT_EQ(B_OK, counter->WaitForRequest());
	}
	// Stopped, the process is back to the signal's own action; a new start
	// counts from one again.
	QuitSignals again;
	ASSERT_EQ(B_OK, again.Start(BMessenger(counter)));
	kill(getpid(), SIGINT);
	EXPECT_EQ(B_OK, counter->WaitForRequest());
	again.Stop();
	counter->Lock();
	counter->Quit();
}


TEST(QuitSignalsTest, ASecondQuitSignalEndsTheProcessAtOnce)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	auto signalTimes = [](int count) {
		QuitSignals signals;
		signals.Start(BMessenger());
		// Each is taken by the signal thread; the pause lets it.
		for (int i = 0; i < count; i++) {
			kill(getpid(), SIGTERM);
			snooze(200000);
		}
		_exit(7);
	};
	EXPECT_EXIT(signalTimes(1), ::testing::ExitedWithCode(7), "");
	EXPECT_EXIT(signalTimes(2), ::testing::ExitedWithCode(128 + SIGTERM), "");
}

} // namespace
