/*
 * Runs a live Vix2Window against a test server and checks the messages it sends to the
 * application, its frame and the screen mode. The fixture starts the server, then a recording
 * application on a thread of its own, then a consumer that brings the window with it. The tests
 * act on that window from the test's thread, while what it posts collects in the application under
 * a lock until a test takes it out and compares it. Since the work is spread over threads, a check
 * has to follow a wait: Command() for a message sent to the window, WaitForPosted() after a direct
 * call.
 */
#include <math.h>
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
#include <Messenger.h>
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
		{
			std::lock_guard<std::mutex> lock(fLock);
			fPosted.push_back(posted);
		}
		// The record is stored before the reply goes out, so a sender that waits for the reply, as
		// Command() does with kDrain, finds it in the list afterwards.
		if (message->IsSourceWaiting())
			message->SendReply(B_REPLY);
	}

	bool QuitRequested() override
	{
		// Quitting is the test's business, not the window's.
		std::lock_guard<std::mutex> lock(fLock);
		fPosted.push_back(Posted { B_QUIT_REQUESTED, -1, -1 });
		// False until TearDown() sets the flag, so a close request that a test provokes is
		// recorded without ending the application under it.
		return fMayQuit;
	}

	std::vector<Posted> TakePosted()
	{
		std::lock_guard<std::mutex> lock(fLock);
		std::vector<Posted> posted;
		// Swapping hands over the records and empties the list under one lock, so a message that
		// arrives meanwhile lands wholly in this batch or in the next.
		posted.swap(fPosted);
		return posted;
	}

	size_t CountPosted()
	{
		std::lock_guard<std::mutex> lock(fLock);
		return fPosted.size();
	}

	// Written by the test's thread and read by the application's, hence atomic.
	std::atomic<bool> fMayQuit { false };

private:
	std::mutex fLock;
	std::vector<Posted> fPosted;
};


class Vix2WindowTest : public testing::Test {
protected:
	// SetUp() asks for this after construction, so an override in a derived fixture takes effect.
	virtual const char* ScreenMode() { return "1024x768x32"; }

	void SetUp() override
	{
		ASSERT_EQ(ServerTesting::Start(ScreenMode()), B_OK);
		BPrivate::MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		fRoster = BMediaRoster::Roster(&error);
		ASSERT_NE(fRoster, nullptr);

		// The application is constructed on the thread that runs it and lives on that thread's
		// stack. The pointer is therefore valid only until Run() returns, and it is cleared before
		// the object goes.
		fThread = std::thread([this] {
			RecordingApplication application;
			fApplication = &application;
			application.Run();
			fApplication = nullptr;
		});
		WaitUntil([this] { return fApplication.load() != nullptr; });

		// These are extents, one less than the pixel count: 639 by 479 is a window of 640 by 480
		// pixels.
		fConsumer = new Vix2Consumer(639, 479);
		ASSERT_EQ(fRoster->RegisterNode(fConsumer), B_OK);
		fConsumerNode = fConsumer->Node();
		// The window is found by its title among the application's windows. A window of another
		// class leaves fWindow null, which the assertion below catches.
		for (int32 i = 0; i < fApplication.load()->CountWindows(); i++) {
			BWindow* window = fApplication.load()->WindowAt(i);
			if (window != nullptr && strcmp(window->Title(), "Vix2") == 0)
				fWindow = dynamic_cast<Vix2Window*>(window);
		}
		ASSERT_NE(fWindow, nullptr);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		// Drops what opening the window posted, so that each test starts with an empty list and
		// can demand exact counts.
		Application()->TakePosted();
	}

	void TearDown() override
	{
		// The mode is read on both sides of the release, because the end of the consumer must not
		// change the screen.
		display_mode before;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&before);
		// The consumer's end quits the window.
		fRoster->ReleaseNode(fConsumerNode);
		display_mode after;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&after);
		EXPECT_EQ(memcmp(&before, &after, sizeof(display_mode)), 0);

		if (fApplication.load() != nullptr) {
			// The permission has to come before the request: refused, the application would keep
			// running and the join below would wait forever.
			fApplication.load()->fMayQuit = true;
			fApplication.load()->PostMessage(B_QUIT_REQUESTED);
		}
		fThread.join();
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	RecordingApplication* Application() { return fApplication.load(); }

	// Posts message to the window and waits until it has been handled,
	// along with everything it posted to the application; what it posted.
	std::vector<Posted> Command(BMessage message)
	{
		// The window handles its messages in order, so the reply to the frame request that follows
		// proves that this one is done.
		fWindow->PostMessage(&message);
		BMessage frame(B_GET_PROPERTY);
		frame.AddSpecifier("Frame");
		BMessage reply;
		EXPECT_EQ(BMessenger(fWindow).SendMessage(&frame, &reply), B_OK);
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		// The frame requests of the platform's own notices are answered too.
		EXPECT_EQ(BMessenger(fWindow).SendMessage(&frame, &reply), B_OK);
		// Queued behind whatever the window has posted by now, and answered only after being
		// recorded. Once the reply is here, the earlier messages are in the list too, and the
		// marker itself is the last entry.
		BMessage drain(kDrain);
		EXPECT_EQ(BMessenger(Application()).SendMessage(&drain, &reply), B_OK);
		std::vector<Posted> posted = Application()->TakePosted();
		EXPECT_FALSE(posted.empty());
		if (!posted.empty() && posted.back().what == kDrain)
			posted.pop_back();
		return posted;
	}

	static BMessage Size(float width, float height)
	{
		BMessage message('size');
		message.AddFloat("width", width);
		message.AddFloat("height", height);
		return message;
	}

	static constexpr uint32 kDrain = 'drn?';

	// For changes made by calling the window directly. It takes the whole list, so it may return
	// more than count; tests that need an exact number check the size.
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


// The extents are cut, not rounded: 639.75 by 479.5 is posted as 639 by 479, and a zero extent is
// posted as zero.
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
		// The call comes from outside the window's own thread, so the window must be locked around
		// it.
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


// The window still fits into 800 by 600 and keeps its 639 by 479, yet the application must hear of
// the change. More than one notice is accepted here; only the first is checked.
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


// The left edge and the width in pixels must both be multiples of four. None of the left edges
// asked for is one, and of the widths only 639, which is 640 pixels, already fits; 321 would be
// 322 pixels. The top is free and must come out as asked. Which way the window rounds is left
// open.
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


// The first two codes arrive unchanged, while 'hoge' must reach the application as
// B_SCREEN_CHANGED. One command may cause just one message.
TEST_F(Vix2WindowTest, RequestsForTheApplicationArePassedOn)
{
	const struct {
		uint32 command;
		uint32 posted;
	} cases[] = {
		{ 'copn', 'copn' },
		{ 'cqui', 'cqui' },
		{ 'hoge', B_SCREEN_CHANGED },
	};
	for (const auto& entry : cases) {
		std::vector<Posted> posted = Command(BMessage(entry.command));
		ASSERT_EQ(posted.size(), 1u);
		EXPECT_EQ(posted[0].what, entry.posted);
	}
}


TEST_F(Vix2WindowTest, APresetOfTheCurrentSizePostsNothingAndHidesNothing)
{
	// Hiding the window stops its direct access, so an unchanged count of stops shows that it was
	// never hidden, even for a moment.
	int32 stops = ServerTesting::CountDirectStops(fWindow);
	BRect frame = fWindow->Frame();
	EXPECT_TRUE(Command(Size(639, 479)).empty());
	EXPECT_EQ(fWindow->Frame(), frame);
	EXPECT_EQ(ServerTesting::CountDirectStops(fWindow), stops);

	// Another size hides the window around the change and reports it.
	std::vector<Posted> posted = Command(Size(319, 239));
	ASSERT_EQ(posted.size(), 1u);
	EXPECT_EQ(posted[0].what, uint32('_wrs'));
	EXPECT_EQ(posted[0].width, 319);
	EXPECT_EQ(posted[0].height, 239);
	EXPECT_EQ(ServerTesting::CountDirectStops(fWindow), stops + 1);
}


TEST_F(Vix2WindowTest, ExtentsAreTakenAsTheWindowServerAcceptsThem)
{
	float minWidth;
	float maxWidth;
	float minHeight;
	float maxHeight;
	ASSERT_TRUE(fWindow->Lock());
	fWindow->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	fWindow->Unlock();

	struct Case {
		float width;
		float height;
		float expectedHeight;
	};
	// The ordinary 319 by 239 stands between the extremes so that the next case is a real change;
	// a size the window already has would post nothing. Not-a-number is expected to end at the
	// lower limit, and infinity at the upper one.
	const Case cases[] = {
		{ NAN, NAN, minHeight },
		{ 319, 239, 239 },
		{ -5, -1e30f, minHeight },
		{ INFINITY, INFINITY, maxHeight },
		{ 319, 239, 239 },
		{ 1e9f, 3e9f, maxHeight },
	};
	for (const Case& entry : cases) {
		SCOPED_TRACE(testing::Message() << entry.width << " by " << entry.height);
		std::vector<Posted> posted = Command(Size(entry.width, entry.height));
		BRect frame = fWindow->Frame();
		EXPECT_EQ(frame.Height(), entry.expectedHeight);
		EXPECT_TRUE(isfinite(frame.left) && isfinite(frame.top));
		ASSERT_FALSE(posted.empty());
		// A change may bring several notices, and the last one must give the final height. The
		// width is not compared.
		EXPECT_EQ(posted.back().height, int32(entry.expectedHeight));
	}

	// A 'size' without fields asks for 640 by 480 extents.
	std::vector<Posted> posted = Command(BMessage('size'));
	// The default height is an extent of 480, one more than the 479 the window opens with.
	EXPECT_EQ(fWindow->Frame().Height(), 480);
	ASSERT_FALSE(posted.empty());
	EXPECT_EQ(posted.back().height, 480);
}


TEST_F(Vix2WindowTest, FullScreenFromAnotherSizeReportsThroughTheResizeNotice)
{
	// Starts from a smaller size, so that entering full screen really resizes the window.
	Command(Size(319, 239));
	std::vector<Posted> posted = Command(BMessage(B_ZOOM));
	ASSERT_FALSE(posted.empty());
	EXPECT_EQ(posted.back().what, uint32('_wrs'));
	EXPECT_EQ(posted.back().width, 639);
	EXPECT_EQ(posted.back().height, 479);
	EXPECT_EQ(fWindow->Frame(), BRect(0, 0, 639, 479));
	EXPECT_EQ(BScreen(fWindow).Frame(), BRect(0, 0, 639, 479));
	// Leaves full screen again before TearDown() compares the modes around the consumer's end.
	Command(BMessage(B_ZOOM));
}


TEST_F(Vix2WindowTest, OnAllWorkspacesOffLeavesTheWindowOnTheActiveOne)
{
	Command(BMessage('awks'));
	EXPECT_EQ(fWindow->Workspaces(), B_ALL_WORKSPACES);
	// Another workspace becomes active between the two toggles, which tells the active one from
	// the one the window was opened on. The expected mask has only bit 3 set, that is 8.
	activate_workspace(3);
	Command(BMessage('awks'));
	EXPECT_EQ(fWindow->Workspaces(), 1u << 3);
	activate_workspace(0);
}


TEST_F(Vix2WindowTest, FloatingInFullScreenASizeStillLeavesFullScreen)
{
	BRect windowed = fWindow->Frame();
	Command(BMessage(B_ZOOM));
	ASSERT_EQ(fWindow->Frame(), BRect(0, 0, 639, 479));
	Command(BMessage('atop'));
	EXPECT_EQ(fWindow->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
	// No window of another size is left in the full-screen mode: the mode
	// the window found comes back, and the size is centred on the frame it
	// had before.
	Command(Size(319, 239));
	EXPECT_EQ(BScreen(fWindow).Frame(), BRect(0, 0, 1023, 767));
	// The expected frame lies half the new extents to either side of the old centre. A windowed
	// frame from 84 to 723, say, has its centre at 403.5, and an extent of 319 then runs from 244
	// to 563.
	BPoint centre((windowed.left + windowed.right) / 2, (windowed.top + windowed.bottom) / 2);
	EXPECT_EQ(fWindow->Frame(),
		BRect(centre.x - 159.5f, centre.y - 119.5f, centre.x + 159.5f, centre.y + 119.5f));
	Command(BMessage('atop'));
	EXPECT_EQ(fWindow->Feel(), B_NORMAL_WINDOW_FEEL);
	EXPECT_EQ(fWindow->Look(), B_TITLED_WINDOW_LOOK);
}


namespace {

// In the consumer's place: writes down the notices the window hands on.
class NoticeRecorder : public VDirectClient {
public:
	struct Notice {
		uint32 state;
		clipping_rect bounds;
	};

	void SwitchContext(direct_buffer_info* info) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		// The mask drops the flags that say what changed, leaving plain start, stop or modify to
		// compare with. The values are copied because the test looks at them after the call.
		fNotices.push_back(
			{ uint32(info->buffer_state & B_DIRECT_MODE_MASK), info->window_bounds });
	}

	std::vector<Notice> Take()
	{
		std::lock_guard<std::mutex> lock(fLock);
		std::vector<Notice> notices;
		notices.swap(fNotices);
		return notices;
	}

private:
	std::mutex fLock;
	std::vector<Notice> fNotices;
};

}


TEST_F(Vix2WindowTest, FullScreenIsEnteredAndLeftWhileTheWindowIsHidden)
{
	// Neither in the new mode at its old place nor in the old mode at the
	// new one: stopped before the mode changes, started once it is all
	// done.
	NoticeRecorder recorder;
	// The frame is already on the four-pixel grid, with 400 as its left edge and 320 pixels of
	// width, so leaving full screen must restore it exactly.
	Vix2Window* window
		= new Vix2Window(&recorder, BRect(400, 300, 719, 539), "Recorded", B_TITLED_WINDOW_LOOK,
			B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE);
	window->Show();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	recorder.Take();
	const struct {
		const char* step;
		clipping_rect shown;
	} kSteps[] = {
		{ "entering", { 0, 0, 639, 479 } },
		{ "leaving", { 400, 300, 719, 539 } },
	};
	for (const auto& step : kSteps) {
		SCOPED_TRACE(step.step);
		window->PostMessage(B_ZOOM);
		BMessage frame(B_GET_PROPERTY);
		frame.AddSpecifier("Frame");
		BMessage reply;
		ASSERT_EQ(BMessenger(window).SendMessage(&frame, &reply), B_OK);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		std::vector<NoticeRecorder::Notice> notices = recorder.Take();
		// Exactly one stop and one start: a notice in between would mean that the window was
		// visible with only the mode or only the frame changed.
		ASSERT_EQ(2u, notices.size());
		EXPECT_EQ(uint32(B_DIRECT_STOP), notices[0].state);
		EXPECT_EQ(uint32(B_DIRECT_START), notices[1].state);
		const clipping_rect& bounds = notices[1].bounds;
		EXPECT_EQ(step.shown.left, bounds.left);
		EXPECT_EQ(step.shown.top, bounds.top);
		EXPECT_EQ(step.shown.right, bounds.right);
		EXPECT_EQ(step.shown.bottom, bounds.bottom);
	}
	ASSERT_TRUE(window->Lock());
	// Quit() needs the lock and deletes the window, so no Unlock() follows. The window must be
	// gone before the test returns, since it points at the recorder on this stack.
	window->Quit();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
}


namespace {

// A desktop already in the full-screen mode.
class SmallScreenWindowTest : public Vix2WindowTest {
protected:
	const char* ScreenMode() override { return "640x480x32"; }
};

}


TEST_F(SmallScreenWindowTest, FullScreenAtTheSameSizeStillReports)
{
	// Neither the mode nor the size changes: only the window says so.
	std::vector<Posted> posted = Command(BMessage(B_ZOOM));
	ASSERT_EQ(posted.size(), 1u);
	EXPECT_EQ(posted[0].what, uint32('_wrs'));
	EXPECT_EQ(posted[0].width, 639);
	EXPECT_EQ(posted[0].height, 479);
	EXPECT_EQ(fWindow->Frame(), BRect(0, 0, 639, 479));
}


TEST_F(SmallScreenWindowTest, LeavingAFullScreenNeverEnteredKeepsTheSize)
{
	// Brought to cover the screen by a move.
	ASSERT_TRUE(fWindow->Lock());
	fWindow->MoveTo(0, 0);
	fWindow->Unlock();
	// True without any zoom, because the window now covers the screen. The zoom that follows is
	// thus a leave with no enter before it.
	ASSERT_TRUE(fWindow->IsFullScreen());
	Command(BMessage(B_ZOOM));
	EXPECT_EQ(fWindow->Frame(), BRect(0, 0, 639, 479));
	EXPECT_FALSE(fWindow->IsHidden());
}
