/*
 * Checks window decoration geometry, hit testing and drawing, then the placement and entries of
 * the Deskbar panel. The decorator tests set a content frame, title, flags and sometimes a style,
 * and compare the rectangles derived from them by relation rather than by fixed font-dependent
 * numbers. Drawing goes through a Painter into a memory screen, whose pixels are read back. The
 * Deskbar tests need a screen size before asking for a frame, since the panel is placed against
 * the screen's edge.
 */
#include "Decorator.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

#include <gtest/gtest.h>

#include "DeskbarPanel.h"
#include "Look.h"
#include "MemoryScreen.h"
#include "Painter.h"
#include "PixelFormat.h"
#include "VisibleRegions.h"


namespace {

using Screen = MemoryScreen;


// Compares channel by channel and ignores alpha. The default of 8 is about one step of a 5-bit
// channel, so colours still match after being stored on a 15- or 16-bit screen.
bool
Near(rgb_color a, rgb_color b, int tolerance = 8)
{
	return abs(a.red - b.red) <= tolerance && abs(a.green - b.green) <= tolerance
		&& abs(a.blue - b.blue) <= tolerance;
}


// The third flag stays false here, so these decorators have no resize corner; HitTesting sets it
// to true and gets B_DECORATOR_RESIZE at the lower right.
Decorator
MakeDecorator(BRect content, const char* title, bool closable = true, bool zoomable = true)
{
	Decorator decorator;
	decorator.SetFrame(content);
	decorator.SetTitle(title);
	decorator.SetFlags(closable, zoomable, false);
	return decorator;
}


TEST(DecoratorTest, TabSitsAboveTheTopLeftCornerAndFitsItsTitle)
{
	BRect content(100, 100, 499, 399);
	Decorator decorator = MakeDecorator(content, "Vix2");
	BRect border = decorator.BorderFrame();
	// A negative inset grows the rectangle, so the border lies outside the content by kBorderWidth
	// on each side.
	EXPECT_EQ(content.InsetByCopy(-kBorderWidth, -kBorderWidth), border);

	BRect tab = decorator.TabFrame();
	EXPECT_EQ(border.left, tab.left);
	// Rectangle edges are inclusive: the tab's last row is the one directly above the border's
	// first row, with neither gap nor overlap.
	EXPECT_EQ(border.top - 1, tab.bottom);
	// Height() is bottom minus top, one less than the number of rows, so a tab of kTabHeight rows
	// reports kTabHeight - 1.
	EXPECT_EQ(kTabHeight - 1, tab.Height());
	EXPECT_LT(tab.Width(), 150);
	EXPECT_GT(tab.Width(), be_bold_font->StringWidth("Vix2"));

	// Close box at the left end, zoom box at the right, inside the tab.
	EXPECT_TRUE(tab.Contains(decorator.CloseBoxFrame()));
	EXPECT_TRUE(tab.Contains(decorator.ZoomBoxFrame()));
	EXPECT_LT(decorator.CloseBoxFrame().right, decorator.ZoomBoxFrame().left);
	EXPECT_LT(decorator.CloseBoxFrame().left - tab.left, 10);
	EXPECT_LT(tab.right - decorator.ZoomBoxFrame().right, 10);

	// A longer title, a wider tab; no boxes, a narrower one; never wider
	// than the window.
	Decorator longer = MakeDecorator(content, "Vix2: a rather longer title");
	EXPECT_GT(longer.TabFrame().Width(), tab.Width());
	Decorator plain = MakeDecorator(content, "Vix2", false, false);
	EXPECT_FALSE(plain.CloseBoxFrame().IsValid());
	EXPECT_FALSE(plain.ZoomBoxFrame().IsValid());
	EXPECT_LT(plain.TabFrame().Width(), tab.Width());
	Decorator narrow
		= MakeDecorator(BRect(0, 30, 39, 99), "A title far wider than the window itself");
	// The content is only 40 pixels wide, so the tab is cut to the full border width instead of
	// following its title.
	EXPECT_EQ(narrow.BorderFrame().Width(), narrow.TabFrame().Width());

	// The decoration is the border ring and the tab, never the content.
	BRegion decoration = decorator.DecorationRegion();
	EXPECT_FALSE(decoration.Intersects(content));
	EXPECT_TRUE(decoration.Contains(BPoint(border.left, border.top)));
	EXPECT_TRUE(decoration.Contains(BPoint(tab.left + 3, tab.top + 3)));
	// To the right of the tab, at its height, lies whatever is behind the window; claiming it
	// would hide pixels that belong to others.
	EXPECT_FALSE(decoration.Contains(BPoint(tab.right + 3, tab.top + 3)));

	Decorator bordered = MakeDecorator(content, "Vix2");
	// The style for look 3 drops the tab, and the one for look 19 leaves an empty decoration
	// region.
	bordered.SetStyle(Decorator::StyleForLook(3));
	EXPECT_FALSE(bordered.TabFrame().IsValid());
	Decorator none = MakeDecorator(content, "Vix2");
	none.SetStyle(Decorator::StyleForLook(19));
	EXPECT_EQ(0, none.DecorationRegion().CountRects());

	// The way back: the outer frame runs from the tab's top to the border's bottom, and taking off
	// the titled decoration must return exactly the content it was built from.
	EXPECT_EQ(content,
		Decorator::ContentForOuterFrame(
			BRect(border.left, tab.top, border.right, border.bottom), B_DECORATOR_TITLED));
}


TEST(DecoratorTest, HitTesting)
{
	Decorator decorator;
	decorator.SetFrame(BRect(100, 100, 499, 399));
	decorator.SetTitle("Vix2");
	decorator.SetFlags(true, true, true);
	BRect close = decorator.CloseBoxFrame();
	BRect zoom = decorator.ZoomBoxFrame();
	BRect tab = decorator.TabFrame();
	// With the content's left edge at 100, x = 95 is still border and 94 is outside, so the border
	// is five pixels wide. A point half a pixel past a box's right and bottom edge still hits it,
	// because the edge pixel extends to the next whole coordinate. The content itself answers
	// B_DECORATOR_NONE, just like a point outside the window.
	struct {
		BPoint where;
		decorator_part part;
	} const cases[] = {
		{ BPoint(close.left, close.top), B_DECORATOR_CLOSE },
		{ BPoint(close.right + 0.5f, close.bottom + 0.5f), B_DECORATOR_CLOSE },
		{ BPoint(zoom.left + 2, zoom.top + 2), B_DECORATOR_ZOOM },
		{ BPoint((close.right + zoom.left) / 2, tab.top + 2), B_DECORATOR_TAB },
		{ BPoint(tab.right + 2, tab.top + 2), B_DECORATOR_NONE },
		{ BPoint(95, 250), B_DECORATOR_BORDER },
		{ BPoint(300, 404), B_DECORATOR_BORDER },
		{ BPoint(503, 403), B_DECORATOR_RESIZE },
		{ BPoint(300, 300), B_DECORATOR_NONE },
		{ BPoint(94, 250), B_DECORATOR_NONE },
		{ BPoint(505, 405), B_DECORATOR_NONE },
	};
	for (const auto& test : cases)
		EXPECT_EQ(test.part, decorator.HitTest(test.where)) << test.where.x << "," << test.where.y;

	// Without the flags the same points fall through to what lies beneath: the close box becomes
	// plain tab, the resize corner plain border.
	decorator.SetFlags(false, false, false);
	EXPECT_EQ(B_DECORATOR_TAB, decorator.HitTest(BPoint(close.left + 1, close.top + 1)));
	EXPECT_EQ(B_DECORATOR_BORDER, decorator.HitTest(BPoint(503, 403)));
}


TEST(DecoratorTest, DrawsTheClassicLookInsideItsClip)
{
	for (color_space space : { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 }) {
		SCOPED_TRACE(space);
		Screen screen(320, 240, space);
		Painter painter(screen.Buffer());
		Decorator decorator = MakeDecorator(BRect(40, 60, 239, 179), "Vix2");
		decorator.SetActive(true);

		// Clip away the right half: nothing may appear there.
		BRegion clip(BRect(0, 0, 159, 239));
		decorator.Draw(painter, clip);
		for (int32 y = 0; y < 240; y++) {
			for (int32 x = 160; x < 320; x++)
				ASSERT_EQ(make_color(0, 0, 0), screen.ColorAt(x, y)) << x << "," << y;
		}
		// The content stays untouched; the tab is yellow, the border grey.
		for (int32 y = 60; y <= 179; y++) {
			for (int32 x = 40; x < 160; x++)
				ASSERT_EQ(make_color(0, 0, 0), screen.ColorAt(x, y)) << x << "," << y;
		}
		BRect tab = decorator.TabFrame();
		// The strip between the two boxes, kept a few pixels off their edges and the tab's own, so
		// that mostly background and title text are counted.
		BRect title = BRect(decorator.CloseBoxFrame().right + 3, tab.top + 3,
			decorator.ZoomBoxFrame().left - 3, tab.bottom - 1);
		int32 yellow = 0;
		for (int32 y = (int32)title.top; y <= (int32)title.bottom; y++) {
			for (int32 x = (int32)title.left; x <= (int32)title.right; x++)
				yellow += Near(screen.ColorAt(x, y), kActiveTabColor) ? 1 : 0;
		}
		// Adding one turns the inclusive width and height into pixel counts. Half is enough
		// because the title's letters cover part of the yellow.
		EXPECT_GT(yellow, (title.Width() + 1) * (title.Height() + 1) / 2);
		// The content starts at x = 40, so column 37 is inside the left border.
		EXPECT_TRUE(Near(screen.ColorAt(37, 120), kBorderColor));

		// Drawing again over the active look must replace its colour, which is sampled near the
		// tab's lower left, away from the title.
		decorator.SetActive(false);
		decorator.Draw(painter, clip);
		EXPECT_TRUE(
			Near(screen.ColorAt((int32)tab.left + 3, (int32)tab.bottom - 2), kInactiveTabColor));
	}
}


TEST(DecoratorTest, DeskbarPlacement)
{
	bool valid;
	// A missing setting is valid and means top right; an unknown word gives the same placement but
	// clears the flag.
	EXPECT_EQ(B_DESKBAR_TOP_RIGHT, DeskbarPanel::PlacementFromSetting(nullptr, &valid));
	EXPECT_TRUE(valid);
	EXPECT_EQ(B_DESKBAR_TOP_LEFT, DeskbarPanel::PlacementFromSetting("top-left", &valid));
	EXPECT_EQ(B_DESKBAR_TOP_RIGHT, DeskbarPanel::PlacementFromSetting("bottom", &valid));
	EXPECT_FALSE(valid);

	for (int32 width : { 640, 1024, 1920 }) {
		DeskbarPanel deskbar;
		deskbar.SetScreenSize(width, 480);
		BRect frame = deskbar.Frame();
		EXPECT_EQ(width - 1, frame.right);
		EXPECT_EQ(0, frame.top);
		// One fixed point tells the placements apart: it is outside the right-hand panel even on
		// the narrowest screen, 640 wide, and inside the left-hand one with or without entries.
		EXPECT_FALSE(frame.Contains(BPoint(85, 104)));

		deskbar.SetPlacement(B_DESKBAR_TOP_LEFT);
		frame = deskbar.Frame();
		EXPECT_EQ(BPoint(0, 0), frame.LeftTop());
		EXPECT_TRUE(frame.Contains(BPoint(85, 104)));
		deskbar.SetEntries({ "Vix2" });
		EXPECT_TRUE(deskbar.Frame().Contains(BPoint(85, 104)));
	}

	DeskbarPanel deskbar;
	deskbar.SetScreenSize(640, 480);
	deskbar.SetEntries({ "Tracker", "Vix2" });
	BRect frame = deskbar.Frame();
	// The top leaf answers as the menu button, the rows below it as indices from 0 in list order,
	// and a point beside the panel as -1.
	EXPECT_EQ(DeskbarPanel::kMenuButton, deskbar.EntryAt(BPoint(frame.left + 5, 5)));
	EXPECT_EQ(0, deskbar.EntryAt(BPoint(frame.left + 5, kDeskbarLeafHeight + 2)));
	EXPECT_EQ(
		1, deskbar.EntryAt(BPoint(frame.left + 5, kDeskbarLeafHeight + kDeskbarEntryHeight + 2)));
	EXPECT_EQ(-1, deskbar.EntryAt(BPoint(frame.left - 5, 5)));
}

}


// The Deskbar lists the Tracker and the program, and asks to be drawn
// anew exactly when its clock shows another time.
TEST(DecoratorTest, DeskbarRedrawsWhenTheClockChanges)
{
	DeskbarPanel deskbar;
	// The first call fills an empty list and so counts as a change; repeating the same name and
	// time does not.
	EXPECT_TRUE(deskbar.UpdateEntries("vix2", "12:00"));
	EXPECT_EQ((std::vector<std::string> { "Tracker", "vix2" }), deskbar.Entries());
	EXPECT_FALSE(deskbar.UpdateEntries("vix2", "12:00"));
	EXPECT_TRUE(deskbar.UpdateEntries("vix2", "12:01"));
}
