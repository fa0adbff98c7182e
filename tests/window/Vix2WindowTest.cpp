#include <string.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Screen.h>

#include "MediaServer.h"
#include "ServerTesting.h"
#include "Vix2Consumer.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

struct Posted {
	uint32 what;
	int32 width;
	int32 height;
};


// An application that only writes down what reaches it.
class RecordingApplication : public BApplication {
public:
	RecordingApplication()
		: BApplication("application/x-vnd.test-video-window")
	{
	}

	void MessageReceived(BMessage* message) override
	{
		Posted posted = { message->what, -1, -1 };
		message->FindInt32("width", &posted.width);
		message->FindInt32("height", &posted.height);
		std::lock_guard<std::mutex> lock(fLock);
		fPosted.push_back(posted);
	}

	bool QuitRequested() override
	{
		// Quitting is the test's business, not the window's.
		std::lock_guard<std::mutex> lock(fLock);
		fPosted.push_back(Posted { B_QUIT_REQUESTED, -1, -1 });
		return fMayQuit;
	}

	std::vector<Posted> TakePosted()
	{
		std::lock_guard<std::mutex> lock(fLock);
		std::vector<Posted> posted;
		posted.swap(fPosted);
		return posted;
	}

	size_t CountPosted()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fPosted.size();
	}

	std::atomic<bool> fMayQuit { false };

private:
	std::mutex fLock;
	std::vector<Posted> fPosted;
};


class Vix2WindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);
		BPrivate::MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		fRoster = BMediaRoster::Roster(&error);
		ASSERT_NE(fRoster, nullptr);

		fThread = std::thread([this] {
			RecordingApplication application;
			fApplication = &application;
			application.Run();
			fApplication = nullptr;
		});
		WaitUntil([this] { return fApplication.load() != nullptr; });

		fConsumer = new Vix2Consumer(639, 479);
		ASSERT_EQ(fRoster->RegisterNode(fConsumer), B_OK);
		fConsumerNode = fConsumer->Node();
		for (int32 i = 0; i < fApplication.load()->CountWindows(); i++) {
			BWindow* window = fApplication.load()->WindowAt(i);
			if (window != nullptr && strcmp(window->Title(), "Vix2") == 0)
				fWindow = dynamic_cast<Vix2Window*>(window);
		}
		ASSERT_NE(fWindow, nullptr);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		Application()->TakePosted();
	}

	void TearDown() override
	{
		display_mode before;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&before);
		// The consumer's end quits the window.
		fRoster->ReleaseNode(fConsumerNode);
		display_mode after;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&after);
		EXPECT_EQ(memcmp(&before, &after, sizeof(display_mode)), 0);

		if (fApplication.load() != nullptr) {
			fApplication.load()->fMayQuit = true;
			fApplication.load()->PostMessage(B_QUIT_REQUESTED);
		}
		fThread.join();
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	RecordingApplication* Application() { return fApplication.load(); }

	std::vector<Posted> WaitForPosted(size_t count)
	{
		WaitUntil([&] { return Application()->CountPosted() >= count; });
		return Application()->TakePosted();
	}

	BMediaRoster* fRoster = nullptr;
	std::thread fThread;
	std::atomic<RecordingApplication*> fApplication { nullptr };
	Vix2Consumer* fConsumer = nullptr;
	media_node fConsumerNode;
	Vix2Window* fWindow = nullptr;
};

}


TEST_F(Vix2WindowTest, SizeNoticesCarryExtentsTruncated)
{
	struct Case {
		float width;
		float height;
		int32 postedWidth;
		int32 postedHeight;
	};
	const Case cases[] = {
		{ 639, 479, 639, 479 },
		{ 639.75f, 479.5f, 639, 479 },
		{ 0, 0, 0, 0 },
	};
	for (const Case& entry : cases) {
		ASSERT_TRUE(fWindow->Lock());
		fWindow->FrameResized(entry.width, entry.height);
		fWindow->Unlock();
		std::vector<Posted> posted = WaitForPosted(1);
		ASSERT_EQ(posted.size(), 1u);
		EXPECT_EQ(posted[0].what, uint32('_wrs'));
		EXPECT_EQ(posted[0].width, entry.postedWidth);
		EXPECT_EQ(posted[0].height, entry.postedHeight);
	}

	// A real resize reports the new content size the same way.
	ASSERT_TRUE(fWindow->Lock());
	fWindow->ResizeTo(319, 239);
	fWindow->Unlock();
	std::vector<Posted> posted = WaitForPosted(1);
	ASSERT_EQ(posted.size(), 1u);
	EXPECT_EQ(posted[0].what, uint32('_wrs'));
	EXPECT_EQ(posted[0].width, 319);
	EXPECT_EQ(posted[0].height, 239);
}


TEST_F(Vix2WindowTest, AScreenChangeThatKeepsTheSizeStillReports)
{
	ASSERT_EQ(set_screen_space(0, B_16_BIT_800x600, false), B_OK);
	std::vector<Posted> posted = WaitForPosted(1);
	ASSERT_GE(posted.size(), 1u);
	EXPECT_EQ(posted[0].what, uint32('_wrs'));
	EXPECT_EQ(posted[0].width, 639);
	EXPECT_EQ(posted[0].height, 479);
}


TEST_F(Vix2WindowTest, ACloseRequestQuitsTheProgramNotTheWindow)
{
	// As the close box sends it: a message to the window.
	fWindow->PostMessage(B_QUIT_REQUESTED);
	std::vector<Posted> posted = WaitForPosted(1);
	ASSERT_EQ(posted.size(), 1u);
	EXPECT_EQ(posted[0].what, uint32(B_QUIT_REQUESTED));
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_FALSE(fWindow->IsHidden());
	// Asked directly, as the application does while it quits, it agrees.
	EXPECT_TRUE(fWindow->QuitRequested());
	fWindow->Unlock();
}


TEST_F(Vix2WindowTest, ContentStaysOnTheFourPixelGrid)
{
	struct Case {
		BPoint where;
		float width;
	};
	const Case cases[] = {
		{ BPoint(85, 104), 639 },
		{ BPoint(101, 50), 321 },
		{ BPoint(3, 7), 637 },
		{ BPoint(250, 300), 174 },
	};
	for (const Case& entry : cases) {
		ASSERT_TRUE(fWindow->Lock());
		fWindow->MoveTo(entry.where);
		fWindow->ResizeTo(entry.width, 200);
		BRect frame = fWindow->Frame();
		fWindow->Unlock();
		EXPECT_EQ(int32(frame.left) % 4, 0) << frame.left;
		EXPECT_EQ(int32(frame.Width() + 1) % 4, 0) << frame.Width();
		EXPECT_EQ(frame.top, entry.where.y);
	}
}
