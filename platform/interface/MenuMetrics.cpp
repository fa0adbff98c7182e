/*
 * Draws the modifier symbols of a shortcut from plain lines and ellipses, placed by offsets from
 * the left end of the baseline, and restores the view's drawing state afterwards.
 */
#include "MenuMetrics.h"

#include <InterfaceDefs.h>
#include <View.h>


namespace BPrivate {


void
DrawCommandSymbol(BView* view, BPoint leftBaseline, uint32 modifiers, rgb_color color)
{
	// The classic command key: a square with a loop at each corner.
	view->PushState();
	view->SetHighColor(color);
	view->SetDrawingMode(B_OP_COPY);
	float left = leftBaseline.x;
	float bottom = leftBaseline.y;
	float top = bottom - 8;
	// From a baseline point of (171, 20) the top is 12, and the square runs from (173, 14) to
	// (177, 18).
	BRect square(left + 2, top + 2, left + 6, top + 6);
	view->StrokeRect(square);
	view->StrokeEllipse(BRect(left, top, left + 3, top + 3));
	view->StrokeEllipse(BRect(left + 5, top, left + 8, top + 3));
	view->StrokeEllipse(BRect(left, top + 5, left + 3, top + 8));
	view->StrokeEllipse(BRect(left + 5, top + 5, left + 8, top + 8));
	if ((modifiers & B_SHIFT_KEY) != 0) {
		// Shift's arrow, before the command symbol.
		float x = left - 9;
		// The arrow starts 9 left of the symbol, so the caller must have that room free before
		// leftBaseline.
		view->StrokeTriangle(BPoint(x, top + 4), BPoint(x + 7, top + 4), BPoint(x + 3.5f, top));
		view->StrokeRect(BRect(x + 2, top + 4, x + 5, bottom));
	}
	view->PopState();
}

}
