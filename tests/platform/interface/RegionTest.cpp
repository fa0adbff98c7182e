/*
 * Checks region arithmetic on pixel rectangles whose edges are inclusive. Pixels() expands a
 * region's rectangle list into a set of points, and ExpectBanded() uses it together with neighbour
 * comparisons to verify the form of the list. The table test runs both on each result and then
 * holds Contains() against the same points. The remaining tests compare whole-region operands with
 * rectangle-by-rectangle work and cover rounding, emptiness, copying and extreme coordinates.
 */
#include <Region.h>

#include <pixman.h>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>


namespace {

// Used inside EXPECT_TRUE. EXPECT_EQ would look for the operator from within gtest's templates,
// where one in this unnamed namespace is not found.
bool
operator==(const clipping_rect& a, const clipping_rect& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}


// The pixels a region covers, found by walking its rectangle list: a list
// whose rectangles overlap shows up as a count mismatch.
std::set<std::pair<int32, int32>>
Pixels(const BRegion& region, int32* total = nullptr)
{
	// The set drops duplicates while the counter does not, so a pixel covered by two rectangles
	// leaves the total one higher than the set's size.
	std::set<std::pair<int32, int32>> pixels;
	int32 count = 0;
	for (int32 i = 0; i < region.CountRects(); i++) {
		clipping_rect rect = region.RectAtInt(i);
		// Inclusive at both ends: { 0, 0, 9, 9 } gives 100 pixels.
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			for (int32 x = rect.left; x <= rect.right; x++) {
				pixels.insert({ x, y });
				count++;
			}
		}
	}
	if (total != nullptr)
		*total = count;
	return pixels;
}


// Disjoint, y-x banded: every band's rectangles share top and bottom, bands
// do not overlap and come top to bottom, rectangles within one come left to
// right without touching.
void
ExpectBanded(const BRegion& region)
{
	// Compares each rectangle with the one before it, so a region of none or one passes straight
	// through.
	for (int32 i = 1; i < region.CountRects(); i++) {
		clipping_rect previous = region.RectAtInt(i - 1);
		clipping_rect rect = region.RectAtInt(i);
		ASSERT_LE(rect.left, rect.right);
		ASSERT_LE(rect.top, rect.bottom);
		// An equal top means the same band, so the bottoms must agree as well.
		if (rect.top == previous.top) {
			EXPECT_EQ(rect.bottom, previous.bottom);
			// At least one free column must lie between the two. Rectangles ending at 9 and
			// starting at 10 should have been merged into one.
			EXPECT_GT(rect.left, previous.right + 1) << "touching rectangles in one band";
		} else {
			// Bands may touch, unlike rectangles within one: a band ending at row 4 may be
			// followed by one starting at row 5.
			EXPECT_GT(rect.top, previous.bottom) << "bands overlap or are out of order";
		}
	}
	int32 total = 0;
	Pixels(region, &total);
	EXPECT_EQ((size_t)total, Pixels(region).size());
}


enum Operation { kInclude, kExclude, kIntersect };

// The operation applies the second rectangle to a region made from the first. Both counts describe
// the result.
struct AlgebraCase {
	const char* name;
	clipping_rect first;
	Operation operation;
	clipping_rect second;
	int32 pixelCount;
	int32 rectCount;
};

// The overlapping union has 100 + 100 - 25 = 175 pixels in three bands: rows 0 to 4, 5 to 9 and 10
// to 14. The hole leaves 100 - 16 = 84 in four rectangles: above, left, right and below. An
// inverted rectangle holds no pixels, so intersecting with it empties the region and including it
// changes nothing.
const AlgebraCase kAlgebraCases[] = {
	{ "disjoint union", { 0, 0, 9, 9 }, kInclude, { 20, 0, 29, 9 }, 200, 2 },
	{ "overlapping union", { 0, 0, 9, 9 }, kInclude, { 5, 5, 14, 14 }, 175, 3 },
	{ "adjacent union merges", { 0, 0, 9, 9 }, kInclude, { 10, 0, 19, 9 }, 200, 1 },
	{ "contained union", { 0, 0, 99, 99 }, kInclude, { 10, 10, 20, 20 }, 10000, 1 },
	{ "hole", { 0, 0, 9, 9 }, kExclude, { 3, 3, 6, 6 }, 84, 4 },
	{ "exclude all", { 0, 0, 9, 9 }, kExclude, { -5, -5, 50, 50 }, 0, 0 },
	{ "exclude corner", { 0, 0, 9, 9 }, kExclude, { 5, 5, 9, 9 }, 75, 2 },
	{ "exclude nothing", { 0, 0, 9, 9 }, kExclude, { 20, 20, 30, 30 }, 100, 1 },
	{ "intersect overlap", { 0, 0, 9, 9 }, kIntersect, { 5, 5, 14, 14 }, 25, 1 },
	{ "intersect disjoint", { 0, 0, 9, 9 }, kIntersect, { 10, 10, 14, 14 }, 0, 0 },
	{ "intersect invalid", { 0, 0, 9, 9 }, kIntersect, { 5, 5, 4, 4 }, 0, 0 },
	{ "include invalid", { 0, 0, 9, 9 }, kInclude, { 5, 5, 4, 9 }, 100, 1 },
	{ "single pixel", { 3, 3, 3, 3 }, kInclude, { 5, 3, 5, 3 }, 2, 2 },
	{ "negative coordinates", { -10, -10, -1, -1 }, kInclude, { -5, -5, 4, 4 }, 175, 3 },
};


TEST(RegionTest, AlgebraTable)
{
	for (const AlgebraCase& test : kAlgebraCases) {
		// Puts the case's name on every failure below, including those raised inside
		// ExpectBanded().
		SCOPED_TRACE(test.name);
		BRegion region(test.first);
		switch (test.operation) {
			case kInclude:
				region.Include(test.second);
				break;
			case kExclude:
				region.Exclude(test.second);
				break;
			case kIntersect:
				region.IntersectWith(test.second);
				break;
		}
		int32 total = 0;
		std::set<std::pair<int32, int32>> pixels = Pixels(region, &total);
		// Checks the running total, not the set's size, so that overlaps cannot hide.
		EXPECT_EQ(test.pixelCount, total);
		EXPECT_EQ(test.rectCount, region.CountRects());
		ExpectBanded(region);

		// Membership agrees with the rectangle list pixel by pixel.
		for (int32 y = -12; y <= 32; y++) {
			for (int32 x = -12; x <= 32; x++)
				ASSERT_EQ(pixels.count({ x, y }) == 1, region.Contains(x, y)) << x << "," << y;
		}
	}
}


TEST(RegionTest, RegionOperandsMatchRectangleOperands)
{
	// Both operands have several rectangles: a is a square with a hole, b two separate pieces, one
	// crossing the square's right edge and one its bottom edge.
	BRegion a(clipping_rect { 0, 0, 49, 49 });
	a.Exclude(clipping_rect { 10, 10, 19, 39 });
	BRegion b(clipping_rect { 30, 5, 79, 44 });
	b.Include(clipping_rect { 0, 45, 5, 60 });

	// Adding a region in one call must equal adding its rectangles one by one.
	BRegion unionRegion(a);
	unionRegion.Include(&b);
	BRegion manual(a);
	for (int32 i = 0; i < b.CountRects(); i++)
		manual.Include(b.RectAtInt(i));
	EXPECT_EQ(unionRegion, manual);
	ExpectBanded(unionRegion);

	// Removal works the same way, since taking away each piece in turn takes away their union.
	BRegion difference(a);
	difference.Exclude(&b);
	manual = a;
	for (int32 i = 0; i < b.CountRects(); i++)
		manual.Exclude(b.RectAtInt(i));
	EXPECT_EQ(difference, manual);

	// Intersection cannot be built piece by piece: cutting with one rectangle of b and then with
	// the other, disjoint one would leave nothing. It is checked point by point instead.
	BRegion intersection(a);
	intersection.IntersectWith(&b);
	// The ranges reach at least one pixel beyond both regions on every side, so stray pixels just
	// outside are caught.
	for (int32 y = -1; y <= 61; y++) {
		for (int32 x = -1; x <= 81; x++) {
			ASSERT_EQ(a.Contains(x, y) && b.Contains(x, y), intersection.Contains(x, y));
			ASSERT_EQ(a.Contains(x, y) && !b.Contains(x, y), difference.Contains(x, y));
		}
	}
}


TEST(RegionTest, FloatRectanglesFloorTheirEdges)
{
	// Rounding is towards minus infinity, not towards zero: -0.5 becomes -1 and -1.5 becomes -2,
	// while 2.999 becomes 2.
	struct {
		BRect rect;
		clipping_rect pixels;
	} const cases[] = {
		{ BRect(0, 0, 639, 479), { 0, 0, 639, 479 } },
		{ BRect(0.5f, 0.5f, 9.9f, 9.9f), { 0, 0, 9, 9 } },
		{ BRect(-0.5f, -1.5f, 3.0f, 2.999f), { -1, -2, 3, 2 } },
		{ BRect(10, 10, 10, 10), { 10, 10, 10, 10 } },
	};
	for (const auto& test : cases) {
		BRegion region(test.rect);
		EXPECT_TRUE(region.FrameInt() == test.pixels);
		EXPECT_TRUE(BRegion::ToClippingRect(test.rect) == test.pixels);
		EXPECT_EQ(1, region.CountRects());
	}

	BRegion screen(BRect(0, 0, 639, 479));
	int32 total = 0;
	Pixels(screen, &total);
	EXPECT_EQ(640 * 480, total);
	EXPECT_EQ(BRect(0, 0, 639, 479), screen.Frame());

	// Inverted and empty rectangles add nothing.
	EXPECT_EQ(0, BRegion(BRect()).CountRects());
	// The right edge lies left of the left one, so there is nothing to cover.
	EXPECT_EQ(0, BRegion(BRect(5, 5, 4.5f, 9)).CountRects());
	// Less than a pixel wide, yet both edges floor to 0, so column 0 is covered.
	EXPECT_TRUE(BRegion(BRect(0.2f, 0, 0.7f, 0)).Contains(0, 0));
	// Points are floored too: 639.9 falls in the last column, 640.0 is just past it, and -0.1
	// becomes -1.
	EXPECT_TRUE(screen.Contains(BPoint(639.9f, 479.9f)));
	EXPECT_FALSE(screen.Contains(BPoint(640.0f, 0)));
	EXPECT_FALSE(screen.Contains(BPoint(-0.1f, 0)));
}


TEST(RegionTest, EmptyRegionAndOutOfRangeIndex)
{
	BRegion region;
	EXPECT_EQ(0, region.CountRects());
	EXPECT_FALSE(region.Frame().IsValid());
	// The empty frame has its right and bottom edges below its left and top. The same rectangle is
	// the answer for an index out of range.
	EXPECT_TRUE(region.FrameInt() == (clipping_rect { 0, 0, -1, -1 }));
	EXPECT_TRUE(region.RectAtInt(0) == (clipping_rect { 0, 0, -1, -1 }));
	EXPECT_FALSE(region.Intersects(BRect(-1000, -1000, 1000, 1000)));

	region.Set(clipping_rect { 0, 0, 9, 9 });
	// With a single rectangle only index 0 is valid. These are its neighbours on both sides.
	EXPECT_TRUE(region.RectAtInt(-1) == (clipping_rect { 0, 0, -1, -1 }));
	EXPECT_TRUE(region.RectAtInt(1) == (clipping_rect { 0, 0, -1, -1 }));
	region.MakeEmpty();
	EXPECT_EQ(0, region.CountRects());
}


TEST(RegionTest, EveryEmptyRegionEqualsEveryOther)
{
	// However a region came to be empty, it is the empty region.
	BRegion disjoint(clipping_rect { 0, 0, 9, 9 });
	disjoint.IntersectWith(clipping_rect { 20, 20, 29, 29 });
	BRegion excluded(clipping_rect { 40, 40, 49, 49 });
	excluded.Exclude(clipping_rect { 30, 30, 59, 59 });
	BRegion byRegion(clipping_rect { 5, 5, 9, 9 });
	BRegion far(clipping_rect { 100, 100, 109, 109 });
	byRegion.IntersectWith(&far);
	// Emptied in three ways: by a disjoint rectangle, by a larger exclusion and by another region.
	// They lay in different places, so a leftover frame taking part in the comparison would make
	// them unequal.
	const BRegion* empties[] = { &disjoint, &excluded, &byRegion };
	for (const BRegion* a : empties) {
		EXPECT_EQ(0, a->CountRects());
		EXPECT_TRUE(*a == BRegion());
		EXPECT_FALSE(*a != BRegion());
		for (const BRegion* b : empties)
			EXPECT_TRUE(*a == *b);
		EXPECT_FALSE(*a == far);
	}
}


TEST(RegionTest, CopiesAreIndependentValues)
{
	BRegion original(clipping_rect { 0, 0, 9, 9 });
	// The hole splits the region into four rectangles, so a copy has to carry a whole list, not
	// just a frame.
	original.Exclude(clipping_rect { 2, 2, 3, 3 });

	BRegion copy(original);
	EXPECT_EQ(original, copy);
	copy.OffsetBy(100, 50);
	EXPECT_NE(original, copy);
	EXPECT_TRUE(copy.FrameInt() == (clipping_rect { 100, 50, 109, 59 }));
	EXPECT_TRUE(original.FrameInt() == (clipping_rect { 0, 0, 9, 9 }));
	// The hole moves along: (2, 2) becomes (102, 52).
	EXPECT_FALSE(copy.Contains(102, 52));
	EXPECT_TRUE(copy.Contains(101, 51));

	BRegion assigned;
	assigned = original;
	// Emptying the source after the assignment shows that the two share no storage.
	original.MakeEmpty();
	EXPECT_EQ(4, assigned.CountRects());
	// Self-assignment through a second name must not release the list before copying it.
	BRegion& alias = assigned;
	assigned = alias;
	EXPECT_EQ(4, assigned.CountRects());

	BRegion moved(std::move(assigned));
	EXPECT_EQ(4, moved.CountRects());
	// The region moved from is left empty and can be filled again.
	EXPECT_EQ(0, assigned.CountRects());
	assigned.Include(clipping_rect { 0, 0, 0, 0 });
	EXPECT_EQ(1, assigned.CountRects());

	// Growing the vector may relocate its elements, and those already stored must keep their
	// rectangles.
	std::vector<BRegion> regions(3, moved);
	regions.push_back(BRegion(clipping_rect { 1, 1, 1, 1 }));
	EXPECT_EQ(moved, regions[2]);
}


TEST(RegionTest, IntersectsAndHugeCoordinatesStaySane)
{
	BRegion region(clipping_rect { 0, 0, 9, 9 });
	region.Exclude(clipping_rect { 3, 3, 6, 6 });
	// Only (6, 6) of this rectangle lies in the hole, so the rest still meets the region.
	EXPECT_TRUE(region.Intersects(clipping_rect { 6, 6, 8, 8 }));
	// Exactly the hole: inside the frame but without a common pixel, so testing against the frame
	// alone would give the wrong answer.
	EXPECT_FALSE(region.Intersects(clipping_rect { 3, 3, 6, 6 }));
	// Starts in column 10, right beside the last column 9. Touching is not intersecting.
	EXPECT_FALSE(region.Intersects(clipping_rect { 10, 0, 20, 20 }));
	// 9.5 floors to 9, which reaches the corner pixel (9, 9).
	EXPECT_TRUE(region.Intersects(BRect(9.5f, 9.5f, 20, 20)));

	// With inclusive edges, one past INT32_MAX does not fit in an int32, nor does the width. The
	// region must neither wrap around nor turn out empty.
	BRegion huge(clipping_rect { INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX });
	EXPECT_TRUE(huge.Contains(0, 0));
	huge.IntersectWith(clipping_rect { -5, -5, 5, 5 });
	EXPECT_TRUE(huge.FrameInt() == (clipping_rect { -5, -5, 5, 5 }));
	// These floats lie far beyond the int32 range, and the conversion must still give a region
	// that covers ordinary coordinates.
	BRegion floats(BRect(-1e30f, -1e30f, 1e30f, 1e30f));
	EXPECT_TRUE(floats.Contains(123456, -654321));
}

}
