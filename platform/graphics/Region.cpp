/*
 * Implements BRegion on top of a pixman region that lives inside the object's own fStorage bytes.
 * Rectangles come in as floats or inclusive integers; ToClippingRect floors the first kind, ToBox
 * turns both into pixman's exclusive boxes, and ToClipping turns results back. The BRect and
 * BPoint overloads only convert and hand over to their integer counterparts. The storage must hold
 * an initialised pixman region whenever another method runs, which is why constructors initialise
 * it first and moves leave a usable region behind.
 */
#include <Region.h>

#include <inttypes.h>
#include <limits.h>
#include <math.h>
#include <pixman.h>
#include <stdio.h>
#include <string.h>


namespace {

// pixman keeps 32-bit boxes with exclusive right and bottom edges; the
// platform's rectangles are inclusive. Edges are held inside the range in
// which the exclusive form cannot overflow.
const int32 kCoordinateLimit = INT32_MAX / 2;


int32
Clamp(int64 value)
{
	if (value < -kCoordinateLimit)
		return -kCoordinateLimit;
	if (value > kCoordinateLimit)
		return kCoordinateLimit;
	return (int32)value;
}


// Floors towards minus infinity, so -0.5 lands on pixel -1, where a cast would give 0. NaN becomes
// 0, and infinities end at the limits. The comparison is done in double because a float cannot
// hold the limit exactly.
int32
FloorToInt(float value)
{
	if (isnan(value))
		return 0;
	double floored = floor((double)value);
	if (floored < -kCoordinateLimit)
		return -kCoordinateLimit;
	if (floored > kCoordinateLimit)
		return kCoordinateLimit;
	return (int32)floored;
}


// Edges are inclusive, so right == left is still one pixel wide.
bool
IsEmpty(const clipping_rect& rect)
{
	return rect.right < rect.left || rect.bottom < rect.top;
}


// Pixels 0 to 9 become x1 = 0, x2 = 10. The sum is made in 64 bits, since right may be INT32_MAX.
// With both edges clamped to half the int32 range, x2 - x1 also fits an int32, which the callers
// rely on when they pass a width and height.
pixman_box32_t
ToBox(const clipping_rect& rect)
{
	pixman_box32_t box;
	box.x1 = Clamp(rect.left);
	box.y1 = Clamp(rect.top);
	box.x2 = Clamp((int64)rect.right + 1);
	box.y2 = Clamp((int64)rect.bottom + 1);
	return box;
}


clipping_rect
ToClipping(const pixman_box32_t& box)
{
	return clipping_rect { box.x1, box.y1, box.x2 - 1, box.y2 - 1 };
}


// What FrameInt and RectAtInt return when there is nothing to report; IsEmpty holds for it.
const clipping_rect kInvalid = { 0, 0, -1, -1 };

}

static_assert(sizeof(pixman_region32_t) <= 24 && alignof(pixman_region32_t) <= alignof(void*),
	"BRegion's storage must hold a pixman_region32");


BRegion::BRegion()
{
	pixman_region32_init(PixmanRegion());
}


// Delegating to the default constructor matters: pixman_region32_copy needs an initialised
// destination, because it looks at the storage already there.
BRegion::BRegion(const BRegion& other)
	: BRegion()
{
	pixman_region32_copy(PixmanRegion(), other.PixmanRegion());
}


BRegion::BRegion(BRect rect)
	: BRegion()
{
	Set(rect);
}


BRegion::BRegion(const clipping_rect& rect)
	: BRegion()
{
	Set(rect);
}


// A pixman region holds no pointer into itself, so its bytes can move.
BRegion::BRegion(BRegion&& other) noexcept
{
	memcpy(fStorage, other.fStorage, sizeof(fStorage));
	// The box data now belongs to this region. Initialising other again keeps its destructor from
	// freeing that data a second time.
	pixman_region32_init(reinterpret_cast<pixman_region32_t*>(other.fStorage));
}


BRegion::~BRegion()
{
	pixman_region32_fini(PixmanRegion());
}


BRegion&
BRegion::operator=(const BRegion& other)
{
	if (this != &other)
		pixman_region32_copy(PixmanRegion(), other.PixmanRegion());
	return *this;
}


BRegion&
BRegion::operator=(BRegion&& other) noexcept
{
	if (this != &other) {
		// Swapping hands the old boxes to other, whose destructor frees them, so nothing is
		// released or allocated here.
		uint8 swapped[sizeof(fStorage)];
		memcpy(swapped, fStorage, sizeof(fStorage));
		memcpy(fStorage, other.fStorage, sizeof(fStorage));
		memcpy(other.fStorage, swapped, sizeof(fStorage));
	}
	return *this;
}


bool
BRegion::operator==(const BRegion& other) const
{
	// pixman keeps the extents of a region made empty by an operation:
	// every empty region is the same region all the same.
	if (CountRects() == 0 || other.CountRects() == 0)
		return CountRects() == other.CountRects();
	return pixman_region32_equal(PixmanRegion(), other.PixmanRegion());
}


pixman_region32*
BRegion::PixmanRegion()
{
	return reinterpret_cast<pixman_region32_t*>(fStorage);
}


const pixman_region32*
BRegion::PixmanRegion() const
{
	return reinterpret_cast<const pixman_region32_t*>(fStorage);
}


clipping_rect
BRegion::ToClippingRect(BRect rect)
{
	return clipping_rect { FloorToInt(rect.left), FloorToInt(rect.top), FloorToInt(rect.right),
		FloorToInt(rect.bottom) };
}


void
BRegion::Set(BRect rect)
{
	Set(ToClippingRect(rect));
}


void
BRegion::Set(clipping_rect rect)
{
	// Frees the old boxes before the storage is initialised anew; every path below must initialise
	// it again.
	pixman_region32_fini(PixmanRegion());
	// An inverted rectangle must not reach pixman, which takes sizes as unsigned: left 5 and right
	// 3 would give a width of -1, read as a huge one.
	if (IsEmpty(rect)) {
		pixman_region32_init(PixmanRegion());
		return;
	}
	pixman_box32_t box = ToBox(rect);
	pixman_region32_init_rect(PixmanRegion(), box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
}


BRect
BRegion::Frame() const
{
	clipping_rect frame = FrameInt();
	return BRect(frame.left, frame.top, frame.right, frame.bottom);
}


clipping_rect
BRegion::FrameInt() const
{
	// The extents alone cannot tell, as they may outlive the contents of a region.
	if (!pixman_region32_not_empty(PixmanRegion()))
		return kInvalid;
	return ToClipping(*pixman_region32_extents(PixmanRegion()));
}


BRect
BRegion::RectAt(int32 index) const
{
	clipping_rect rect = RectAtInt(index);
	return BRect(rect.left, rect.top, rect.right, rect.bottom);
}


clipping_rect
BRegion::RectAtInt(int32 index) const
{
	int count = 0;
	// The boxes still belong to the region and are valid only until it changes, so the chosen one
	// is returned by value.
	const pixman_box32_t* boxes = pixman_region32_rectangles(PixmanRegion(), &count);
	if (index < 0 || index >= count)
		return kInvalid;
	return ToClipping(boxes[index]);
}


int32
BRegion::CountRects() const
{
	return pixman_region32_n_rects(PixmanRegion());
}


bool
BRegion::Intersects(BRect rect) const
{
	return Intersects(ToClippingRect(rect));
}


bool
BRegion::Intersects(clipping_rect rect) const
{
	if (IsEmpty(rect))
		return false;
	pixman_box32_t box = ToBox(rect);
	// Both a partial and a complete overlap count; sharing one edge pixel is enough, as the edges
	// are inclusive.
	return pixman_region32_contains_rectangle(PixmanRegion(), &box) != PIXMAN_REGION_OUT;
}


bool
BRegion::Contains(BPoint point) const
{
	// Flooring picks the pixel the point lies in: (9.9, 0) tests pixel 9, 0.
	return Contains(FloorToInt(point.x), FloorToInt(point.y));
}


bool
BRegion::Contains(int32 x, int32 y) const
{
	return pixman_region32_contains_point(PixmanRegion(), x, y, nullptr);
}


void
BRegion::PrintToStream() const
{
	clipping_rect frame = FrameInt();
	printf("BRegion(frame l:%" PRId32 " t:%" PRId32 " r:%" PRId32 " b:%" PRId32 ", %" PRId32
		   " rects)\n",
		frame.left, frame.top, frame.right, frame.bottom, CountRects());
	for (int32 i = 0; i < CountRects(); i++) {
		clipping_rect rect = RectAtInt(i);
		printf("  [%" PRId32 "] l:%" PRId32 " t:%" PRId32 " r:%" PRId32 " b:%" PRId32 "\n", i,
			rect.left, rect.top, rect.right, rect.bottom);
	}
}


void
BRegion::OffsetBy(int32 x, int32 y)
{
	pixman_region32_translate(PixmanRegion(), x, y);
}


void
BRegion::OffsetBy(const BPoint& point)
{
	// Each offset is floored to whole pixels, so -0.5 moves the region by -1.
	OffsetBy(FloorToInt(point.x), FloorToInt(point.y));
}


void
BRegion::MakeEmpty()
{
	pixman_region32_clear(PixmanRegion());
}


void
BRegion::Include(BRect rect)
{
	Include(ToClippingRect(rect));
}


void
BRegion::Include(clipping_rect rect)
{
	if (IsEmpty(rect))
		return;
	pixman_box32_t box = ToBox(rect);
	// The region is both source and destination, which pixman allows in its region operations.
	// Overlapping parts are merged, so including the same rectangle twice changes nothing.
	pixman_region32_union_rect(
		PixmanRegion(), PixmanRegion(), box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
}


// Null leaves the region as it is.
void
BRegion::Include(const BRegion* region)
{
	if (region != nullptr)
		pixman_region32_union(PixmanRegion(), PixmanRegion(), region->PixmanRegion());
}


void
BRegion::Exclude(BRect rect)
{
	Exclude(ToClippingRect(rect));
}


void
BRegion::Exclude(clipping_rect rect)
{
	if (IsEmpty(rect))
		return;
	// Subtraction takes two regions, so the rectangle is wrapped in a temporary one.
	BRegion other(rect);
	pixman_region32_subtract(PixmanRegion(), PixmanRegion(), other.PixmanRegion());
}


void
BRegion::Exclude(const BRegion* region)
{
	if (region != nullptr)
		pixman_region32_subtract(PixmanRegion(), PixmanRegion(), region->PixmanRegion());
}


void
BRegion::IntersectWith(BRect rect)
{
	IntersectWith(ToClippingRect(rect));
}


void
BRegion::IntersectWith(clipping_rect rect)
{
	// Nothing lies inside an empty rectangle, so the result is empty, whereas Include and Exclude
	// ignore such a rectangle.
	if (IsEmpty(rect)) {
		MakeEmpty();
		return;
	}
	pixman_box32_t box = ToBox(rect);
	pixman_region32_intersect_rect(
		PixmanRegion(), PixmanRegion(), box.x1, box.y1, box.x2 - box.x1, box.y2 - box.y1);
}


// Null counts as an empty region here and clears this one, unlike in Include and Exclude, where it
// changes nothing.
void
BRegion::IntersectWith(const BRegion* region)
{
	if (region != nullptr)
		pixman_region32_intersect(PixmanRegion(), PixmanRegion(), region->PixmanRegion());
	else
		MakeEmpty();
}
