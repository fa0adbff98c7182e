/*
 * Counts presses into click series and clears a window's token from the mouse's roles.
 */
#include "MouseState.h"

#include <math.h>


int32
MouseState::CountClick(bigtime_t when, BPoint where)
{
	// Measured from the previous press, not the first: presses 400000 apart on one spot count 1,
	// 2, 3.
	if (when - fLastClickTime < kDoubleClickTime
		&& fabsf(where.x - fLastClickWhere.x) <= kDoubleClickDistance
		&& fabsf(where.y - fLastClickWhere.y) <= kDoubleClickDistance)
		fClicks++;
	else
		fClicks = 1;
	fLastClickTime = when;
	fLastClickWhere = where;
	return fClicks;
}


void
MouseState::Forget(int32 token)
{
	for (int32* role : { &pointerWindow, &captureWindow, &grabWindow, &dragWindow, &boxWindow }) {
		if (*role == token)
			*role = -1;
	}
}
