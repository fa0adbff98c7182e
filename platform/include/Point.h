/*
 * Holds a pair of float coordinates with value arithmetic; BRect is only declared, because Rect.h
 * includes this header and supplies the body of ConstrainTo() once both types are complete.
 */
#ifndef _POINT_H
#define _POINT_H

#include <stdio.h>

#include <SupportDefs.h>

class BRect;

class BPoint {
public:
	float x;
	float y;

	constexpr BPoint()
		: x(0),
		  y(0)
	{
	}
	constexpr BPoint(float x, float y)
		: x(x),
		  y(y)
	{
	}

	void Set(float newX, float newY)
	{
		x = newX;
		y = newY;
	}

	// Defined in <Rect.h>.
	inline void ConstrainTo(BRect rect);
	// Prints rounded whole numbers, so 1.6 appears as 2.
	void PrintToStream() const { printf("BPoint(x:%.0f, y:%.0f)\n", x, y); }

	constexpr BPoint operator-() const { return BPoint(-x, -y); }
	constexpr BPoint operator+(const BPoint& other) const
	{
		return BPoint(x + other.x, y + other.y);
	}
	constexpr BPoint operator-(const BPoint& other) const
	{
		return BPoint(x - other.x, y - other.y);
	}
	BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	// Compares exactly, without a tolerance; a NaN coordinate makes a point unequal even to
	// itself.
	constexpr bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	constexpr bool operator!=(const BPoint& other) const { return !(*this == other); }
};

inline constexpr BPoint B_ORIGIN(0, 0);

#endif
