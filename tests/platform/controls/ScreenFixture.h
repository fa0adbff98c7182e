#ifndef VIX2_TESTS_SCREEN_FIXTURE_H
#define VIX2_TESTS_SCREEN_FIXTURE_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include <Looper.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "ServerTesting.h"

// A looper that keeps every message it is sent, for tests to wait for.
class Recorder : public BLooper {
public:
	Recorder()
		: BLooper("recorder")
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == kDrain) {
			message->SendReply(kDrain);
			return;
		}
		std::lock_guard<std::mutex> lock(fLock);
		fMessages.push_back(*message);
		fChanged.notify_all();
	}

	// The first message with code what, waiting up to a few seconds.
	bool WaitFor(uint32 what, BMessage* copy = nullptr, bigtime_t timeout = 5000000)
	{
		std::unique_lock<std::mutex> lock(fLock);
		bool found = fChanged.wait_for(lock, std::chrono::microseconds(timeout), [&] {
			for (const BMessage& message : fMessages) {
				if (message.what == what)
					return true;
			}
			return false;
		});
		if (found && copy != nullptr) {
			for (const BMessage& message : fMessages) {
				if (message.what == what) {
					*copy = message;
					break;
				}
			}
		}
		return found;
	}

	int32 Count(uint32 what)
	{
		std::lock_guard<std::mutex> lock(fLock);
		int32 count = 0;
		for (const BMessage& message : fMessages)
			count += message.what == what ? 1 : 0;
		return count;
	}

	// What has come so far is handled: a synchronous round through the queue.
	void Drain()
	{
		BMessage reply;
		BMessenger(this).SendMessage(kDrain, &reply);
	}

private:
	static constexpr uint32 kDrain = 'drn?';

	std::mutex fLock;
	std::condition_variable fChanged;
	std::deque<BMessage> fMessages;
};


// A headless server with a plain screen for every test.
class ScreenTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(ServerTesting::Start("800x600x32"), B_OK);
		fRecorder = new Recorder();
		fRecorder->Run();
	}

	void TearDown() override
	{
		if (fRecorder->Lock())
			fRecorder->Quit();
		ServerTesting::Stop();
	}

	static void Idle() { ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK); }

	// A shown window, unlocked, at frame.
	template <typename Window = BWindow> static Window* Shown(Window* window)
	{
		window->Show();
		Idle();
		return window;
	}

	static bool SameColor(rgb_color a, rgb_color b)
	{
		return a.red == b.red && a.green == b.green && a.blue == b.blue;
	}

	static std::string ShotPath(const char* name)
	{
		const char* folder = getenv("VIX2_CONTROLS_SHOTS");
		if (folder == nullptr)
			return std::string();
		return std::string(folder) + "/controls-" + name + ".png";
	}

	Recorder* fRecorder = nullptr;
};

#endif
