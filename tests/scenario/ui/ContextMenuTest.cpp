// The context menu over the live picture: where it opens, what it holds,
// and its marks and enabled states in every state of the window.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <Application.h>
#include <MediaRoster.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Screen.h>
#include <Window.h>

#include "ProgramRun.h"
#include "ProgramTest.h"
#include "ServerTesting.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

// Each test begins with the program started by SetUp and drives the menu as a user would. OpenMenu
// and Choose act on the window, StateOf reads an item by its label, and WaitUntil polls for the
// effect before the next step.
class ContextMenuTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
	}

	// One row of the state table. There is no enabled flag for "Always on top", because
	// ExpectStates requires that item to be enabled in every row.
	struct Expected {
		const char* step;
		bool fullScreenMarked;
		bool fullScreenEnabled;
		bool onTopMarked;
		bool everywhereMarked;
		bool everywhereEnabled;
	};

	// Opens a fresh menu, so the states compared are those of the window at this moment, and
	// closes it again before the caller's next step. A failed ASSERT here returns from this helper
	// only, not from the calling test.
	void ExpectStates(const Expected& expected)
	{
		SCOPED_TRACE(expected.step);
		BMenu* menu = OpenMenu(PictureCentre());
		ASSERT_NE(menu, nullptr);
		ItemState zoom = StateOf(menu, "Full Screen");
		EXPECT_EQ(zoom.marked, expected.fullScreenMarked);
		EXPECT_EQ(zoom.enabled, expected.fullScreenEnabled);
		ItemState onTop = StateOf(menu, "Always on top");
		EXPECT_EQ(onTop.marked, expected.onTopMarked);
		EXPECT_TRUE(onTop.enabled);
		ItemState everywhere = StateOf(menu, "On all workspaces");
		EXPECT_EQ(everywhere.marked, expected.everywhereMarked);
		EXPECT_EQ(everywhere.enabled, expected.everywhereEnabled);
		// No size is ever marked, not even "640 x 480" while the window has that size. "Start
		// Recording" is in the list, so this helper only fits while nothing is being recorded.
		for (const char* label : { "640 x 480", "320 x 240", "160 x 120", "720 x 480", "352 x 240",
				 "176 x 120", "Video Controls", "Save Picture", "Start Recording",
				 "About Vix\xe2\x80\xa6", "Quit" }) {
			ItemState state = StateOf(menu, label);
			EXPECT_FALSE(state.marked) << label;
			EXPECT_TRUE(state.enabled) << label;
		}
		CloseMenu(menu);
	}

	void WaitForFeel(window_feel feel)
	{
		WaitUntil([&] { return Feel() == feel; });
	}
};

}


TEST_F(ContextMenuTest, AnyButtonOpensTheMenuAtThePointerWithEveryCommand)
{
	struct Press {
		uint32 buttons;
		BPoint offset;
	};
	// Each button gets its own offset from the centre, so a menu that opened at a fixed place
	// would fail.
	const Press presses[] = {
		{ B_PRIMARY_MOUSE_BUTTON, BPoint(-100, -80) },
		{ B_SECONDARY_MOUSE_BUTTON, BPoint(0, 0) },
		{ B_TERTIARY_MOUSE_BUTTON, BPoint(150, 60) },
	};
	for (const Press& press : presses) {
		SCOPED_TRACE(press.buttons);
		BPoint where = PictureCentre() + press.offset;
		BMenu* menu = OpenMenu(where, press.buttons);
		ASSERT_NE(menu, nullptr);
		// The items are copied under the window's lock and compared after it is released, so the
		// ASSERT on the labels cannot return with the window still locked.
		ASSERT_TRUE(menu->Window()->Lock());
		EXPECT_EQ(menu->Window()->Frame().LeftTop(), where);
		std::vector<std::string> labels;
		std::vector<char> shortcuts;
		std::vector<BHandler*> targets;
		for (int32 i = 0; i < menu->CountItems(); i++) {
			BMenuItem* item = menu->ItemAt(i);
			labels.push_back(item->Label() != nullptr ? item->Label() : "");
			shortcuts.push_back(item->Shortcut());
			// Separators carry no message and are left out here: 19 items less 5 separators give
			// 14 targets, 12 for the window and 2 for the application.
			if (item->Message() != nullptr)
				targets.push_back(item->Target());
		}
		menu->Window()->Unlock();
		const std::vector<std::string> expected
			= { "Full Screen", "Always on top", "On all workspaces", "", "640 x 480", "320 x 240",
				  "160 x 120", "", "720 x 480", "352 x 240", "176 x 120", "", "Video Controls", "",
				  "Save Picture", "Start Recording", "", "About Vix\xe2\x80\xa6", "Quit" };
		// Fatal, because the shortcut checks below index the vector by position, separators
		// included: "Quit" is entry 18 of 0 to 18.
		ASSERT_EQ(labels, expected);
		EXPECT_EQ(shortcuts[0], 'F');
		EXPECT_EQ(shortcuts[14], 'S');
		EXPECT_EQ(shortcuts[15], 'R');
		EXPECT_EQ(shortcuts[18], 'Q');
		// The window's commands go to the window; "About" and "Quit" to the
		// application.
		std::vector<BHandler*> expectedTargets(12, VideoWindow());
		expectedTargets.push_back(Application());
		expectedTargets.push_back(Application());
		EXPECT_EQ(targets, expectedTargets);
		ExpectLivePicture("menu open");
		CloseMenu(menu);
	}
}


TEST_F(ContextMenuTest, MarksAndEnabledStatesFollowTheWindow)
{
	ExpectStates({ "windowed", false, true, false, false, true });

	Choose("Full Screen");
	WaitForFullScreen(true);
	ExpectStates({ "full screen", true, true, false, false, true });

	Choose("Always on top");
	WaitForFeel(B_FLOATING_ALL_WINDOW_FEEL);
	// Floating disables "Full Screen" even while it is marked, so "Always on top" has to be
	// switched off before full screen can be left.
	ExpectStates({ "always on top while full screen", true, false, true, true, false });
	Choose("Always on top");
	WaitForFeel(B_NORMAL_WINDOW_FEEL);

	Choose("Full Screen");
	WaitForFullScreen(false);
	Choose("On all workspaces");
	WaitUntil([&] { return VideoWindow()->Workspaces() == B_ALL_WORKSPACES; });
	// Here "On all workspaces" stays enabled, so it can be undone; when floating causes the mark,
	// as below, the item is disabled.
	ExpectStates({ "on all workspaces", false, false, false, true, true });
	Choose("On all workspaces");
	// Workspaces() is a bit mask, and 1 is the first workspace alone.
	WaitUntil([&] { return VideoWindow()->Workspaces() == 1u; });

	Choose("Always on top");
	WaitForFeel(B_FLOATING_ALL_WINDOW_FEEL);
	ExpectStates({ "always on top", false, false, true, true, false });
	EXPECT_EQ(Look(), B_FLOATING_WINDOW_LOOK);
	ExpectLivePicture("always on top");
}


TEST_F(ContextMenuTest, AReleaseNearThePressLeavesTheMenuOpenAndAFartherOneClosesIt)
{
	BPoint where = PictureCentre();
	// Offsets from the press: 5 pixels away on both axes still counts as near, 8 does not.
	const struct {
		BPoint release;
		bool open;
	} releases[] = {
		{ BPoint(4, 4), true },
		{ BPoint(-5, -5), true },
		{ BPoint(-8, -8), false },
	};
	for (const auto& release : releases) {
		SCOPED_TRACE(testing::Message() << release.release.x << "," << release.release.y);
		ServerTesting::MouseMove(where);
		ServerTesting::MouseDown(where, B_SECONDARY_MOUSE_BUTTON);
		BMenu* menu = nullptr;
		// The button stays down until the menu exists, so that the release is judged by an open
		// menu.
		WaitUntil([&] { return (menu = OpenedMenu()) != nullptr; });
		ServerTesting::MouseMove(where + release.release, B_SECONDARY_MOUSE_BUTTON);
		ServerTesting::MouseUp(where + release.release);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		EXPECT_EQ(OpenedMenu() != nullptr, release.open);
		// After the farther release the menu has closed by itself, and the pointer must not be
		// used again.
		if (release.open)
			CloseMenu(menu);
	}
	// The menu's corner is at the press, so a release at (4, 4) falls on the menu itself; the
	// unchanged frame shows that it chose nothing.
	ExpectFrame(BRect(84, 104, 723, 583), "nothing chosen");
	EXPECT_FALSE(VideoWindow()->IsFullScreen());
}


TEST_F(ContextMenuTest, VideoControlsOpensTheProducersControls)
{
	Choose("Video Controls");
	EXPECT_NE(fRun.WaitForWindow("Video Controls"), nullptr);
	ExpectLivePicture("controls open");
}


TEST_F(ContextMenuTest, APressOnlyOpensTheMenuWhenItSaysWhichButtons)
{
	BRect bounds = VideoWindow()->Bounds();
	// The message goes straight to the window, so the point is in the window's own coordinates,
	// not the screen's.
	BPoint where((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
	for (bool withButtons : { false, true }) {
		SCOPED_TRACE(withButtons ? "with buttons" : "without buttons");
		BMessage press(B_MOUSE_DOWN);
		press.AddPoint("where", where);
		press.AddInt32("modifiers", 0);
		press.AddInt32("clicks", 1);
		if (withButtons)
			press.AddInt32("buttons", B_PRIMARY_MOUSE_BUTTON);
		BMessage reply;
		// Waiting for the reply means the press has been handled before the test looks for a menu
		// that should be absent.
		ASSERT_EQ(BMessenger(VideoWindow()).SendMessage(&press, &reply), B_OK);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		if (!withButtons) {
			EXPECT_EQ(OpenedMenu(), nullptr);
			continue;
		}
		BMenu* menu = nullptr;
		WaitUntil([&] { return (menu = OpenedMenu()) != nullptr; });
		CloseMenu(menu);
	}
	ExpectLivePicture("after the presses");
}


TEST_F(ContextMenuTest, SavingAndRecordingFollowTheSourceAndTheRecording)
{
	// A recording goes into a folder of the test's own.
	char folder[] = "/tmp/vix2-menu-XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	// Set before the recording starts, and removed at the end so that later tests in this process
	// do not inherit it.
	setenv("VIX2_VIDEO_DIR", folder, 1);

	BMenu* menu = OpenMenu(PictureCentre());
	ASSERT_NE(menu, nullptr);
	EXPECT_TRUE(StateOf(menu, "Save Picture").enabled);
	EXPECT_TRUE(StateOf(menu, "Start Recording").enabled);
	CloseMenu(menu);

	ClickItem(OpenMenu(PictureCentre()), "Start Recording");
	WaitUntil([&] {
		bool recording = false;
		// The state is read under the window's lock; a failed lock counts as not recording yet and
		// is tried again.
		if (VideoWindow()->Lock()) {
			recording = VideoWindow()->IsRecording();
			VideoWindow()->Unlock();
		}
		return recording;
	});
	menu = OpenMenu(PictureCentre());
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(StateOf(menu, "Start Recording").enabled, false) << "no such item now";
	ItemState stop = StateOf(menu, "Stop Recording");
	EXPECT_TRUE(stop.enabled);
	EXPECT_FALSE(stop.marked) << "its label says it";
	CloseMenu(menu);

	// The source is deleted under the program: nothing is left to keep.
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	media_node producer = ScenarioMedia::LiveNode("Test Pattern");
	ASSERT_NE(producer, media_node::null);
	// The count is taken once, then one reference is released per turn until none is left.
	for (int32 references = ScenarioMedia::References(producer); references > 0; references--)
		ASSERT_EQ(roster->ReleaseNode(producer), B_OK);
	WaitUntil([&] {
		// Starts as true, so a failed lock keeps the wait going. It ends only when the source is
		// gone and the recording has stopped too.
		bool offered = true;
		if (VideoWindow()->Lock()) {
			offered = VideoWindow()->HasSource() || VideoWindow()->IsRecording();
			VideoWindow()->Unlock();
		}
		return !offered;
	});
	menu = OpenMenu(PictureCentre());
	ASSERT_NE(menu, nullptr);
	EXPECT_FALSE(StateOf(menu, "Save Picture").enabled);
	// The label is back to "Start Recording", since the recording ended with its source, but there
	// is nothing to record.
	ItemState start = StateOf(menu, "Start Recording");
	EXPECT_FALSE(start.enabled);
	EXPECT_FALSE(start.marked);
	CloseMenu(menu);

	unsetenv("VIX2_VIDEO_DIR");
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
}
