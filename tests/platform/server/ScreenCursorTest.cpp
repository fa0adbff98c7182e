#include "ScreenCursor.h"

#include <string.h>

#include <gtest/gtest.h>

#include "DisplayModes.h"
#include "FrameBuffer.h"
#include "HeadlessDisplay.h"


namespace {

// A screen of zeroes shown on a headless display, with the mouse in it.
// The cursor is the display's: it never reaches the frame buffer.
class ScreenCursorTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(B_OK, fFrameBuffer.SetMode(DisplayModes::MakeMode(64, 64, B_RGB32)));
		fDisplay.SetScreen(fFrameBuffer.Buffer());
		fCursor.SetDisplay(&fDisplay);
		fMouse.where = BPoint(20, 20);
	}

	bool ScreenIsBlank() const
	{
		const uint8* bytes = (const uint8*)fFrameBuffer.Bits();
		for (size_t i = 0; i < fFrameBuffer.Size(); i++) {
			if (bytes[i] != 0)
				return false;
		}
		return true;
	}

	// Shown exactly when the display says so, and drawn on the host's
	// picture only: the cursor's tip is black, its fill white.
	void ExpectShown(bool shown)
	{
		EXPECT_EQ(shown, fCursor.IsShown());
		BPoint where;
		bool visible;
		fDisplay.GetCursor(&where, &visible);
		EXPECT_EQ(shown, visible);
		EXPECT_TRUE(ScreenIsBlank());
		fDisplay.Present();
		rgb_color fill;
		ASSERT_EQ(B_OK, fDisplay.PresentedColorAt(21, 23, &fill));
		EXPECT_EQ(shown ? 255 : 0, fill.red);
	}

	ServerSettings fSettings;
	FrameBuffer fFrameBuffer;
	HeadlessDisplay fDisplay;
	MouseState fMouse;
	ScreenCursor fCursor { fSettings, fMouse };
};


TEST_F(ScreenCursorTest, HidesNestAndObscuringLastsUntilTheMouseMoves)
{
	fCursor.Restore();
	ExpectShown(true);

	fCursor.Hide();
	fCursor.Hide();
	ExpectShown(false);
	fCursor.Show();
	ExpectShown(false);
	fCursor.Show();
	ExpectShown(true);
	// More shows than hides do not bank a show against the next hide.
	fCursor.Show();
	fCursor.Hide();
	ExpectShown(false);
	fCursor.Show();

	fCursor.Obscure();
	ExpectShown(false);
	fCursor.Restore();
	ExpectShown(false);
	fCursor.Unobscure();
	fCursor.Restore();
	ExpectShown(true);
}


TEST_F(ScreenCursorTest, TheSettingTurnsItOff)
{
	fSettings.showCursor = false;
	fCursor.Restore();
	fCursor.Show();
	ExpectShown(false);
}


TEST_F(ScreenCursorTest, MovingItRedrawsOnlyTheHostsPicture)
{
	fCursor.Restore();
	ExpectShown(true);
	fMouse.where = BPoint(40, 40);
	fCursor.Restore();
	EXPECT_TRUE(fDisplay.Present());
	rgb_color color;
	// Where it was shows the screen again; where it is, the arrow.
	ASSERT_EQ(B_OK, fDisplay.PresentedColorAt(21, 23, &color));
	EXPECT_EQ(0, color.red);
	ASSERT_EQ(B_OK, fDisplay.PresentedColorAt(41, 43, &color));
	EXPECT_EQ(255, color.red);
	EXPECT_TRUE(ScreenIsBlank());
	// Told the same again, the display has nothing to do.
	fCursor.Restore();
	EXPECT_FALSE(fDisplay.Present());
}

} // namespace
