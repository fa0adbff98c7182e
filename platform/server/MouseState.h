#ifndef MOUSE_STATE_H
#define MOUSE_STATE_H

#include <OS.h>
#include <Point.h>

#include "Decorator.h"

// What the window server remembers of the mouse between events: where it
// is, which buttons are held, the windows it is routed to (tokens, -1 for
// none) and the clicks counted so far. Guarded by the server's lock.
class MouseState {
public:
	// Clicks closer than this in time and distance count as one series.
	static constexpr bigtime_t kDoubleClickTime = 500000;
	static constexpr float kDoubleClickDistance = 4;

	// The clicks of the series a press at when and where belongs to: 1 for
	// a first click, 2 for a double click, and so on.
	int32 CountClick(bigtime_t when, BPoint where);
	// Drops every role a window that goes away had.
	void Forget(int32 token);

	BPoint where;
	uint32 buttons = 0;
	// The window under the pointer, last told of a move.
	int32 pointerWindow = -1;
	// The window a press went to, which has the mouse until every button
	// is up.
	int32 captureWindow = -1;
	// The window holding the grab (an open menu): every event goes to it.
	int32 grabWindow = -1;
	// The window dragged by its tab, and where in it the tab was taken.
	int32 dragWindow = -1;
	BPoint dragOffset;
	// The window whose close or zoom box was pressed, and which box.
	int32 boxWindow = -1;
	int32 boxPart = B_DECORATOR_NONE;

private:
	bigtime_t fLastClickTime = 0;
	BPoint fLastClickWhere;
	int32 fClicks = 0;
};

#endif
