#ifndef _REGION_H
#define _REGION_H

#include <Rect.h>

// Four signed 32-bit pixel coordinates, all edges inside the rectangle.
typedef struct clipping_rect {
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;
} clipping_rect;

struct pixman_region32;

// A set of pixels kept as disjoint rectangles, sorted top to bottom in bands
// of equal top and bottom and left to right within a band: the list RectAt()
// walks is a valid clip list as it stands.
//
// A BRect is turned into pixels by flooring all four edges and keeping them
// inclusive: (0, 0, 639, 479) is the 640 by 480 pixels from (0, 0), and
// (0.5, 0.5, 9.9, 9.9) is the pixels 0 to 9. A rectangle whose floored right
// lies left of its floored left (or bottom above top) adds nothing.
//
// A region is a value: copies are independent, and one region object must
// not be changed by two threads at once.
class BRegion {
public:
	BRegion();
	BRegion(const BRegion& other);
	explicit BRegion(BRect rect);
	explicit BRegion(const clipping_rect& rect);
	BRegion(BRegion&& other) noexcept;
	virtual ~BRegion();

	BRegion& operator=(const BRegion& other);
	BRegion& operator=(BRegion&& other) noexcept;
	bool operator==(const BRegion& other) const;
	bool operator!=(const BRegion& other) const { return !(*this == other); }

	void Set(BRect rect);
	void Set(clipping_rect rect);

	// Bounds of the whole region; an empty region's frame is (0, 0, -1, -1).
	BRect Frame() const;
	clipping_rect FrameInt() const;

	// Rectangles of an empty region, or an index out of range, give the
	// invalid rectangle (0, 0, -1, -1).
	BRect RectAt(int32 index) const;
	clipping_rect RectAtInt(int32 index) const;
	int32 CountRects() const;

	bool Intersects(BRect rect) const;
	bool Intersects(clipping_rect rect) const;
	bool Contains(BPoint point) const;
	bool Contains(int32 x, int32 y) const;

	void PrintToStream() const;

	void OffsetBy(int32 x, int32 y);
	void OffsetBy(const BPoint& point);

	void MakeEmpty();

	void Include(BRect rect);
	void Include(clipping_rect rect);
	void Include(const BRegion* region);
	void Include(const BRegion& region) { Include(&region); }

	void Exclude(BRect rect);
	void Exclude(clipping_rect rect);
	void Exclude(const BRegion* region);
	void Exclude(const BRegion& region) { Exclude(&region); }

	void IntersectWith(BRect rect);
	void IntersectWith(clipping_rect rect);
	void IntersectWith(const BRegion* region);
	void IntersectWith(const BRegion& region) { IntersectWith(&region); }

	// The platform's own access for drawing and compositing.
	pixman_region32* PixmanRegion();
	const pixman_region32* PixmanRegion() const;

	// The pixel rectangle a BRect stands for, as described above.
	static clipping_rect ToClippingRect(BRect rect);

private:
	// A pixman_region32 held in place, so that a one-rectangle region needs
	// no allocation; Region.cpp checks the size.
	alignas(void*) uint8 fStorage[24];
};

#endif
