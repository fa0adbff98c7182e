/*
 * Keeps four public float edges and computes everything else from them on demand, so code may
 * change an edge directly without leaving a stale size behind. Nothing forces the edges into
 * order: setters, insets and intersections can leave right below left, and IsValid() is the test
 * for that. Insets and offsets come in place, in place with a reference for chaining, and on a
 * copy.
 */
#ifndef _RECT_H
#define _RECT_H

#include <math.h>
#include <stdio.h>

#include <Point.h>

// A rectangle with float edges, all four of them inside it: a rectangle from
// 0 to 639 covers 640 pixels, and Width() is right minus left (639).
class BRect {
public:
	float left;
	float top;
	float right;
	float bottom;

	// Starts out invalid: right is -1 against a left of 0, so Width() is -1.
	constexpr BRect()
		: left(0),
		  top(0),
		  right(-1),
		  bottom(-1)
	{
	}
	constexpr BRect(float left, float top, float right, float bottom)
		: left(left),
		  top(top),
		  right(right),
		  bottom(bottom)
	{
	}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
		: left(leftTop.x),
		  top(leftTop.y),
		  right(rightBottom.x),
		  bottom(rightBottom.y)
	{
	}

	void Set(float newLeft, float newTop, float newRight, float newBottom)
	{
		left = newLeft;
		top = newTop;
		right = newRight;
		bottom = newBottom;
	}

	constexpr BPoint LeftTop() const { return BPoint(left, top); }
	constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
	constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
	constexpr BPoint RightTop() const { return BPoint(right, top); }
	void SetLeftTop(BPoint point) { left = point.x, top = point.y; }
	void SetRightBottom(BPoint point) { right = point.x, bottom = point.y; }
	void SetLeftBottom(BPoint point) { left = point.x, bottom = point.y; }
	void SetRightTop(BPoint point) { right = point.x, top = point.y; }

	void InsetBy(BPoint point) { InsetBy(point.x, point.y); }
	// Negative amounts grow the rectangle. Too large an inset crosses the edges: 0 to 10 inset by
	// 6 becomes 6 to 4.
	void InsetBy(float dx, float dy)
	{
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
	}
	void OffsetBy(BPoint point) { OffsetBy(point.x, point.y); }
	void OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}
	void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
	void OffsetTo(float x, float y)
	{
		// The far edges move first because they need the old left and top. Moving 10 to 30 to x =
		// 50 adds 40 to right, giving 50 to 70.
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
	}

	BRect& InsetBySelf(float dx, float dy) { return InsetBy(dx, dy), *this; }
	BRect& OffsetBySelf(float dx, float dy) { return OffsetBy(dx, dy), *this; }
	BRect& OffsetToSelf(float x, float y) { return OffsetTo(x, y), *this; }
	BRect InsetByCopy(float dx, float dy) const { return BRect(*this).InsetBySelf(dx, dy); }
	BRect OffsetByCopy(float dx, float dy) const { return BRect(*this).OffsetBySelf(dx, dy); }
	BRect OffsetToCopy(float x, float y) const { return BRect(*this).OffsetToSelf(x, y); }
	BRect OffsetByCopy(BPoint point) const { return OffsetByCopy(point.x, point.y); }
	BRect OffsetToCopy(BPoint point) const { return OffsetToCopy(point.x, point.y); }

	constexpr bool operator==(const BRect& other) const
	{
		return left == other.left && top == other.top && right == other.right
			&& bottom == other.bottom;
	}
	constexpr bool operator!=(const BRect& other) const { return !(*this == other); }

	// Intersection and union.
	BRect operator&(const BRect& other) const
	{
		// Disjoint rectangles give crossed edges: 0 to 10 with 20 to 30 yields left 20 and right
		// 10, which IsValid() rejects.
		return BRect(max_c(left, other.left), max_c(top, other.top), min_c(right, other.right),
			min_c(bottom, other.bottom));
	}
	BRect operator|(const BRect& other) const
	{
		// Validity is not checked, so a default rectangle still contributes its edges: joined with
		// (10, 10, 20, 20) it gives (0, 0, 20, 20).
		return BRect(min_c(left, other.left), min_c(top, other.top), max_c(right, other.right),
			max_c(bottom, other.bottom));
	}

	constexpr bool IsValid() const { return left <= right && top <= bottom; }
	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// Rounds the distance up, 9.5 to 10, but does not add the inclusive pixel: 0 to 639 gives 639.
	int32 IntegerWidth() const { return (int32)ceilf(right - left); }
	int32 IntegerHeight() const { return (int32)ceilf(bottom - top); }

	bool Intersects(const BRect& other) const
	{
		// Touching counts, since edges are inclusive: 0 to 10 and 10 to 20 intersect.
		return IsValid() && other.IsValid() && max_c(left, other.left) <= min_c(right, other.right)
			&& max_c(top, other.top) <= min_c(bottom, other.bottom);
	}
	constexpr bool Contains(BPoint point) const
	{
		return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
	}
	constexpr bool Contains(const BRect& other) const
	{
		return IsValid() && other.IsValid() && other.left >= left && other.right <= right
			&& other.top >= top && other.bottom <= bottom;
	}

	void PrintToStream() const
	{
		printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
	}
};


inline void
BPoint::ConstrainTo(BRect rect)
{
	// The lower bound is applied last, so left wins when the edges are crossed: 5 limited to 0 to
	// -1 becomes -1, then 0.
	x = max_c(min_c(x, rect.right), rect.left);
	y = max_c(min_c(y, rect.bottom), rect.top);
}

#endif
