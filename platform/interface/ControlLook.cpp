/*
 * Measures fonts and draws the small shapes that controls, menus and alerts share.
 */
#include "ControlLook.h"

#include <cmath>

#include <Font.h>
#include <View.h>


namespace BPrivate {


float
LineHeight(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	// Rounds the sum, not its parts: 9.3 + 2.4 + 0.5 = 12.2 gives 13.
	return ceilf(height.ascent + height.descent + height.leading);
}


float
Baseline(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	// Half of the leading goes above the text: 9.3 + 0.5 / 2 = 9.55 gives 10.
	return ceilf(height.ascent + height.leading / 2);
}


void
DrawBevel(BView* view, BRect rect, bool pressed)
{
	// Swapping the two colours turns raised into sunken. The view is left with the second one as
	// its high colour.
	rgb_color light = pressed ? kControlShadow : kControlShine;
	rgb_color dark = pressed ? kControlShine : kControlShadow;
	view->SetHighColor(light);
	view->StrokeLine(rect.LeftBottom(), rect.LeftTop());
	view->StrokeLine(rect.LeftTop(), rect.RightTop());
	view->SetHighColor(dark);
	view->StrokeLine(rect.RightTop(), rect.RightBottom());
	view->StrokeLine(rect.RightBottom(), rect.LeftBottom());
}


void
DrawCheckMark(BView* view, BRect rect, rgb_color color)
{
	view->PushState();
	view->SetHighColor(color);
	view->SetPenSize(2);
	// In a rect from 0, 0 to 8, 8 the strokes run from 1, 4.4 down to 3.2, 7 and up to 7, 1.
	BPoint start(rect.left + 1, rect.top + rect.Height() * 0.55f);
	BPoint bottom(rect.left + rect.Width() * 0.4f, rect.bottom - 1);
	BPoint end(rect.right - 1, rect.top + 1);
	view->StrokeLine(start, bottom);
	view->StrokeLine(bottom, end);
	view->PopState();
}

}
