/*
 * Exercises the application object from construction, with good and bad signatures, through its
 * message loop to quitting, and its cursor calls as well. TestApp notes callbacks in fEvents in
 * the order they come, and its ReadyToRun posts the quit request that lets Run return. BWindow is
 * a looper that registers itself with be_app and answers QuitRequested from a flag, so an
 * application has to exist before a window is made.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <Message.h>
#include <OS.h>

#include "AppServerHooks.h"


// The window kit registers its windows the same way; this one only asks
// whether it may quit.
class BWindow : public BLooper {
public:
	explicit BWindow(bool allowQuit)
		: BLooper("window"),
		  fAllowQuit(allowQuit)
	{
		be_app->_AddWindow(this, this);
	}

	~BWindow() override
	{
		// Unregistered before the flag is raised, so whoever sees the flag finds the window
		// already gone from the application.
		be_app->_RemoveWindow(this);
		if (fDeleted != nullptr)
			fDeleted->store(true);
	}

	bool QuitRequested() override
	{
		fAsked++;
		// Tells a direct call, made with the looper locked, from one that comes while the window
		// handles a message.
		fAskedDirectly = CurrentMessage() == nullptr && IsLocked();
		return fAllowQuit.load();
	}

	std::atomic<bool> fAllowQuit;
	std::atomic<int> fAsked { 0 };
	std::atomic<bool> fAskedDirectly { false };
	std::atomic<bool>* fDeleted = nullptr;
};


namespace {

const char* const kSignature = "application/x-vnd.test-app";


class TestApp : public BApplication {
public:
	TestApp()
		: BApplication(kSignature)
	{
	}

	void ReadyToRun() override
	{
		fEvents.push_back("ready");
		fMessengerValid = be_app_messenger.IsValid();
		PostMessage(B_ABOUT_REQUESTED);
		PostMessage(B_QUIT_REQUESTED);
	}

	void AboutRequested() override { fEvents.push_back("about"); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'erly')
			fEvents.push_back("early");
		else
			BApplication::MessageReceived(message);
	}

	bool QuitRequested() override
	{
		bool quit = BApplication::QuitRequested();
		fEvents.push_back(quit ? "quit" : "refused");
		// Runs after the refusal is noted and before it is returned, so a test can look at the
		// windows at that very moment.
		if (!quit && fOnRefusal)
			fOnRefusal();
		return quit;
	}

	void Pulse() override
	{
		if (++fPulses == 3)
			Quit();
	}

	std::vector<std::string> fEvents;
	std::function<void()> fOnRefusal;
	bool fMessengerValid = false;
	int fPulses = 0;
};

}


TEST(ApplicationTest, BadSignaturesLeaveAnUnusableObject)
{
	const char* signatures[] = { nullptr, "", "vix2", "application/", "text/plain",
		"application/has space", "application/x-vnd.a/b", "application/tab\t" };
	for (const char* signature : signatures) {
		SCOPED_TRACE(signature != nullptr ? signature : "(null)");
		status_t status = B_OK;
		BApplication application(signature, &status);
		EXPECT_EQ(status, B_BAD_VALUE);
		EXPECT_EQ(application.InitCheck(), B_BAD_VALUE);
		// Checked while the failed object still exists: it must not have made itself the current
		// application.
		EXPECT_EQ(be_app, nullptr);
		EXPECT_LT(application.Run(), 0);
	}
	std::string tooLong = "application/" + std::string(300, 'x');
	status_t status = B_OK;
	BApplication application(tooLong.c_str(), &status);
	EXPECT_EQ(status, B_BAD_VALUE);
}


TEST(ApplicationTest, OneApplicationAtATime)
{
	status_t status = B_ERROR;
	{
		BApplication first("application/x-vnd.Marrowdale-Vix2", &status);
		ASSERT_EQ(status, B_OK);
		EXPECT_EQ(be_app, &first);
		EXPECT_TRUE(be_app_messenger.IsValid());
		EXPECT_STREQ(first.Signature(), "application/x-vnd.Marrowdale-Vix2");
		status_t result;
		// The lower-case name has to find an application registered with capitals, so the lookup
		// ignores case.
		BMessenger bySignature("application/x-vnd.marrowdale-vix2", -1, &result);
		EXPECT_EQ(result, B_OK);

		BApplication second(kSignature, &status);
		EXPECT_EQ(status, B_ALREADY_RUNNING);
		EXPECT_EQ(be_app, &first);
	}
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(be_app_messenger.IsValid());
}


TEST(ApplicationTest, RunCallsReadyToRunFirstThenQuits)
{
	TestApp application;
	ASSERT_EQ(application.InitCheck(), B_OK);
	// Queued before the loop starts, yet expected after ReadyToRun; it still comes ahead of the
	// two messages posted there.
	application.PostMessage('erly');
	thread_id thread = application.Run();
	EXPECT_EQ(thread, find_thread(nullptr));
	std::vector<std::string> expected = { "ready", "early", "about", "quit" };
	EXPECT_EQ(application.fEvents, expected);
	EXPECT_TRUE(application.fMessengerValid);
	// The loop has ended: nothing more is taken.
	EXPECT_EQ(be_app_messenger.SendMessage('late'), B_BAD_PORT_ID);
	EXPECT_FALSE(application.IsLaunching());
}


TEST(ApplicationTest, QuitAsksEveryWindowAndStopsAtARefusal)
{
	TestApp application;
	std::atomic<bool> firstDeleted(false), secondDeleted(false);
	BWindow* first = new BWindow(true);
	first->fDeleted = &firstDeleted;
	first->Run();
	BWindow* second = new BWindow(false);
	second->fDeleted = &secondDeleted;
	second->Run();
	ASSERT_EQ(application.CountWindows(), 2);
	EXPECT_EQ(application.WindowAt(0), first);
	EXPECT_EQ(application.WindowAt(2), nullptr);

	int refusals = 0;
	// Called during the first quit request, once the second window has said no. It changes that
	// answer and posts another request, which ends the loop; hence one refusal, then quit.
	application.fOnRefusal = [&] {
		refusals++;
		// The first window agreed and has quit; the second is still there.
		EXPECT_TRUE(firstDeleted.load());
		EXPECT_FALSE(secondDeleted.load());
		EXPECT_EQ(application.CountWindows(), 1);
		EXPECT_TRUE(second->fAskedDirectly.load());
		second->fAllowQuit = true;
		application.PostMessage(B_QUIT_REQUESTED);
	};
	application.Run();

	EXPECT_EQ(refusals, 1);
	EXPECT_TRUE(secondDeleted.load());
	EXPECT_EQ(application.CountWindows(), 0);
	std::vector<std::string> expected = { "ready", "about", "refused", "quit" };
	EXPECT_EQ(application.fEvents, expected);
}


TEST(ApplicationTest, QuitFromAnotherThreadEndsTheLoop)
{
	class WaitingApp : public BApplication {
	public:
		WaitingApp()
			: BApplication(kSignature)
		{
		}
		void ReadyToRun() override
		{
			// Nothing else asks this application to quit. The thread is joined after Run, since
			// destroying a std::thread that is still joinable ends the program.
			fQuitter = std::thread([this] { Quit(); });
		}
		std::thread fQuitter;
	};
	WaitingApp application;
	application.Run();
	application.fQuitter.join();
}


TEST(ApplicationTest, PulsesArriveAtTheRate)
{
	static constexpr bigtime_t kRate = 40000;
	class PulsingApp : public TestApp {
	public:
		// Replaces TestApp's version and so posts no quit request; the third pulse is what ends
		// the loop.
		void ReadyToRun() override
		{
			// Taken before the rate is set, so the first pulse can't seem to come early.
			fStart = system_time();
			SetPulseRate(kRate);
		}
		void Pulse() override
		{
			fTimes.push_back(system_time() - fStart);
			TestApp::Pulse();
		}
		bigtime_t fStart = 0;
		std::vector<bigtime_t> fTimes;
	};
	PulsingApp application;
	application.Run();
	ASSERT_EQ(application.fPulses, 3);
	// The k-th pulse comes no sooner than k periods after the start, and
	// not so late that the rate was plainly not kept.
	for (size_t k = 0; k < application.fTimes.size(); k++) {
		// In microseconds, the first pulse has to come from 40000 up to but not including 1000000,
		// the third from 120000 up to 3000000.
		EXPECT_GE(application.fTimes[k], bigtime_t(k + 1) * kRate) << k;
		EXPECT_LT(application.fTimes[k], bigtime_t(k + 1) * kRate * 25) << k;
	}
}


namespace {

// Kept outside the test because the hooks are plain functions without an argument to carry state.
std::atomic<int> sShown, sHidden, sObscured;

void
CountShow()
{
	sShown++;
}
void
CountHide()
{
	sHidden++;
}
void
CountObscure()
{
	sObscured++;
}

}


TEST(ApplicationTest, CursorCallsReachTheServerHooks)
{
	TestApp application;
	// This pair comes before the hooks are set and isn't counted below.
	application.HideCursor();
	EXPECT_TRUE(application.IsCursorHidden());
	application.ShowCursor();

	// The last three hooks stay null, so the SetCursor call below has to get by without one.
	BPrivate::app_server_hooks hooks
		= { CountShow, CountHide, CountObscure, nullptr, nullptr, nullptr };
	BPrivate::set_app_server_hooks(&hooks);
	application.HideCursor();
	application.ObscureCursor();
	application.ShowCursor();
	application.SetCursor(B_HAND_CURSOR);
	// The table is a local variable, so it has to be unset before the function returns. The hide
	// that follows changes the application's state but not sHidden, which stays at 1.
	BPrivate::set_app_server_hooks(nullptr);
	application.HideCursor();

	EXPECT_EQ(sShown.load(), 1);
	EXPECT_EQ(sHidden.load(), 1);
	EXPECT_EQ(sObscured.load(), 1);
	EXPECT_TRUE(application.IsCursorHidden());
}
