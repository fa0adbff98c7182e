// The cursor goes once the mouse has rested over a full-screen picture for
// a pulse period, and in no other case.

#include <semaphore>

#include <OS.h>
#include <View.h>
#include <Window.h>

#include "ProgramTest.h"
#include "ServerTesting.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

// Pulses with the video view, just after it: once it has pulsed, so has
// the video view.
class PulseCounter : public BView {
public:
	PulseCounter()
		: BView(BRect(0, 0, 0, 0), "pulses", B_FOLLOW_NONE, B_PULSE_NEEDED)
	{
	}

	void Pulse() override { fPulsed.release(); }

	void WaitForPulses(int count)
	{
		// Pulses that came before the state under test count for nothing.
		while (fPulsed.try_acquire()) {
		}
		for (int i = 0; i < count; i++)
			fPulsed.acquire();
	}

private:
	std::counting_semaphore<1024> fPulsed { 0 };
};


class CursorTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
	}

	void EnterFullScreen()
	{
		ServerTesting::Type("f", B_COMMAND_KEY);
		WaitForFullScreen(true);
	}

	// Pulses every 50 ms from now on, watched by a counter.
	PulseCounter* QuickPulses()
	{
		PulseCounter* counter = new PulseCounter;
		EXPECT_TRUE(VideoWindow()->Lock());
		VideoWindow()->AddChild(counter);
		VideoWindow()->SetPulseRate(50000);
		VideoWindow()->Unlock();
		return counter;
	}

	// The mouse rests at where for three pulses.
	bool HiddenAfterRest(PulseCounter* counter, BPoint where, uint32 buttons = 0)
	{
		ServerTesting::MouseMove(where, buttons);
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		counter->WaitForPulses(3);
		return ServerTesting::IsCursorObscured();
	}
};

}


TEST_F(CursorTest, TheCursorGoesAfterAPulsePeriodOfRestOverTheFullScreenPicture)
{
	EnterFullScreen();
	bigtime_t rested = system_time();
	ServerTesting::MouseMove(BPoint(300, 200));
	WaitUntil([] { return ServerTesting::IsCursorObscured(); });
	EXPECT_GE(system_time() - rested, VideoWindow()->PulseRate()) << "a whole pulse of rest";
	EXPECT_EQ(VideoWindow()->PulseRate(), 2500000);

	ServerTesting::MouseMove(BPoint(301, 200));
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	EXPECT_FALSE(ServerTesting::IsCursorObscured()) << "moving the mouse brings it back";
}


TEST_F(CursorTest, TheCursorStaysInEveryOtherCase)
{
	PulseCounter* counter = QuickPulses();
	EXPECT_FALSE(HiddenAfterRest(counter, PictureCentre())) << "a window that is not full screen";

	EnterFullScreen();
	// With a button held the menu opens and stays while the mouse rests.
	ServerTesting::MouseMove(BPoint(300, 200));
	ServerTesting::MouseDown(BPoint(300, 200), B_PRIMARY_MOUSE_BUTTON);
	EXPECT_FALSE(HiddenAfterRest(counter, BPoint(300, 200), B_PRIMARY_MOUSE_BUTTON))
		<< "a button held";
	ServerTesting::MouseUp(BPoint(300, 200));
	CloseMenu(OpenedMenu());

	BWindow* front = new BWindow(BRect(400, 300, 599, 449), "Front", B_TITLED_WINDOW, 0);
	front->Show();
	WaitUntil([&] { return front->IsFront(); });
	EXPECT_FALSE(HiddenAfterRest(counter, BPoint(100, 100))) << "another window in front";
	ASSERT_TRUE(front->Lock());
	front->Quit();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);

	ASSERT_TRUE(VideoWindow()->Lock());
	VideoWindow()->Activate();
	VideoWindow()->Unlock();
	WaitUntil([&] { return VideoWindow()->IsFront(); });
	EXPECT_TRUE(HiddenAfterRest(counter, BPoint(100, 101))) << "in front and full screen";
}


TEST_F(CursorTest, AWindowThatFloatsOnTopNeedNotBeInFront)
{
	PulseCounter* counter = QuickPulses();
	EnterFullScreen();
	Choose("Always on top");
	WaitUntil([&] { return Feel() == B_FLOATING_ALL_WINDOW_FEEL; });
	BWindow* other = new BWindow(
		BRect(400, 300, 599, 449), "Other", B_FLOATING_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, 0);
	other->Show();
	WaitUntil([&] { return other->IsFront(); });
	EXPECT_FALSE(VideoWindow()->IsFront());
	EXPECT_TRUE(HiddenAfterRest(counter, BPoint(100, 101))) << "floating, behind another";
	ASSERT_TRUE(other->Lock());
	other->Quit();
}
