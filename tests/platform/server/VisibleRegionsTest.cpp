/*
 * Checks how a stack of windows divides the screen into visible content, visible decoration and
 * desktop. Window builds the input shapes and Area turns a resulting region into a pixel count,
 * which a table compares with worked numbers before testing that the parts tile the screen. A
 * second test holds one window's visible content against a brute-force answer, pixel by pixel.
 * Windows are listed front to back, so a lower index covers a higher one.
 */
#include "VisibleRegions.h"

#include <gtest/gtest.h>


namespace {

const clipping_rect kScreen = { 0, 0, 639, 479 };


// The decoration is a ring: the content grown by border on each side, minus the content itself. A
// 100 by 100 window with border 5 gets 110 * 110 - 10000 = 2100 decoration pixels, while border 0
// leaves it empty.
WindowShape
Window(
	clipping_rect content, int32 border = 0, uint32 workspaces = 0xffffffffu, bool hidden = false)
{
	WindowShape shape;
	shape.content.Set(content);
	if (border > 0) {
		shape.decoration.Set(clipping_rect { content.left - border, content.top - border,
			content.right + border, content.bottom + border });
		shape.decoration.Exclude(content);
	}
	shape.workspaces = workspaces;
	shape.hidden = hidden;
	return shape;
}


int64
Area(const BRegion& region)
{
	int64 area = 0;
	for (int32 i = 0; i < region.CountRects(); i++) {
		clipping_rect rect = region.RectAtInt(i);
		// Both edges belong to the rectangle, hence the + 1: 100 to 199 is 100 pixels wide.
		area += (int64)(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
	}
	return area;
}


TEST(VisibleRegionsTest, Table)
{
	struct Case {
		const char* name;
		std::vector<WindowShape> windows;
		int32 workspace;
		std::vector<int64> contentAreas;
		std::vector<int64> decorationAreas;
		int64 desktopArea;
	};
	// In the third row the front decoration reaches x = 204 and so takes 5 columns of 100 rows,
	// 500 pixels, from the window starting at x = 200. Workspace 32 in the last row lies past the
	// 32 bits of the mask, so the window is not on it.
	const Case cases[] = {
		{ "one window", { Window({ 100, 100, 199, 149 }) }, 0, { 5000 }, { 0 }, 640 * 480 - 5000 },
		{ "front covers back partly",
			{ Window({ 100, 100, 199, 199 }), Window({ 150, 150, 249, 249 }) }, 0, { 10000, 7500 },
			{ 0, 0 }, 640 * 480 - 17500 },
		{ "decoration above cuts content below",
			{ Window({ 100, 100, 199, 199 }, 5), Window({ 200, 100, 299, 199 }) }, 0,
			{ 10000, 10000 - 500 }, { 110 * 110 - 10000, 0 }, 640 * 480 - 110 * 110 - 9500 },
		{ "fully covered", { Window({ 0, 0, 639, 479 }), Window({ 10, 10, 19, 19 }, 2) }, 0,
			{ 640 * 480, 0 }, { 0, 0 }, 0 },
		{ "hidden covers nothing",
			{ Window({ 0, 0, 639, 479 }, 0, 0xffffffffu, true), Window({ 10, 10, 19, 19 }) }, 0,
			{ 0, 100 }, { 0 }, 640 * 480 - 100 },
		{ "other workspace covers nothing",
			{ Window({ 0, 0, 639, 479 }, 0, 1u << 3), Window({ 10, 10, 19, 19 }, 0, 1u << 0) }, 0,
			{ 0, 100 }, { 0, 0 }, 640 * 480 - 100 },
		{ "on its workspace",
			{ Window({ 0, 0, 639, 479 }, 0, 1u << 3), Window({ 10, 10, 19, 19 }) }, 3,
			{ 640 * 480, 0 }, { 0, 0 }, 0 },
		{ "cut to the screen", { Window({ 600, 450, 699, 549 }, 5) }, 0, { 40 * 30 },
			{ 45 * 35 - 40 * 30 }, 640 * 480 - 45 * 35 },
		{ "off screen", { Window({ -300, -300, -101, -101 }, 5) }, 0, { 0 }, { 0 }, 640 * 480 },
		{ "workspace out of range", { Window({ 0, 0, 9, 9 }) }, 32, { 0 }, { 0 }, 640 * 480 },
	};

	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		std::vector<WindowVisibility> visible;
		BRegion desktop;
		VisibleRegions::Compute(kScreen, test.windows, test.workspace, &visible, &desktop);
		ASSERT_EQ(test.windows.size(), visible.size());
		for (size_t i = 0; i < visible.size(); i++) {
			EXPECT_EQ(test.contentAreas[i], Area(visible[i].content)) << "window " << i;
			// A row may list fewer decoration areas than windows, but it needs a content area for
			// each window.
			if (i < test.decorationAreas.size()) {
				EXPECT_EQ(test.decorationAreas[i], Area(visible[i].decoration)) << "window " << i;
			}
		}
		EXPECT_EQ(test.desktopArea, Area(desktop));

		// Everything visible is disjoint and together with the desktop
		// makes up the screen exactly.
		BRegion all(desktop);
		int64 total = Area(desktop);
		for (const WindowVisibility& window : visible) {
			for (const BRegion* part : { &window.content, &window.decoration }) {
				// Intersecting changes the region it is called on, so it works on a copy and
				// leaves the union intact.
				BRegion overlap(all);
				overlap.IntersectWith(part);
				EXPECT_EQ(0, overlap.CountRects());
				all.Include(part);
				total += Area(*part);
			}
		}
		EXPECT_EQ(BRegion(kScreen), all);
		EXPECT_EQ(640 * 480, total);
	}
}


// A visible region is a usable clip list: a window behind two others, one
// straddling it, keeps exactly the pixels no window above covers.
TEST(VisibleRegionsTest, ClipListMatchesPixelByPixel)
{
	std::vector<WindowShape> windows = {
		Window({ 50, 40, 89, 79 }, 3),
		Window({ 20, 60, 119, 69 }, 1, 1u << 1),
		Window({ 10, 10, 149, 99 }, 4),
	};
	std::vector<WindowVisibility> visible;
	for (int32 workspace : { 0, 1 }) {
		VisibleRegions::Compute(kScreen, windows, workspace, &visible);
		const BRegion& back = visible[2].content;
		// The block reaches past the back window's decoration, which ends at x = 153 and y = 103,
		// so stray pixels just outside the content would show too.
		for (int32 y = 0; y < 110; y++) {
			for (int32 x = 0; x < 160; x++) {
				bool covered = false;
				for (int32 i = 0; i < 2; i++) {
					if (!VisibleRegions::IsOnWorkspace(windows[i], workspace))
						continue;
					covered = covered || windows[i].content.Contains(x, y)
						|| windows[i].decoration.Contains(x, y);
				}
				bool expected = windows[2].content.Contains(x, y) && !covered;
				ASSERT_EQ(expected, back.Contains(x, y)) << x << "," << y << " on " << workspace;
			}
		}
		// Banded order holds for the result too.
		for (int32 i = 1; i < back.CountRects(); i++) {
			clipping_rect a = back.RectAtInt(i - 1);
			clipping_rect b = back.RectAtInt(i);
			// The next rectangle either starts a lower band or continues the same band further
			// right.
			ASSERT_TRUE(b.top > a.bottom || (b.top == a.top && b.left > a.right));
		}
	}
}

}
