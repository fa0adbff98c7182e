/*
 * Exercises buttons and a check box in a real window, using injected mouse and key events and
 * reading pixels back from the screen. The fixture builds the window with a Cancel button and a
 * default OK button, both aimed at a recorder. Tests then wait for the recorder to receive a
 * control's message, or drain it and count to show that none was sent.
 */
#include <gtest/gtest.h>

#include <Button.h>
#include <CheckBox.h>
#include <Message.h>
#include <StringView.h>
#include <Window.h>

#include "ScreenFixture.h"

namespace {

class ButtonTest : public ScreenTest {
protected:
	void SetUp() override
	{
		ScreenTest::SetUp();
		fWindow = new BWindow(BRect(100, 100, 400, 250), "Buttons", B_TITLED_WINDOW, 0);
		fCancel = new BButton(BRect(16, 16, 16, 16), "Cancel", "Cancel", new BMessage('cncl'));
		fWindow->AddChild(fCancel);
		// Cancel must have its final size before its frame is read, because OK is placed 16 units
		// to the right of that edge.
		fCancel->ResizeToPreferred();
		BRect cancel = fCancel->Frame();
		fOK = new BButton(BRect(cancel.right + 16, cancel.top, cancel.right + 16, cancel.top), "OK",
			"OK", new BMessage('ok  '));
		fWindow->AddChild(fOK);
		fOK->ResizeToPreferred();
		fOK->MakeDefault(true);
		// Without an explicit target the buttons would send their messages to the window and the
		// recorder would see nothing.
		fCancel->SetTarget(fRecorder);
		fOK->SetTarget(fRecorder);
		Shown(fWindow);
	}

	void TearDown() override
	{
		// Quit needs the window's lock, and it deletes the window together with its buttons.
		if (fWindow->Lock())
			fWindow->Quit();
		ScreenTest::TearDown();
	}

	// Gives a click position on screen, rounded down to a whole pixel: a button from 116 to 191
	// gives x 153, not 153.5.
	BPoint Middle(BButton* button) const
	{
		BRect frame = fWindow->ConvertToScreen(button->Frame());
		return BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
	}

	BWindow* fWindow = nullptr;
	BButton* fCancel = nullptr;
	BButton* fOK = nullptr;
};

}


TEST_F(ButtonTest, PreferredSizeFollowsTheLabelWithAUsualMinimum)
{
	float width;
	float height;
	// This button is never attached to a window, so its preferred size has to come from its label
	// and font alone.
	BButton wide(BRect(0, 0, 1, 1), "wide", "A label far wider than usual", nullptr);
	wide.GetPreferredSize(&width, &height);
	EXPECT_GE(width, be_plain_font->StringWidth("A label far wider than usual") + 10);
	float okWidth;
	float okHeight;
	fOK->GetPreferredSize(&okWidth, &okHeight);
	EXPECT_FLOAT_EQ(okWidth, 74) << "short labels get the usual width";
	EXPECT_FLOAT_EQ(okHeight, height) << "the height follows the font, not the label";
	EXPECT_EQ(fOK->Frame().Width(), okWidth);
}


TEST_F(ButtonTest, EnterPressesTheDefaultButton)
{
	EXPECT_TRUE(fOK->IsDefault());
	EXPECT_EQ(fWindow->DefaultButton(), fOK);
	ServerTesting::Type("\n");
	BMessage pressed;
	ASSERT_TRUE(fRecorder->WaitFor('ok  ', &pressed));
	void* source = nullptr;
	EXPECT_EQ(pressed.FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, fOK);
	EXPECT_TRUE(pressed.HasInt64("when"));
	EXPECT_TRUE(pressed.HasInt32("be:value"));
	EXPECT_EQ(fRecorder->Count('cncl'), 0);

	// Moving the default hands Enter over.
	ASSERT_TRUE(fWindow->Lock());
	// The window is already running in its own thread, so its views may be changed only while it
	// is locked.
	fCancel->MakeDefault(true);
	EXPECT_FALSE(fOK->IsDefault());
	fWindow->Unlock();
	ServerTesting::Type("\n");
	EXPECT_TRUE(fRecorder->WaitFor('cncl'));
}


TEST_F(ButtonTest, DrawnPressedWhileHeldAndInvokedOnlyWhenReleasedOverIt)
{
	BPoint middle = Middle(fCancel);
	// The probe stays inside the button: half of a 74 wide button is 37, and this is 20 left of
	// the middle.
	BPoint probe = middle + BPoint(-20, 0);
	rgb_color before = ServerTesting::PixelAt(probe.x, probe.y);
	ServerTesting::MouseDown(middle);
	Idle();
	rgb_color held = ServerTesting::PixelAt(probe.x, probe.y);
	EXPECT_LT(held.red, before.red) << "darker while pressed";

	// Dragged off, it comes up and a release there does nothing.
	ServerTesting::MouseMove(BPoint(middle.x, middle.y + 60), 1);
	Idle();
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(probe.x, probe.y), before));
	// The release happens 60 below the middle, outside the button, so the press must end without a
	// message.
	ServerTesting::MouseUp(BPoint(middle.x, middle.y + 60));
	Idle();
	// WaitFor can only prove that a message came. To show that none did, the recorder is drained
	// and the count checked.
	fRecorder->Drain();
	EXPECT_EQ(fRecorder->Count('cncl'), 0);

	ServerTesting::Click(middle);
	EXPECT_TRUE(fRecorder->WaitFor('cncl'));
	Idle();
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(probe.x, probe.y), before));
}


TEST_F(ButtonTest, DisabledButtonsIgnoreClicksAndEnter)
{
	ASSERT_TRUE(fWindow->Lock());
	fOK->SetEnabled(false);
	fCancel->SetEnabled(false);
	fWindow->Unlock();
	ServerTesting::Click(Middle(fCancel));
	ServerTesting::Type("\n");
	Idle();
	fRecorder->Drain();
	// Counts cannot be negative, so a sum of 0 means that neither button sent anything.
	EXPECT_EQ(fRecorder->Count('ok  ') + fRecorder->Count('cncl'), 0);
}


TEST_F(ButtonTest, CheckBoxesToggleAndInvokeWithTheirValue)
{
	ASSERT_TRUE(fWindow->Lock());
	BCheckBox* box = new BCheckBox(BRect(16, 80, 16, 80), "mute", "Mute", new BMessage('mute'));
	fWindow->AddChild(box);
	box->ResizeToPreferred();
	box->SetTarget(fRecorder);
	// The frame is read after ResizeToPreferred, as the box starts with no extent, and under the
	// lock because the window is already shown.
	BRect frame = fWindow->ConvertToScreen(box->Frame());
	fWindow->Unlock();
	Idle();

	ServerTesting::Click(BPoint(frame.left + 6, floorf((frame.top + frame.bottom) / 2)));
	BMessage toggled;
	ASSERT_TRUE(fRecorder->WaitFor('mute', &toggled));
	int32 value = -1;
	EXPECT_EQ(toggled.FindInt32("be:value", &value), B_OK);
	EXPECT_EQ(value, B_CONTROL_ON);
	ServerTesting::Click(BPoint(frame.left + 6, floorf((frame.top + frame.bottom) / 2)));
	Idle();
	fRecorder->Drain();
	// Each click sends its own message, including the one that switches the box off. That second
	// value is read from the control itself, under the lock.
	EXPECT_EQ(fRecorder->Count('mute'), 2);
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(box->Value(), B_CONTROL_OFF);
	fWindow->Unlock();
}
