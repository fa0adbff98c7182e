/*
 * Checks how presses are counted into clicks and how the window roles are cleared when a window
 * disappears. CountClick depends on the press before it, so the table is one running sequence and
 * its rows cannot be reordered.
 */
#include "MouseState.h"

#include <gtest/gtest.h>


namespace {

// A series goes on while each press comes soon enough and near enough to
// the one before; anything else starts a new one.
TEST(MouseStateTest, ClicksCountWithinTimeAndDistance)
{
	const bigtime_t kSoon = MouseState::kDoubleClickTime - 1;
	const float kNear = MouseState::kDoubleClickDistance;
	// The time limit is exclusive and the distance inclusive. Distance is taken per axis: a move
	// of (kNear, -kNear) is about 1.4 times kNear long and still counts as a double click.
	struct {
		const char* name;
		bigtime_t after;
		BPoint offset;
		int32 clicks;
	} const kPresses[] = {
		{ "first", 1000000, BPoint(0, 0), 1 },
		{ "double", kSoon, BPoint(kNear, -kNear), 2 },
		{ "triple", kSoon, BPoint(0, 0), 3 },
		{ "too late", MouseState::kDoubleClickTime, BPoint(0, 0), 1 },
		{ "again", kSoon, BPoint(0, 0), 2 },
		{ "too far", kSoon, BPoint(kNear + 1, 0), 1 },
	};
	MouseState mouse;
	bigtime_t when = 0;
	BPoint where(100, 100);
	for (const auto& press : kPresses) {
		SCOPED_TRACE(press.name);
		// Times and offsets are relative to the previous press, so they add up.
		when += press.after;
		where += press.offset;
		EXPECT_EQ(press.clicks, mouse.CountClick(when, where));
	}
}


TEST(MouseStateTest, AWindowThatGoesAwayLosesEveryRole)
{
	MouseState mouse;
	mouse.pointerWindow = mouse.captureWindow = mouse.grabWindow = 3;
	mouse.dragWindow = mouse.boxWindow = 3;
	// Forgetting another window must leave the roles alone; -1 stands for no window.
	mouse.Forget(4);
	EXPECT_EQ(3, mouse.grabWindow);
	mouse.Forget(3);
	for (int32 role : { mouse.pointerWindow, mouse.captureWindow, mouse.grabWindow,
			 mouse.dragWindow, mouse.boxWindow })
		EXPECT_EQ(-1, role);
}

} // namespace
