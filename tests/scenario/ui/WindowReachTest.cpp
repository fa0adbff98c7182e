// The video window is never lost: dragged anywhere, even with the pointer
// off the screen, its tab stays where it can be grabbed; after full screen,
// presets, always on top, all workspaces and frames set by scripting, the
// display mode and the window agree.

#include <stdio.h>
#include <string.h>

#include <random>

#include <Accelerant.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <Window.h>

#include "Decorator.h"
#include "ProgramTest.h"
#include "ServerTesting.h"
#include "StormSettings.h"
#include "Vix2Window.h"
#include "WaitUntil.h"
#include "WindowStack.h"


namespace {

const BRect kFullScreen(0, 0, 639, 479);

class WindowReachTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
		BScreen(B_MAIN_SCREEN_ID).GetMode(&fUserMode);
	}

	BRect Tab()
	{
		Decorator decorator;
		decorator.SetStyle(Decorator::StyleForLook(Look()));
		decorator.SetTitle(VideoWindow()->Title());
		decorator.SetFlags(true, true, false);
		decorator.SetFrame(VideoWindow()->Frame());
		return decorator.TabFrame();
	}

	void ExpectTabOnScreen(const char* step)
	{
		SCOPED_TRACE(step);
		BRect tab = Tab();
		BRect shown = tab & BScreen(B_MAIN_SCREEN_ID).Frame();
		ASSERT_TRUE(shown.IsValid());
		EXPECT_GE(shown.Width() + 1, WindowStack::kKeptTabWidth);
		EXPECT_EQ(shown.Height(), tab.Height());
	}

	status_t SetFrameByScripting(BRect frame)
	{
		BMessage message(B_SET_PROPERTY);
		message.AddSpecifier("Frame");
		message.AddRect("data", frame);
		BMessage reply;
		return BMessenger(VideoWindow()).SendMessage(&message, &reply);
	}

	// Whatever the window does about a change (leaving full screen, coming
	// back onto the screen) it does on notices that the change queued: the
	// window has answered once the server, and then the window, are idle.
	void Settle()
	{
		for (int32 round = 0; round < 3; round++) {
			ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
			BMessage reply;
			ASSERT_EQ(BMessenger(VideoWindow()).SendMessage('ping', &reply), B_OK);
		}
	}

	bool UserMode()
	{
		display_mode current;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&current);
		return memcmp(&current, &fUserMode, sizeof(display_mode)) == 0;
	}

	// Full screen in its 640 by 480 mode, or the user's mode with enough of
	// the window on the screen to reach it.
	void ExpectModeAndWindowAgree(const char* step)
	{
		SCOPED_TRACE(step);
		BRect frame = VideoWindow()->Frame();
		BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
		if (frame == screen) {
			EXPECT_EQ(screen, kFullScreen);
			return;
		}
		EXPECT_TRUE(UserMode()) << "the screen is " << screen.Width() + 1 << " wide";
		BRect shown = frame & screen;
		ASSERT_TRUE(shown.IsValid()) << frame.left << "," << frame.top;
		EXPECT_GE(shown.Width() + 1, 32);
		EXPECT_GE(shown.Height() + 1, 32);
	}

	display_mode fUserMode;
};

}


TEST_F(WindowReachTest, ADragThatLeavesTheScreenKeepsTheTabOnIt)
{
	// The host reports the pointer outside its window while a button is
	// held: far beyond every edge.
	const BPoint kPointer[] = { BPoint(1827, 673), BPoint(3000, -900), BPoint(-2000, 400),
		BPoint(500, 5000), BPoint(-700, -700) };
	for (BPoint pointer : kPointer) {
		SCOPED_TRACE(testing::Message() << pointer.x << "," << pointer.y);
		BRect tab = Tab();
		BPoint grab(tab.left + 40, floorf((tab.top + tab.bottom) / 2));
		ServerTesting::MouseMove(grab);
		ServerTesting::MouseDown(grab);
		ServerTesting::MouseMove(
			BPoint((grab.x + pointer.x) / 2, (grab.y + pointer.y) / 2), B_PRIMARY_MOUSE_BUTTON);
		ServerTesting::MouseMove(pointer, B_PRIMARY_MOUSE_BUTTON);
		ServerTesting::MouseUp(pointer);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		ExpectTabOnScreen("dragged");
		Settle();
		ExpectModeAndWindowAgree("dragged");
	}
	ExpectLivePicture("after the drags");
}


TEST_F(WindowReachTest, AFrameSetByScriptingLeavesFullScreenAndStaysWithinReach)
{
	const struct {
		bool fullScreen;
		BRect frame;
		// Where it ends: the frame asked for when it can be reached.
		BRect expected;
	} cases[] = {
		// Outside the 640 by 480 screen, inside the user's.
		{ true, BRect(700, 500, 1339, 979), BRect(700, 500, 1339, 979) },
		{ true, BRect(100, 100, 419, 339), BRect(100, 100, 419, 339) },
		// Outside every screen: back onto the user's, by the overhang.
		{ true, BRect(3000, 2000, 3639, 2479), BRect(384, 288, 1023, 767) },
		{ false, BRect(-3000, 300, -2361, 779), BRect(0, 288, 639, 767) },
		// Partly out, and within reach: where it was put.
		{ false, BRect(-600, 300, 39, 779), BRect(-600, 300, 39, 779) },
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(testing::Message() << entry.frame.left << "," << entry.frame.top);
		if (entry.fullScreen) {
			ServerTesting::Type("f", B_COMMAND_KEY);
			WaitForFullScreen(true);
		}
		ASSERT_EQ(SetFrameByScripting(entry.frame), B_OK);
		Settle();
		WaitUntil([&] { return UserMode(); });
		ExpectFrame(entry.expected, "set by scripting");
		ExpectModeAndWindowAgree("set by scripting");
		WaitForConnection(entry.expected.IntegerWidth() + 1, entry.expected.IntegerHeight() + 1);
	}
	// Back to full screen and out again: from the frame it has now.
	ServerTesting::Type("f", B_COMMAND_KEY);
	WaitForFullScreen(true);
	ServerTesting::Type("f", B_COMMAND_KEY);
	WaitForFullScreen(false);
	ExpectFrame(BRect(-600, 300, 39, 779), "back from full screen");
	EXPECT_TRUE(UserMode());
}


TEST_F(WindowReachTest, AnySequenceOfWindowCommandsLeavesModeAndWindowAgreeing)
{
	uint32 seed = StormSettings::Seed();
	int32 steps = StormSettings::Steps(40);
	StormSettings::PrintStart("reach", seed, steps);
	std::mt19937 random(seed);
	const BPoint kPresets[] = { BPoint(639, 479), BPoint(319, 239), BPoint(159, 119),
		BPoint(719, 479), BPoint(351, 239), BPoint(175, 119) };
	BMessenger window(VideoWindow());
	bigtime_t start = system_time();
	int32 fullScreenSteps = 0;
	for (int32 step = 0; step < steps; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step << " of seed " << seed);
		switch (random() % 10) {
			case 0:
			case 6:
			case 8:
			case 9:
				ServerTesting::Type("f", B_COMMAND_KEY);
				break;
			case 1: {
				BPoint size = kPresets[random() % 6];
				BMessage preset('size');
				preset.AddFloat("width", size.x);
				preset.AddFloat("height", size.y);
				ASSERT_EQ(window.SendMessage(&preset), B_OK);
				break;
			}
			case 2:
				ASSERT_EQ(window.SendMessage('atop'), B_OK);
				break;
			case 3:
				ASSERT_EQ(window.SendMessage('awks'), B_OK);
				break;
			case 4:
			case 7: {
				float left = float(int32(random() % 4000) - 2000);
				float top = float(int32(random() % 3000) - 1500);
				BPoint size = kPresets[random() % 6];
				ASSERT_EQ(SetFrameByScripting(BRect(left, top, left + size.x, top + size.y)), B_OK);
				break;
			}
			default:
				ServerTesting::Type("\x1b");
				break;
		}
		Settle();
		ExpectModeAndWindowAgree("after the step");
		fullScreenSteps += VideoWindow()->IsFullScreen() ? 1 : 0;
	}
	printf("reach storm: %d of the steps ended in full screen\n", (int)fullScreenSteps);
	StormSettings::PrintEnd("reach", seed, steps, system_time() - start);
	ExpectLivePicture("after the sequence");
}
