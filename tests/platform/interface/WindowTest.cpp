/*
 * Drives windows and views against a server that the tests start themselves, and checks the
 * outcome in pixels, visible regions, window state and recorded callbacks. The fixture starts a
 * 640 by 480 screen at 32 bits before each of its tests; the cursor and Deskbar tests run without
 * it and start and stop the server on their own. Input goes in through ServerTesting and comes out
 * in hooks that run in the window's thread, so the recording classes hand it over by semaphore,
 * mutex or the window's lock. Drawing is asynchronous as well: every check of a pixel comes after
 * a WaitForIdle().
 */
#include <Window.h>

#include <math.h>

#include <chrono>
#include <mutex>
#include <semaphore>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Application.h>
#include <Deskbar.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <View.h>

#include "Decorator.h"
#include "DisplayBackend.h"
#include "Look.h"
#include "ServerTesting.h"


namespace {

const rgb_color kRed = { 255, 0, 0, 255 };


// A test passes its windows to Keep() and doesn't quit or delete them itself. They are quit while
// the server is still running, which is stopped last.
class ServerTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_EQ(B_OK, ServerTesting::Start("640x480x32")); }

	void TearDown() override
	{
		for (BWindow* window : fWindows) {
			// Quit() has to be called with the window locked, and it deletes the window, so the
			// pointer is of no use afterwards.
			if (window->Lock())
				window->Quit();
		}
		ServerTesting::Stop();
	}

	// Windows the fixture quits at the end.
	template <typename Window> Window* Keep(Window* window)
	{
		// The list holds base pointers, but the caller gets back the type it passed in, so a test
		// can still reach the fields of a RecordingWindow.
		fWindows.push_back(window);
		return window;
	}

	std::vector<BWindow*> fWindows;
};


// Draws a red square at (10, 10) and a line of text, and remembers the
// input it gets with the message that brought it.
class RecordingView : public BView {
public:
	// Without B_WILL_DRAW the view would get no Draw() calls.
	RecordingView(BRect frame)
		: BView(frame, "recording", B_FOLLOW_ALL, B_WILL_DRAW)
	{
	}

	void Draw(BRect) override
	{
		SetHighColor(kRed);
		// Both edges count, so the square is 10 by 10 pixels. In a view at the origin of a window
		// at (100, 100) it covers the screen from (110, 110) to (119, 119).
		FillRect(BRect(10, 10, 19, 19));
		SetHighColor(0, 0, 0);
		DrawString("Hello, BeOS", BPoint(10, 40));
		draws++;
	}

	void MouseDown(BPoint where) override
	{
		// The point is in the view's own coordinates, not the window's or the screen's.
		downWhere = where;
		BMessage* current = Window()->CurrentMessage();
		// Reset for each press, so that a press without a current message leaves -1 and not the
		// buttons of the press before.
		downButtons = -1;
		if (current != nullptr)
			current->FindInt32("buttons", &downButtons);
		downCount++;
		// Released last, so that a test that has acquired it finds the fields above already set.
		received.release();
	}

	void KeyDown(const char* bytes, int32) override
	{
		// The bytes are appended as a null-terminated string and the count is ignored, so a key
		// whose byte is 0 would add nothing.
		keys += bytes;
		received.release();
	}

	// Counted in the window's thread, so a test reads it with the window locked.
	int32 draws = 0;
	BPoint downWhere;
	int32 downButtons = -1;
	int32 downCount = 0;
	std::string keys;
	// Presses and keys both count here, so a test that sends one of each has to acquire once for
	// the first before it waits for the second.
	std::counting_semaphore<64> received { 0 };
};


class RecordingWindow : public BWindow {
public:
	RecordingWindow(BRect frame, const char* title = "Test", uint32 flags = 0)
		: BWindow(frame, title, B_TITLED_WINDOW, flags)
	{
	}

	bool QuitRequested() override
	{
		// Counted before the release, so that the number is up to date once a test has acquired
		// the semaphore.
		quitRequests++;
		asked.release();
		return allowQuit;
	}

	void ScreenChanged(BRect frame, color_space space) override
	{
		screenFrame = frame;
		screenSpace = space;
		screenChanged.release();
	}

	void FrameResized(float width, float height) override
	{
		resized.push_back(BPoint(width, height));
	}

	// While this is false, a request to quit is recorded but refused, and the window stays alive
	// for further checks and for the fixture to quit.
	bool allowQuit = false;
	int32 quitRequests = 0;
	BRect screenFrame;
	color_space screenSpace = B_NO_COLOR_SPACE;
	std::vector<BPoint> resized;
	// Both semaphores promise room for one pending release only, so a test has to acquire one
	// before it causes the next.
	std::binary_semaphore asked { 0 };
	std::binary_semaphore screenChanged { 0 };
};


TEST_F(ServerTest, ScreenAndModes)
{
	BScreen screen;
	EXPECT_TRUE(screen.IsValid());
	// A BRect includes its right and bottom edges, so 640 by 480 pixels end at 639 and 479.
	EXPECT_EQ(BRect(0, 0, 639, 479), screen.Frame());
	EXPECT_EQ(B_RGB32, screen.ColorSpace());
	display_mode* modes = nullptr;
	uint32 count = 0;
	ASSERT_EQ(B_OK, screen.GetModeList(&modes, &count));
	EXPECT_EQ(20u, count);
	// The list belongs to the caller, who frees it as an array.
	delete[] modes;

	display_mode mode;
	// Saved before the switch, as SetMode() needs the whole mode to go back to.
	ASSERT_EQ(B_OK, screen.GetMode(&mode));
	EXPECT_EQ(B_OK, set_screen_space(0, B_16_BIT_800x600, false));
	EXPECT_EQ(BRect(0, 0, 799, 599), screen.Frame());
	EXPECT_EQ(B_RGB16, screen.ColorSpace());
	EXPECT_EQ(B_OK, screen.SetMode(&mode));
	EXPECT_EQ(BRect(0, 0, 639, 479), screen.Frame());
	// Not offered: 1600 by 1200.
	EXPECT_NE(B_OK, set_screen_space(0, B_32_BIT_1600x1200, false));
	// Index 1 is refused even with a mode that index 0 accepts.
	EXPECT_NE(B_OK, set_screen_space(1, B_32_BIT_640x480, false));
	// A refused mode must leave the current one in place.
	EXPECT_EQ(BRect(0, 0, 639, 479), screen.Frame());

	// An id or a window stands for its screen where a BScreen is asked for.
	auto frameOf = [](BScreen screen) { return screen.Frame(); };
	BWindow* window = Keep(new BWindow(BRect(10, 10, 50, 50), "screen", B_TITLED_WINDOW, 0));
	EXPECT_EQ(BRect(0, 0, 639, 479), frameOf(B_MAIN_SCREEN_ID));
	EXPECT_EQ(BRect(0, 0, 639, 479), frameOf(window));
}


TEST_F(ServerTest, ViewsDrawIntoTheFrameBuffer)
{
	RecordingWindow* window = Keep(new RecordingWindow(BRect(100, 100, 299, 249)));
	RecordingView* view = new RecordingView(window->Bounds());
	view->SetViewColor(kPanelColor);
	window->AddChild(view);
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());

	// With the window at (100, 100), screen point (115, 115) is (15, 15) in the view and inside
	// the red square, while (105, 105) is (5, 5) and shows the view color. (5, 470) lies outside
	// the window.
	EXPECT_EQ(kRed, ServerTesting::PixelAt(115, 115));
	EXPECT_EQ(kPanelColor, ServerTesting::PixelAt(105, 105));
	EXPECT_EQ(kDesktopColor, ServerTesting::PixelAt(5, 470));
	// The active window's tab is yellow, above the top-left corner.
	EXPECT_EQ(kActiveTabColor, ServerTesting::PixelAt(100 + 2, 100 - kBorderWidth - 3));

	// Invalidations coalesce into one update.
	ASSERT_TRUE(window->Lock());
	// The number of draws that showing the window took isn't fixed, so the test counts from here.
	int32 before = view->draws;
	// The lock is held over the whole loop, which keeps the window's thread from drawing in
	// between. The 20 rectangles, from (0, 0, 5, 5) to (19, 19, 24, 24), are thus all pending when
	// it is released, and one Draw() has to cover them.
	for (int32 i = 0; i < 20; i++)
		view->Invalidate(BRect(i, i, i + 5, i + 5));
	window->Unlock();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(before + 1, view->draws);
	window->Unlock();
}


TEST_F(ServerTest, OverlappingWindowsCutEachOther)
{
	BWindow* back = Keep(new RecordingWindow(BRect(50, 60, 249, 209), "Back"));
	BWindow* front = Keep(new RecordingWindow(BRect(150, 120, 349, 319), "Front"));
	back->Show();
	front->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());

	BRegion frontVisible = ServerTesting::VisibleRegion(front);
	// The region covers the content alone, without border and tab, so a window with nothing before
	// it has exactly its frame.
	EXPECT_EQ(BRegion(BRect(150, 120, 349, 319)), frontVisible);
	BRegion backVisible = ServerTesting::VisibleRegion(back);
	// The front window's border reaches kBorderWidth beyond its content.
	EXPECT_TRUE(backVisible.Contains(150 - kBorderWidth - 1, 150));
	EXPECT_FALSE(backVisible.Contains(150 - kBorderWidth, 150));
	// (200, 200) lies in both windows and belongs to the front one; (60, 70) lies to the left of
	// the front window, which is why the click below can reach the back one there.
	EXPECT_FALSE(backVisible.Contains(200, 200));
	EXPECT_TRUE(backVisible.Contains(60, 70));

	// Clicking the back window raises it.
	ServerTesting::Click(BPoint(60, 70));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_TRUE(back->IsActive());
	EXPECT_TRUE(back->IsFront());
	EXPECT_FALSE(front->IsActive());
	EXPECT_EQ(BRegion(BRect(50, 60, 249, 209)), ServerTesting::VisibleRegion(back));

	// Floating windows stay above normal ones, even when those are raised.
	BWindow* floating = Keep(new BWindow(
		BRect(200, 100, 299, 199), "Float", B_FLOATING_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, 0));
	floating->Show();
	// Front is raised after the floating window was shown, so the order of the calls alone would
	// put it on top; only the feel keeps it below.
	front->Activate();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(BRegion(BRect(200, 100, 299, 199)), ServerTesting::VisibleRegion(floating));
	// (250, 150) lies in both frames.
	EXPECT_FALSE(ServerTesting::VisibleRegion(front).Contains(250, 150));
}


TEST_F(ServerTest, WorkspacesHideAndShowWindows)
{
	BWindow* here = Keep(new RecordingWindow(BRect(50, 60, 249, 209), "Here"));
	BWindow* everywhere = Keep(new RecordingWindow(BRect(300, 60, 399, 209), "Everywhere"));
	everywhere->SetWorkspaces(B_ALL_WORKSPACES);
	here->Show();
	everywhere->Show();
	EXPECT_EQ(0, current_workspace());
	// Workspaces() is a mask with one bit for each workspace, while current_workspace() is an
	// index: workspace 0 is bit 0, so the mask is 1.
	EXPECT_EQ(1u, here->Workspaces());

	activate_workspace(3);
	EXPECT_EQ(3, current_workspace());
	// The regions are expected to be right as soon as the switch returns; only the pixel below
	// needs the wait for the redraw.
	EXPECT_EQ(0, ServerTesting::VisibleRegion(here).CountRects());
	EXPECT_EQ(BRegion(BRect(300, 60, 399, 209)), ServerTesting::VisibleRegion(everywhere));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// This point was inside the content of Here, so the desktop must have been painted over it.
	EXPECT_EQ(kDesktopColor, ServerTesting::PixelAt(100, 100));

	activate_workspace(0);
	EXPECT_EQ(BRegion(BRect(50, 60, 249, 209)), ServerTesting::VisibleRegion(here));
}


TEST_F(ServerTest, AFloatingAllWindowFloatsOnEveryWorkspace)
{
	BWindow* floating = Keep(new RecordingWindow(BRect(300, 60, 399, 209), "Float"));
	floating->Show();
	// The feel is changed on a window that is already shown, and it has to take effect without
	// hiding and showing it.
	ASSERT_EQ(B_OK, floating->SetFeel(B_FLOATING_ALL_WINDOW_FEEL));
	EXPECT_EQ(1u, floating->Workspaces()) << "its own workspaces are kept";

	activate_workspace(3);
	// Made while workspace 3 is active, this window belongs to that workspace and not to the
	// floating one's workspace 0.
	BWindow* there = Keep(new RecordingWindow(BRect(250, 100, 449, 249), "There"));
	there->Show();
	there->Activate();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(BRegion(BRect(300, 60, 399, 209)), ServerTesting::VisibleRegion(floating));
	// (350, 150) lies in both frames. The floating window covers it although the other was
	// activated later.
	EXPECT_FALSE(ServerTesting::VisibleRegion(there).Contains(350, 150));

	// A modal window, which takes the input of the others, is never behind it.
	BWindow* modal = Keep(new BWindow(BRect(320, 120, 419, 169), "Modal", B_MODAL_WINDOW, 0));
	modal->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// The modal window overlaps the floating one from 320 to 399 across, so it has its whole frame
	// only if it is in front.
	EXPECT_EQ(BRegion(BRect(320, 120, 419, 169)), ServerTesting::VisibleRegion(modal));
	ASSERT_TRUE(modal->Lock());
	// The modal window also contains (350, 150), so it has to be gone before that point is checked
	// again below.
	modal->Hide();
	modal->Unlock();

	// Back to a normal feel, it is on its own workspace only.
	ASSERT_EQ(B_OK, floating->SetFeel(B_NORMAL_WINDOW_FEEL));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// Workspace 3 is still active and the window's mask names workspace 0 alone, so nothing of it
	// is visible here.
	EXPECT_EQ(0, ServerTesting::VisibleRegion(floating).CountRects());
	EXPECT_TRUE(ServerTesting::VisibleRegion(there).Contains(350, 150));
	activate_workspace(0);
	EXPECT_EQ(BRegion(BRect(300, 60, 399, 209)), ServerTesting::VisibleRegion(floating));
}


// Notes when its pulses come.
class PulseView : public BView {
public:
	PulseView(BRect frame, uint32 flags)
		: BView(frame, "pulse", B_FOLLOW_NONE, flags)
	{
	}

	void Pulse() override
	{
		// The time is stored before the release, so two acquires mean that there are at least two
		// entries.
		times.push_back(system_time());
		pulsed.release();
	}

	std::vector<bigtime_t> times;
	std::counting_semaphore<64> pulsed { 0 };
};


TEST_F(ServerTest, PulsesReachTheViewsThatAskForThemAtTheWindowsRate)
{
	// Longer than the default rate, so that a window that ignored it would
	// pulse too soon.
	const bigtime_t kRate = 600000;
	RecordingWindow* window = Keep(new RecordingWindow(BRect(50, 50, 149, 149)));
	// Both views sit in the same window with the same rate and differ in this flag, so the flag
	// alone decides which of them is pulsed.
	PulseView* asking = new PulseView(BRect(0, 0, 9, 9), B_PULSE_NEEDED);
	PulseView* silent = new PulseView(BRect(10, 0, 19, 9), 0);
	window->AddChild(asking);
	window->AddChild(silent);
	window->SetPulseRate(kRate);
	// Taken before Show(), so that a delay in showing the window can only lengthen the times
	// measured below and not shorten them.
	bigtime_t shown = system_time();
	window->Show();
	asking->pulsed.acquire();
	asking->pulsed.acquire();

	// Pulses go on while the test checks, and each one may move the vector's storage, so the times
	// are read under the lock.
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(kRate, window->PulseRate());
	// Never sooner than the rate after the start; how much later depends on
	// the machine's load.
	EXPECT_GE(asking->times[0] - shown, kRate);
	// Times are in microseconds: the second pulse may come no sooner than 1200000, or 1.2 seconds,
	// after the start.
	EXPECT_GE(asking->times[1] - shown, 2 * kRate);
	EXPECT_TRUE(silent->times.empty());
	window->Unlock();
}


// Takes every specifier for itself, as a view with a suite of its own may.
class GreedyView : public BView {
public:
	GreedyView()
		: BView(BRect(0, 0, 9, 9), "greedy", B_FOLLOW_NONE, 0)
	{
	}

	BHandler* ResolveSpecifier(BMessage*, int32, BMessage*, int32, const char*) override
	{
		// Returning itself ends the search for a handler here, whatever the property is, so the
		// message goes to this view even if the window knows the property.
		return this;
	}
};


TEST_F(ServerTest, ScriptsFindViewsByIndexAndNameAndAViewAnswersForItself)
{
	BWindow* window = Keep(new RecordingWindow(BRect(50, 50, 149, 149), "Scripted"));
	window->AddChild(new BView(BRect(20, 0, 29, 9), "first", B_FOLLOW_NONE, 0));
	// Added second, this view has index 1 counted from the front and index 0 counted from the end,
	// which the specifiers below rely on.
	window->AddChild(new GreedyView);
	window->Show();
	BMessenger messenger(window);

	enum { kByIndex, kByReverseIndex, kByName };
	for (int way : { kByIndex, kByReverseIndex, kByName }) {
		SCOPED_TRACE(way);
		// Specifiers form a stack and the last one added is resolved first, so the property goes
		// in before the view it is asked of.
		auto ask = [&](const char* property) {
			BMessage message(B_GET_PROPERTY);
			message.AddSpecifier(property);
			if (way == kByIndex)
				message.AddSpecifier("View", (int32)1);
			else if (way == kByName)
				message.AddSpecifier("View", "greedy");
			else {
				// AddSpecifier() with a number makes a forward index, so the reverse one is put
				// together by hand.
				BMessage specifier(B_REVERSE_INDEX_SPECIFIER);
				specifier.AddString("property", "View");
				specifier.AddInt32("index", 0);
				message.AddSpecifier(&specifier);
			}
			BMessage reply;
			// An ASSERT_EQ would return without a value, which a lambda that returns a message
			// can't do. After a failure the reply is still returned and the checks on it go on.
			EXPECT_EQ(B_OK, messenger.SendMessage(&message, &reply));
			return reply;
		};

		BMessage frame = ask("Frame");
		BRect rect;
		ASSERT_EQ(B_OK, frame.FindRect("result", &rect));
		// The other view starts at 20, so this frame also proves which of the two has answered.
		EXPECT_EQ(BRect(0, 0, 9, 9), rect);

		// The window has a title, the view none: the view's handling says
		// so rather than pass the question on.
		for (const char* property : { "Title", "PopUpMenu" }) {
			BMessage reply = ask(property);
			// Sending succeeds even when the question can't be answered; the failure is told in
			// the reply.
			EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what) << property;
			int32 error = B_OK;
			EXPECT_EQ(B_OK, reply.FindInt32("error", &error));
			EXPECT_EQ(B_BAD_SCRIPT_SYNTAX, error);
			const char* text = nullptr;
			EXPECT_EQ(B_OK, reply.FindString("message", &text));
			EXPECT_FALSE(reply.HasString("result"));
		}
	}

	BMessage message(B_GET_PROPERTY);
	message.AddSpecifier("Frame");
	// The window has two views, with the indexes 0 and 1, so 2 is the first one past the end.
	message.AddSpecifier("View", (int32)2);
	BMessage reply;
	ASSERT_EQ(B_OK, messenger.SendMessage(&message, &reply));
	EXPECT_EQ((uint32)B_MESSAGE_NOT_UNDERSTOOD, reply.what) << "there is no third view";
}


// Remembers each workspace switch it is told of.
class WorkspaceWindow : public BWindow {
public:
	WorkspaceWindow(BRect frame, uint32 workspaces)
		: BWindow(frame, "Workspaces", B_TITLED_WINDOW, 0, workspaces)
	{
	}

	void WorkspaceActivated(int32 workspace, bool active) override
	{
		// The hook runs in the window's thread while the test may be reading, so both sides take
		// this mutex and the test needn't lock the window.
		std::lock_guard<std::mutex> lock(fLock);
		fSwitches.push_back({ workspace, active });
	}

	std::vector<std::pair<int32, bool>> Switches()
	{
		// The list is copied under the lock, and the caller can go through its copy without
		// holding it.
		std::lock_guard<std::mutex> lock(fLock);
		return fSwitches;
	}

private:
	std::mutex fLock;
	std::vector<std::pair<int32, bool>> fSwitches;
};


// A switch is told to the windows on the workspace left or the one
// entered, and to no other.
TEST_F(ServerTest, WorkspaceSwitchesAreToldToTheirWindows)
{
	WorkspaceWindow* here = Keep(new WorkspaceWindow(BRect(50, 60, 249, 209), 1u << 0));
	WorkspaceWindow* elsewhere = Keep(new WorkspaceWindow(BRect(300, 60, 399, 209), 1u << 5));
	here->Show();
	elsewhere->Show();
	activate_workspace(3);
	activate_workspace(0);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// The number is the workspace switched to, and the flag tells whether the window is on it.
	// Going from 0 to 3 gives { 3, false }, coming back gives { 0, true }.
	EXPECT_EQ(
		(std::vector<std::pair<int32, bool>> { { 3, false }, { 0, true } }), here->Switches());
	// This window is on workspace 5, which is neither left nor entered by the two switches.
	EXPECT_TRUE(elsewhere->Switches().empty());
}


TEST_F(ServerTest, AlignmentHoldsForMovesAndResizes)
{
	BWindow* window = Keep(new RecordingWindow(BRect(85, 104, 725, 584)));
	// Left edge and width are to be multiples of 4 pixels with no offset. Top and height aren't
	// restricted.
	ASSERT_EQ(B_OK, window->SetWindowAlignment(B_PIXEL_ALIGNMENT, 4, 0, 4, 0));
	struct {
		BPoint moveTo;
		float width;
		float height;
	} const kCases[] = {
		{ BPoint(85, 104), 640, 480 },
		{ BPoint(86, 10), 639, 479 },
		{ BPoint(143, 7), 319, 239 },
		{ BPoint(0, 0), 176, 120 },
		{ BPoint(-3, 5), 2, 2 },
	};
	// The same window goes through all cases, so each starts from the aligned frame that the one
	// before has left.
	for (const auto& test : kCases) {
		window->MoveTo(test.moveTo);
		window->ResizeTo(test.width, test.height);
		BRect frame = window->Frame();
		SCOPED_TRACE(testing::Message() << frame.left << " " << frame.Width());
		EXPECT_EQ(0, (int32)frame.left % 4);
		// Width() is the right edge minus the left, one less than the number of pixels. The first
		// case asks for 640, which is 641 pixels and can't be kept as it is.
		EXPECT_EQ(0, ((int32)frame.Width() + 1) % 4);
		// A multiple of 4 is never more than 2 away: 85 may become 84 and 143 may become 144,
		// while 86 lies midway between 84 and 88.
		EXPECT_LE(fabsf(frame.left - test.moveTo.x), 2);
		EXPECT_EQ(test.moveTo.y, frame.top);
		EXPECT_EQ(test.height, frame.Height());
	}
}


// Byte alignment is counted in the frame buffer's bytes: 8 bytes are 2
// pixels at 32 bits, 4 at 16 and 15 bits (two bytes each), 8 at 8 bits.
TEST_F(ServerTest, ByteAlignmentFollowsTheScreensPixelSize)
{
	struct {
		uint32 space;
		int32 pixels;
	} const kCases[] = {
		{ B_32_BIT_640x480, 2 },
		{ B_16_BIT_640x480, 4 },
		{ B_15_BIT_640x480, 4 },
		{ B_8_BIT_640x480, 8 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::Message() << "pixels " << test.pixels);
		// The mode is set before the window is made, so its alignment is worked out for this pixel
		// size from the start.
		ASSERT_EQ(B_OK, set_screen_space(0, test.space, false));
		BWindow* window = Keep(new RecordingWindow(BRect(80, 100, 159, 179)));
		ASSERT_EQ(B_OK, window->SetWindowAlignment(B_BYTE_ALIGNMENT, 8, 0, 8, 0));
		// 84 is already a multiple of 2 and of 4, so only the 8-bit case has to move the window,
		// to 80 or 88. Both are 4 away, just within the bound of 8 / 2.
		window->MoveTo(84, 100);
		// A width of 83 is 84 pixels, so here too only the 8-bit case has to change it, to 79 or
		// 87.
		window->ResizeTo(83, 79);
		BRect frame = window->Frame();
		EXPECT_EQ(0, (int32)frame.left % test.pixels);
		EXPECT_LE(fabsf(frame.left - 84), test.pixels / 2);
		EXPECT_EQ(0, ((int32)frame.Width() + 1) % test.pixels);
		EXPECT_LE(fabsf(frame.Width() - 83), test.pixels / 2);
	}
}


TEST_F(ServerTest, ModeChangeReachesScreenChanged)
{
	RecordingWindow* window = Keep(new RecordingWindow(BRect(50, 50, 149, 149)));
	window->Show();
	ASSERT_EQ(B_OK, set_screen_space(0, B_15_BIT_800x600, false));
	// The change is told to the window in its own thread, so the fields below are set only after
	// this.
	window->screenChanged.acquire();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BRect(0, 0, 799, 599), window->screenFrame);
	EXPECT_EQ(B_RGB15, window->screenSpace);
	window->Unlock();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// At 15 bits each color has 5 bits, so the lowest three of the eight are lost and only the
	// upper five are compared. The point lies outside the old 640 by 480 screen, so the added part
	// must have been painted too.
	EXPECT_EQ(kDesktopColor.red >> 3, ServerTesting::PixelAt(700, 500).red >> 3);
}


TEST_F(ServerTest, MouseAndKeysReachTheViews)
{
	RecordingWindow* window = Keep(new RecordingWindow(BRect(100, 100, 299, 249)));
	RecordingView* view = new RecordingView(BRect(20, 30, 119, 129));
	window->AddChild(view);
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_TRUE(window->IsActive());

	// The view's corner is at (100 + 20, 100 + 30) = (120, 130) on the screen, so this press
	// arrives at (5, 5).
	ServerTesting::MouseDown(BPoint(125, 135), B_SECONDARY_MOUSE_BUTTON);
	ServerTesting::MouseUp(BPoint(125, 135));
	view->received.acquire();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(BPoint(5, 5), view->downWhere);
	EXPECT_EQ((int32)B_SECONDARY_MOUSE_BUTTON, view->downButtons);
	// Keys go to the focus view, so without this the typing below wouldn't reach it and the
	// acquire would wait for good.
	view->MakeFocus();
	EXPECT_TRUE(view->IsFocus());
	window->Unlock();

	ServerTesting::Type("a");
	view->received.acquire();
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ("a", view->keys);
	window->Unlock();

	// Command-W asks the window to close; the close box does as well.
	ServerTesting::Type("w", B_COMMAND_KEY);
	window->asked.acquire();
	ServerTesting::WaitForIdle();
	// The W was taken as a shortcut and must not have reached the view as a key as well.
	EXPECT_EQ("a", view->keys);
}


TEST_F(ServerTest, ModifiersAreThoseOfTheLastInput)
{
	EXPECT_EQ(0u, modifiers());
	ServerTesting::KeyDown("a", 0x3c, B_SHIFT_KEY | B_LEFT_SHIFT_KEY);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(uint32(B_SHIFT_KEY | B_LEFT_SHIFT_KEY), modifiers());
	// A mouse move carries modifiers too, and they replace the earlier ones instead of adding to
	// them, although the key is still down.
	ServerTesting::MouseMove(BPoint(300, 300), 0, B_COMMAND_KEY);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(uint32(B_COMMAND_KEY), modifiers());
	ServerTesting::KeyUp("a", 0x3c, 0);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(0u, modifiers());
}


// While a modal window is up, the other windows take no input: a press on
// one only brings the modal window forward, keys go to the modal window,
// and once it is gone everything is as before.
TEST_F(ServerTest, ModalWindowKeepsInputFromTheOthers)
{
	RecordingWindow* window = Keep(new RecordingWindow(BRect(100, 100, 299, 249)));
	RecordingView* view = new RecordingView(window->Bounds());
	window->AddChild(view);
	window->Show();
	BWindow* modal = Keep(new BWindow(BRect(350, 100, 549, 199), "Modal", B_MODAL_WINDOW, 0));
	RecordingView* modalView = new RecordingView(modal->Bounds());
	modal->AddChild(modalView);
	modal->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_TRUE(modal->Lock());
	// The focus is set inside the modal window, so that the key typed below has a view to arrive
	// at.
	modalView->MakeFocus();
	modal->Unlock();

	ServerTesting::Click(BPoint(150, 150));
	// A point on the tab of the blocked window. The drag from there would move the window by (40,
	// 30) if it took the press, so its frame is checked below.
	BPoint tab(128, 100 - kBorderWidth - 5);
	ServerTesting::MouseDown(tab);
	ServerTesting::MouseMove(tab + BPoint(40, 30), B_PRIMARY_MOUSE_BUTTON);
	ServerTesting::MouseUp(tab + BPoint(40, 30));
	ServerTesting::Type("k");
	// The wait has a limit, so that a key sent to the wrong window fails the test after ten
	// seconds instead of hanging it.
	ASSERT_TRUE(modalView->received.try_acquire_for(std::chrono::seconds(10)));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(0, view->downCount);
	EXPECT_EQ("", view->keys);
	EXPECT_EQ("k", modalView->keys);
	EXPECT_EQ(BRect(100, 100, 299, 249), window->Frame());
	EXPECT_TRUE(modal->IsActive());
	EXPECT_FALSE(window->IsActive());

	ASSERT_TRUE(modal->Lock());
	modal->Hide();
	modal->Unlock();
	ServerTesting::Click(BPoint(150, 150));
	ASSERT_TRUE(view->received.try_acquire_for(std::chrono::seconds(10)));
	// One press and not two: the click made while the modal window was up was dropped, not kept
	// for later.
	EXPECT_EQ(1, view->downCount);
	EXPECT_TRUE(window->IsActive());
}


TEST_F(ServerTest, DraggingTheTabMovesTheWindow)
{
	RecordingWindow* window = Keep(new RecordingWindow(BRect(100, 100, 299, 249)));
	window->Show();
	BPoint tab(128, 100 - kBorderWidth - 5);
	ServerTesting::MouseDown(tab);
	// The move names the pressed button, as a move during a drag does.
	ServerTesting::MouseMove(tab + BPoint(40, 30), B_PRIMARY_MOUSE_BUTTON);
	ServerTesting::MouseUp(tab + BPoint(40, 30));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// Both corners have moved by (40, 30), so the size of 200 by 150 pixels is kept.
	EXPECT_EQ(BRect(140, 130, 339, 279), window->Frame());
}


TEST(CursorTest, HiddenBeforeTheServerStartsStaysHidden)
{
	// Makes sure that no server is running, since the cursor has to be hidden before there is one.
	ServerTesting::Stop();
	BApplication application("application/x-vnd.test-cursor");
	application.HideCursor();
	ASSERT_EQ(B_OK, ServerTesting::Start("640x480x32", nullptr, true));
	ServerTesting::MouseMove(BPoint(300, 300));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());

	// Asks the display backend and not the application, so it tells what the screen really shows.
	auto cursorShows = [] {
		BPoint where;
		bool visible = false;
		ServerTesting::Server()->Backend()->GetCursor(&where, &visible);
		return visible;
	};
	EXPECT_FALSE(cursorShows());
	application.ShowCursor();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// Only now does the arrow show.
	EXPECT_TRUE(cursorShows());
	ServerTesting::Stop();
}


// A box answers a press only when the button also comes up inside it: the
// close box asks the window to quit, the zoom box zooms it.
TEST_F(ServerTest, TheCloseAndZoomBoxesAnswerAClickInThem)
{
	BRect frame(100, 100, 299, 249);
	RecordingWindow* window = Keep(new RecordingWindow(frame));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// This decorator isn't the window's own. It gets the same frame and title so that it can tell
	// where the window's boxes are on the screen.
	Decorator decorator;
	decorator.SetStyle(B_DECORATOR_TITLED);
	decorator.SetFlags(true, true, true);
	decorator.SetTitle("Test");
	decorator.SetFrame(frame);
	// Rounded down to a whole pixel: edges of 10 and 21 give 15.5 and so 15.
	auto middle = [](BRect box) {
		return BPoint(floorf((box.left + box.right) / 2), floorf((box.top + box.bottom) / 2));
	};
	BPoint close = middle(decorator.CloseBoxFrame());
	BPoint zoom = middle(decorator.ZoomBoxFrame());

	// Two presses that must do nothing: one begun in the close box and released over the content,
	// one begun in the zoom box and released in the close box.
	ServerTesting::MouseDown(close);
	ServerTesting::MouseUp(BPoint(200, 200));
	ServerTesting::MouseDown(zoom);
	ServerTesting::MouseUp(close);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(0, window->quitRequests);
	EXPECT_EQ(frame, window->Frame());
	window->Unlock();

	ServerTesting::MouseDown(close);
	ServerTesting::MouseUp(close);
	// The request is refused, since allowQuit is false, so the window is still there to be zoomed.
	window->asked.acquire();
	ServerTesting::MouseDown(zoom);
	ServerTesting::MouseUp(zoom);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(1, window->quitRequests);
	// Zoomed, the window fills the screen together with its border and tab, so its content is
	// smaller than the screen by those.
	EXPECT_EQ(Decorator::ContentForOuterFrame(BRect(0, 0, 639, 479), B_DECORATOR_TITLED),
		window->Frame());
	window->Unlock();
}

TEST(DeskbarTest, FrameFollowsThePlacement)
{
	ASSERT_EQ(B_OK, ServerTesting::Start("1024x768x32", "top-left"));
	EXPECT_TRUE(BDeskbar().Frame().Contains(BPoint(85, 104)));
	// The server is started anew with another placement, and a fresh BDeskbar is asked each time
	// so that its frame comes from the new one.
	ASSERT_EQ(B_OK, ServerTesting::Start("1024x768x32", "top-right"));
	BRect frame = BDeskbar().Frame();
	EXPECT_FALSE(frame.Contains(BPoint(85, 104)));
	// The screen is 1024 pixels wide, so its last column is 1023.
	EXPECT_EQ(1023, frame.right);
	ServerTesting::Stop();
}

}
