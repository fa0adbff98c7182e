#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include "ScreenFixture.h"
#include "WaitUntil.h"

namespace {

const rgb_color kMarkerColor = { 200, 0, 0, 255 };
const rgb_color kCanvasColor = { 0, 160, 0, 255 };

// A 201 by 151 view in a scroll view with both bars, over contents of
// 1201 by 1151 pixels with a red marker at (500, 400) to (519, 419).
class ScrollViewTest : public ScreenTest {
protected:
	void SetUp() override
	{
		ScreenTest::SetUp();
		fWindow = new BWindow(BRect(100, 100, 400, 300), "Scrolled", B_TITLED_WINDOW, 0);
		fCanvas = new BView(BRect(10, 10, 210, 160), "canvas", B_FOLLOW_ALL, B_WILL_DRAW);
		fCanvas->SetViewColor(kCanvasColor);
		fMarker = new BView(BRect(500, 400, 519, 419), "marker", B_FOLLOW_NONE, 0);
		fMarker->SetViewColor(kMarkerColor);
		fCanvas->AddChild(fMarker);
		fScrollView
			= new BScrollView("scroller", fCanvas, B_FOLLOW_ALL, 0, true, true, B_FANCY_BORDER);
		fWindow->AddChild(fScrollView);
		fVertical = fScrollView->ScrollBar(B_VERTICAL);
		fHorizontal = fScrollView->ScrollBar(B_HORIZONTAL);
		fVertical->SetRange(0, 1000);
		fVertical->SetProportion(151.0f / 1151);
		fVertical->SetSteps(10, 100);
		fHorizontal->SetRange(0, 1000);
		Shown(fWindow);
	}

	void TearDown() override
	{
		if (fWindow->Lock())
			fWindow->Quit();
		ScreenTest::TearDown();
	}

	// The middle of a rectangle of the bar, on the screen.
	BPoint OnScreen(BScrollBar* bar, BRect rect)
	{
		EXPECT_TRUE(fWindow->Lock());
		BRect screen = bar->ConvertToScreen(rect);
		fWindow->Unlock();
		return BPoint(
			floorf((screen.left + screen.right) / 2), floorf((screen.top + screen.bottom) / 2));
	}

	BRect BarBounds(BScrollBar* bar)
	{
		EXPECT_TRUE(fWindow->Lock());
		BRect bounds = bar->Bounds();
		fWindow->Unlock();
		return bounds;
	}

	BRect Thumb(BScrollBar* bar)
	{
		EXPECT_TRUE(fWindow->Lock());
		BRect thumb = bar->ThumbFrame();
		fWindow->Unlock();
		return thumb;
	}

	// The bar's value and the canvas's scroll position along it, which
	// must agree.
	float Scrolled(BScrollBar* bar)
	{
		Idle();
		EXPECT_TRUE(fWindow->Lock());
		float value = bar->Value();
		BRect bounds = fCanvas->Bounds();
		float position = bar->Orientation() == B_VERTICAL ? bounds.top : bounds.left;
		fWindow->Unlock();
		EXPECT_EQ(value, position) << "the bar and its target disagree";
		return value;
	}

	void ResetTo(float x, float y)
	{
		ASSERT_TRUE(fWindow->Lock());
		fCanvas->ScrollTo(x, y);
		fWindow->Unlock();
		Idle();
	}

	BWindow* fWindow = nullptr;
	BView* fCanvas = nullptr;
	BView* fMarker = nullptr;
	BScrollView* fScrollView = nullptr;
	BScrollBar* fVertical = nullptr;
	BScrollBar* fHorizontal = nullptr;
};

}


// Scrolling moves what the view shows, what a click finds and where its
// children are on the screen; the bars follow.
TEST_F(ScrollViewTest, ScrollingMovesTheContentsAndTheBarsFollow)
{
	BPoint canvasOrigin;
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(fScrollView->Frame(),
		BRect(8, 8, 212 + B_V_SCROLL_BAR_WIDTH + 1, 162 + B_H_SCROLL_BAR_HEIGHT + 1))
		<< "the target's frame grown by the border and the bars";
	EXPECT_EQ(fCanvas->ScrollBar(B_VERTICAL), fVertical);
	canvasOrigin = fCanvas->ConvertToScreen(fCanvas->Bounds().LeftTop());
	fCanvas->ScrollTo(490, 390);
	EXPECT_EQ(fCanvas->Bounds(), BRect(490, 390, 690, 540));
	EXPECT_EQ(fVertical->Value(), 390);
	EXPECT_EQ(fHorizontal->Value(), 490);
	BRect marker = fMarker->ConvertToScreen(fMarker->Bounds());
	EXPECT_EQ(marker, BRect(10, 10, 29, 29).OffsetByCopy(canvasOrigin));
	EXPECT_EQ(fWindow->FindView(fWindow->ConvertFromScreen(marker.LeftTop())), fMarker);
	fWindow->Unlock();
	Idle();
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(marker.left + 5, marker.top + 5), kMarkerColor));
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(marker.left - 3, marker.top + 5), kCanvasColor));

	// The bars scroll their target back, and stop at their ends.
	ASSERT_TRUE(fWindow->Lock());
	fVertical->SetValue(-50);
	fHorizontal->SetValue(5000);
	EXPECT_EQ(fCanvas->Bounds().LeftTop(), BPoint(1000, 0));
	fWindow->Unlock();
	Idle();
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(marker.left + 5, marker.top + 5), kCanvasColor))
		<< "the marker scrolled away";
	std::string shot = ShotPath("scroll-view");
	if (!shot.empty())
		ServerTesting::WriteScreenShot(shot.c_str());
}


// Each part of a bar answers the pointer: an arrow a small step, the track
// a large one towards the press, the thumb follows a drag to the end, the
// wheel three small steps a notch over the target or the bar.
TEST_F(ScrollViewTest, EveryPartOfTheBarScrolls)
{
	BRect bounds = BarBounds(fVertical);
	float arrow = bounds.Width();
	BPoint downArrow = OnScreen(fVertical, BRect(0, bounds.bottom - arrow, arrow, bounds.bottom));
	BPoint upArrow = OnScreen(fVertical, BRect(0, 0, arrow, arrow));
	BPoint trackEnd = OnScreen(
		fVertical, BRect(0, bounds.bottom - arrow - 3, arrow, bounds.bottom - arrow - 3));
	BPoint canvas = OnScreen(fVertical, BRect(-60, 40, -60, 40));

	ServerTesting::Click(downArrow);
	EXPECT_EQ(Scrolled(fVertical), 10);
	ServerTesting::Click(upArrow);
	EXPECT_EQ(Scrolled(fVertical), 0);
	ServerTesting::Click(upArrow);
	EXPECT_EQ(Scrolled(fVertical), 0) << "held at the start";
	ServerTesting::Click(trackEnd);
	EXPECT_EQ(Scrolled(fVertical), 100);
	ServerTesting::Wheel(canvas, 0, 2);
	EXPECT_EQ(Scrolled(fVertical), 160) << "over the target";
	ServerTesting::Wheel(downArrow, 0, -1);
	EXPECT_EQ(Scrolled(fVertical), 130) << "over the bar";
	EXPECT_EQ(Scrolled(fHorizontal), 0) << "a vertical wheel leaves the other bar";

	ResetTo(0, 0);
	BRect thumb = Thumb(fVertical);
	float track = bounds.Height() + 1 - 2 * (arrow + 1);
	EXPECT_NEAR(thumb.Height() + 1, track * 151 / 1151, 1)
		<< "as long as the share of the contents shown";
	BPoint grab = OnScreen(fVertical, thumb);
	ServerTesting::MouseDown(grab);
	ServerTesting::MouseMove(grab + BPoint(0, 40), 1);
	Idle();
	float dragged = Scrolled(fVertical);
	EXPECT_GT(dragged, 250) << "the thumb follows the pointer";
	EXPECT_LT(dragged, 450);
	ServerTesting::MouseMove(grab + BPoint(40, 2000), 1);
	ServerTesting::MouseUp(grab + BPoint(40, 2000));
	EXPECT_EQ(Scrolled(fVertical), 1000) << "dragged past the end, even outside the bar";
	EXPECT_TRUE(Thumb(fVertical).bottom == BarBounds(fVertical).bottom - arrow - 1);
}


// A held arrow repeats until it is let go; the track repeats until the
// thumb reaches the pointer.
TEST_F(ScrollViewTest, HeldPartsRepeatAndStop)
{
	BRect bounds = BarBounds(fVertical);
	float arrow = bounds.Width();
	BPoint downArrow = OnScreen(fVertical, BRect(0, bounds.bottom - arrow, arrow, bounds.bottom));
	ServerTesting::MouseDown(downArrow);
	WaitUntil([&] { return Scrolled(fVertical) >= 40; });
	ServerTesting::MouseUp(downArrow);
	float released = Scrolled(fVertical);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(Scrolled(fVertical), released) << "still repeating after the release";

	ResetTo(0, 0);
	BPoint middle = OnScreen(fVertical, BRect(0, bounds.Height() / 2, arrow, bounds.Height() / 2));
	ServerTesting::MouseDown(middle);
	WaitUntil([&] {
		BRect thumb = Thumb(fVertical);
		return thumb.top <= bounds.Height() / 2 && thumb.bottom >= bounds.Height() / 2 - 1;
	});
	float reached = Scrolled(fVertical);
	EXPECT_GT(reached, 0);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	EXPECT_EQ(Scrolled(fVertical), reached) << "paged on past the pointer";
	ServerTesting::MouseUp(middle);
}


// A bar with nothing to scroll draws no thumb and takes no input; a
// target that goes first leaves its bars with none.
TEST_F(ScrollViewTest, AnEmptyRangeDisablesAndTargetsMayGoFirst)
{
	ASSERT_TRUE(fWindow->Lock());
	fVertical->SetRange(0, 0);
	EXPECT_FALSE(fVertical->ThumbFrame().IsValid());
	fWindow->Unlock();
	BRect bounds = BarBounds(fVertical);
	ServerTesting::Click(OnScreen(fVertical, BRect(0, bounds.bottom - 5, 5, bounds.bottom)));
	ServerTesting::Wheel(OnScreen(fVertical, BRect(0, 40, 5, 40)), 0, 3);
	EXPECT_EQ(Scrolled(fVertical), 0);

	ASSERT_TRUE(fWindow->Lock());
	fCanvas->RemoveSelf();
	delete fCanvas;
	EXPECT_EQ(fVertical->Target(), nullptr);
	fHorizontal->SetValue(300);
	fWindow->Unlock();
}
