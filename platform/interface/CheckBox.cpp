/*
 * Draws a check box and toggles it by mouse or key. Unlike the push button, it leaves its value
 * alone during a press and shows the press through fPressedInside. Only a release inside the view
 * changes the value and invokes, so dragging out before letting go cancels the click.
 */
#include <CheckBox.h>

#include <algorithm>
#include <cmath>

#include "ControlLook.h"

using namespace BPrivate;

namespace {

const float kBoxSize = 12;
const float kLabelGap = 6;

}


BCheckBox::BCheckBox(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fPressedInside(false)
{
}


BCheckBox::~BCheckBox()
{
}


void
BCheckBox::GetPreferredSize(float* width, float* height)
{
	BFont font;
	GetFont(&font);
	// A label of 50 gives 12 + 6 + 50 + 2 = 70.
	if (width != nullptr)
		*width = kBoxSize + kLabelGap + ceilf(font.StringWidth(Label())) + 2;
	if (height != nullptr)
		*height = std::max(LineHeight(font), kBoxSize) + 2;
}


void
BCheckBox::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(bounds);

	BFont font;
	GetFont(&font);
	float lineHeight = LineHeight(font);
	float top = floorf(bounds.top + (bounds.Height() - kBoxSize) / 2);
	// Runs from left + 1 to left + 12, which is twelve pixels with both edges included. The free
	// column on the left is for the bevel, drawn one pixel outside the box.
	BRect box(bounds.left + 1, top, bounds.left + kBoxSize, top + kBoxSize - 1);
	bool enabled = IsEnabled();
	SetHighColor(fPressedInside && IsTracking() ? kControlPressed : kControlShine);
	FillRect(box);
	SetHighColor(enabled ? kControlDark : kControlShadow);
	StrokeRect(box);
	DrawBevel(this, box.InsetByCopy(-1, -1), true);
	// Any value other than B_CONTROL_OFF shows the mark.
	if (Value() != B_CONTROL_OFF)
		DrawCheckMark(this, box.InsetByCopy(2, 2), enabled ? kControlDark : kControlShadow);

	float baseline = floorf(bounds.top + (bounds.Height() + 1 - lineHeight) / 2) + Baseline(font);
	SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : kDisabledText);
	SetDrawingMode(B_OP_OVER);
	DrawString(Label(), BPoint(box.right + kLabelGap, baseline));
	SetDrawingMode(B_OP_COPY);
	if (IsFocus() && enabled) {
		SetHighColor(kFocusColor);
		float labelWidth = font.StringWidth(Label());
		// The focus shows as a line under the label, two pixels below its baseline.
		StrokeLine(BPoint(box.right + kLabelGap, baseline + 2),
			BPoint(box.right + kLabelGap + labelWidth, baseline + 2));
	}
}


void
BCheckBox::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	fPressedInside = true;
	// Keeps moves and the release coming while the pointer is outside the view.
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
}


void
BCheckBox::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	bool inside = Bounds().Contains(where);
	// Redraws only when the pointer crosses the edge, not on each move.
	if (inside != fPressedInside) {
		fPressedInside = inside;
		Invalidate();
	}
}


void
BCheckBox::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	fPressedInside = false;
	if (Bounds().Contains(where)) {
		// Toggled before Invoke, so the message carries the new state.
		SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
		Invoke();
	}
	// Removes the pressed look, and has to happen even if the value did not change.
	Invalidate();
}


void
BCheckBox::KeyDown(const char* bytes, int32 numBytes)
{
	// Either key toggles at once, without a pressed state. A disabled box still consumes them.
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
		if (IsEnabled()) {
			SetValue(Value() == B_CONTROL_OFF ? B_CONTROL_ON : B_CONTROL_OFF);
			Invoke();
		}
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}
