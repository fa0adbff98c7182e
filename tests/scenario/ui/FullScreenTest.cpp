// Full screen through the menu, command-F and the zoom box: a 640 by 480
// mode with the picture covering it, and back to the mode and frame the
// window had; refused while the window floats or is on every workspace.

#include <string.h>

#include <string>

#include <Accelerant.h>
#include <Messenger.h>
#include <Screen.h>
#include <Window.h>

#include "Decorator.h"
#include "ProgramTest.h"
#include "ServerTesting.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

// Drives the running program in and out of its 640 by 480 mode and compares screen mode, window
// frame and picture with what SetUp recorded. Toggle sends the input and waits only until the
// server is idle; ExpectFullScreen and ExpectWindowed then wait for the switch itself and check
// its outcome. Both lean on fWindowedMode and fWindowedFrame, so a test that changes the windowed
// frame on purpose has to record it anew before toggling. The derived fixture swaps the list of
// modes to test the refusal.
class FullScreenTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
		BScreen(B_MAIN_SCREEN_ID).GetMode(&fWindowedMode);
		fWindowedFrame = VideoWindow()->Frame();
	}

	enum Path { kMenu, kShortcut, kZoomBox };

	void Toggle(Path path)
	{
		switch (path) {
			case kMenu:
				Choose("Full Screen");
				break;
			case kShortcut:
				ServerTesting::Type("f", B_COMMAND_KEY);
				break;
			// The box is located by a decorator given the window's own look, title and frame, so
			// the click follows the window to wherever it stands.
			case kZoomBox: {
				Decorator decorator;
				decorator.SetStyle(Decorator::StyleForLook(Look()));
				decorator.SetTitle(VideoWindow()->Title());
				decorator.SetFlags(true, true, false);
				decorator.SetFrame(VideoWindow()->Frame());
				BRect box = decorator.ZoomBoxFrame();
				BPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
				ServerTesting::MouseMove(centre);
				ServerTesting::Click(centre);
				break;
			}
		}
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	}

	bool SameMode(const display_mode& mode)
	{
		display_mode current;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&current);
		// Every byte of the mode counts, timing included: a mode of the same size and depth but
		// another refresh rate is not the same.
		return memcmp(&current, &mode, sizeof(display_mode)) == 0;
	}

	void ExpectFullScreen(const char* step)
	{
		SCOPED_TRACE(step);
		WaitForFullScreen(true);
		EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, 639, 479));
		EXPECT_EQ(VideoWindow()->Frame(), BRect(0, 0, 639, 479));
		WaitForConnection(640, 480);
		ExpectLivePicture(step);
		// The region has to equal the whole screen, so a tab, a border or another window covering
		// even one pixel fails here.
		BRegion visible = ServerTesting::VisibleRegion(VideoWindow());
		EXPECT_EQ(visible, BRegion(BRect(0, 0, 639, 479))) << "the picture covers the screen";
	}

	void ExpectWindowed(const char* step)
	{
		SCOPED_TRACE(step);
		// The mode is waited for first because ExpectFrame reads the frame just once, after the
		// server falls idle.
		WaitUntil([&] { return SameMode(fWindowedMode); });
		ExpectFrame(fWindowedFrame, step);
		// A BRect includes its right and bottom edges: 84 to 723 has an integer width of 639 but
		// holds 640 pixels.
		WaitForConnection(fWindowedFrame.IntegerWidth() + 1, fWindowedFrame.IntegerHeight() + 1);
		ExpectLivePicture(step);
	}

	display_mode fWindowedMode;
	BRect fWindowedFrame;
};


class NoFullScreenModeTest : public FullScreenTest {
protected:
	ServerSettings Settings() override
	{
		ServerSettings settings = ProgramTest::Settings();
		settings.modes = "1024x768x32,800x600x32,800x600x16";
		return settings;
	}
};

}


TEST_F(FullScreenTest, TheMenuCommandFAndTheZoomBoxSwitchToFullScreenAndBack)
{
	// Full screen has no tab on the screen: the zoom box only enters it.
	const struct {
		Path enter;
		Path leave;
		const char* step;
	} paths[] = {
		{ kMenu, kMenu, "menu" },
		{ kShortcut, kShortcut, "command-F" },
		{ kZoomBox, kShortcut, "zoom box" },
	};
	for (const auto& path : paths) {
		Toggle(path.enter);
		ExpectFullScreen(path.step);
		Toggle(path.leave);
		ExpectWindowed(path.step);
	}
}


TEST_F(FullScreenTest, FromAnotherSizeTheWindowIsResizedToTheScreen)
{
	Choose("320 x 240");
	WaitForConnection(320, 240);
	// Taken after the connection has the new size, as ExpectWindowed compares with this frame from
	// here on.
	fWindowedFrame = VideoWindow()->Frame();
	Toggle(kShortcut);
	ExpectFullScreen("from 320 by 240");
	Toggle(kMenu);
	ExpectWindowed("back to 320 by 240");
}


TEST_F(FullScreenTest, AFloatingWindowOrOneOnEveryWorkspaceNeverChanges)
{
	for (const char* setting : { "Always on top", "On all workspaces" }) {
		SCOPED_TRACE(setting);
		Choose(setting);
		for (Path path : { kShortcut, kZoomBox }) {
			Toggle(path);
			// A refusal leaves no change to wait for; the idle wait at the end of Toggle is what
			// gives a wrong switch time to show.
			EXPECT_TRUE(SameMode(fWindowedMode));
			ExpectFrame(fWindowedFrame, "not entered");
		}
		// Choosing the same item again turns the setting off, so the next round tests one setting
		// alone.
		Choose(setting);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	}

	// Nor does it leave full screen once it floats or is everywhere there.
	Toggle(kShortcut);
	ExpectFullScreen("entered");
	for (const char* setting : { "Always on top", "On all workspaces" }) {
		SCOPED_TRACE(setting);
		Choose(setting);
		WaitUntil([&] {
			return Feel() == B_FLOATING_ALL_WINDOW_FEEL
				|| VideoWindow()->Workspaces() == B_ALL_WORKSPACES;
		});
		Toggle(kShortcut);
		ExpectFullScreen("not left");
		Choose(setting);
		// Both have to be back to normal, or the either-or wait of the next round could pass on
		// the setting left over from this one.
		WaitUntil([&] {
			return Feel() == B_NORMAL_WINDOW_FEEL
				&& VideoWindow()->Workspaces() != B_ALL_WORKSPACES;
		});
	}
	Toggle(kShortcut);
	ExpectWindowed("left");
}


TEST_F(NoFullScreenModeTest, WithoutA640By480ModeThreeLinesAreWrittenAndTheWindowStays)
{
	// Started after SetUp has run the program, so that what it writes while starting is not
	// counted.
	testing::internal::CaptureStderr();
	Toggle(kShortcut);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	std::string written = testing::internal::GetCapturedStderr();

	int lines = 0;
	// Each search starts one past the last match, so every occurrence is counted once.
	for (size_t at = written.find("set_screen_space: "); at != std::string::npos;
		 at = written.find("set_screen_space: ", at + 1)) {
		lines++;
		EXPECT_NE(written.find('\n', at), std::string::npos);
	}
	EXPECT_EQ(lines, 3) << written;
	EXPECT_TRUE(SameMode(fWindowedMode));
	ExpectFrame(fWindowedFrame, "unchanged");
	ExpectLivePicture("unchanged");
}


TEST_F(FullScreenTest, APresetInFullScreenIsCentredOnTheRestoredWindowInTheRestoredScreen)
{
	// Floating or not, the new size leaves full screen and the user's mode
	// comes back: no window of another size is left in the 640 by 480 mode.
	const struct {
		const char* preset;
		const char* setting;
		// All frames share the centre of a window at (84, 104, 723, 583). For 320 by 240, left is
		// 84 + (640 - 320) / 2 = 244 and top is 104 + (480 - 240) / 2 = 224; for 720 by 480, left
		// is 84 - 40 = 44.
		BRect frame;
	} cases[] = {
		{ "320 x 240", nullptr, BRect(244, 224, 563, 463) },
		{ "160 x 120", "Always on top", BRect(324, 284, 483, 403) },
		{ "720 x 480", "On all workspaces", BRect(44, 104, 763, 583) },
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.preset);
		Toggle(kShortcut);
		ExpectFullScreen("entered");
		if (entry.setting != nullptr)
			Choose(entry.setting);
		Choose(entry.preset);
		WaitUntil([&] { return SameMode(fWindowedMode); });
		ExpectFrame(entry.frame, entry.preset);
		WaitForConnection(entry.frame.IntegerWidth() + 1, entry.frame.IntegerHeight() + 1);
		ExpectLivePicture(entry.preset);
		// Turned off again before the next round, since command-F is refused while either setting
		// is on.
		if (entry.setting != nullptr)
			Choose(entry.setting);
		Choose("640 x 480");
		ExpectFrame(fWindowedFrame, "back to 640 by 480");
	}
}


TEST_F(FullScreenTest, ThePresetOfTheFullScreenSizeChangesNothing)
{
	Toggle(kShortcut);
	ExpectFullScreen("entered");
	// Counted once full screen is reached, so the stops that entering it causes are left out.
	int32 stops = ServerTesting::CountDirectStops(VideoWindow());
	Choose("640 x 480");
	// Once the window has handled the choice, it is as it was.
	BMessage frame(B_GET_PROPERTY);
	frame.AddSpecifier("Frame");
	BMessage reply;
	// The call blocks until the window replies, and a looper takes its messages in order, so a
	// choice already queued is handled first.
	ASSERT_EQ(BMessenger(VideoWindow()).SendMessage(&frame, &reply), B_OK);
	// Checked without waiting, because ExpectFullScreen waits and would also accept a window that
	// left full screen and came back.
	ASSERT_TRUE(VideoWindow()->IsFullScreen());
	ExpectFullScreen("640 x 480 chosen");
	EXPECT_EQ(ServerTesting::CountDirectStops(VideoWindow()), stops) << "never hidden";
	Toggle(kShortcut);
	ExpectWindowed("left");
}


TEST_F(FullScreenTest, EscLeavesFullScreenEvenWhileTheWindowFloats)
{
	Toggle(kShortcut);
	ExpectFullScreen("entered");
	ServerTesting::Type("\x1b");
	ExpectWindowed("Esc");

	// Esc in a window that is not full screen changes nothing.
	ServerTesting::Type("\x1b");
	// The mode already matches, so here it is the idle wait in ExpectFrame that lets the key
	// arrive before the frame is compared.
	ExpectWindowed("Esc again");

	Toggle(kShortcut);
	ExpectFullScreen("entered again");
	Choose("Always on top");
	WaitUntil([&] { return Feel() == B_FLOATING_ALL_WINDOW_FEEL; });
	ServerTesting::Type("\x1b");
	ExpectWindowed("Esc while floating");
}
