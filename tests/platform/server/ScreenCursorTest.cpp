#include "ScreenCursor.h"

#include <string.h>

#include <gtest/gtest.h>

#include "DirectAccessClient.h"
#include "DisplayModes.h"


namespace {

class NoDirectClient : public DirectAccessClient {
public:
	status_t DeliverNotice(const DirectNotice&, bigtime_t) override { return B_OK; }
};


// A screen of zeroes with the mouse in it; the cursor's tip is black and
// its outline white, so a shown cursor leaves bytes that are not zero.
class ScreenCursorTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(B_OK, fFrameBuffer.SetMode(DisplayModes::MakeMode(64, 64, B_RGB32)));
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

	// Shown exactly when the screen says so: hiding puts back every pixel.
	void ExpectShown(bool shown)
	{
		EXPECT_EQ(shown, fCursor.IsShown());
		EXPECT_EQ(!shown, ScreenIsBlank());
	}

	ServerSettings fSettings;
	FrameBuffer fFrameBuffer;
	MouseState fMouse;
	Layout fLayout;
	ScreenCursor fCursor { fSettings, fFrameBuffer, fMouse, fLayout };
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


TEST_F(ScreenCursorTest, NeverOverTheContentOfADirectWindow)
{
	NoDirectClient client;
	struct {
		const char* name;
		BRect content;
		bool direct;
		bool shown;
	} const kCases[] = {
		{ "direct window under the mouse", BRect(10, 10, 40, 40), true, false },
		{ "direct window just under the tip", BRect(20, 20, 20, 20), true, false },
		{ "direct window elsewhere", BRect(40, 0, 63, 10), true, true },
		{ "ordinary window under the mouse", BRect(10, 10, 40, 40), false, true },
	};
	for (const auto& testCase : kCases) {
		SCOPED_TRACE(testCase.name);
		ServerWindow window;
		window.direct = testCase.direct ? &client : nullptr;
		window.visibleContent.Set(testCase.content);
		fLayout.windows = { window };
		fCursor.Restore();
		ExpectShown(testCase.shown);
		fLayout.windows.clear();
		fCursor.HideFor(BRegion(fFrameBuffer.Buffer().Bounds()));
		ExpectShown(false);
	}
}


TEST_F(ScreenCursorTest, HideForTakesItAwayOnlyFromWhatIsDrawn)
{
	fCursor.Restore();
	fCursor.HideFor(BRegion(BRect(40, 40, 63, 63)));
	ExpectShown(true);
	fCursor.HideFor(BRegion(BRect(0, 0, 20, 20)));
	ExpectShown(false);
}

} // namespace
