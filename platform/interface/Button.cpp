/*
 * Draws a push button and turns clicks and keys into invocations. During a press the value is
 * merely the pressed look: MouseDown switches it on, MouseMoved follows the pointer, and MouseUp
 * switches it off and invokes if the pointer is still inside. Being the default is kept both as a
 * flag here and as the window's default button, and attaching, detaching and MakeDefault keep the
 * two in step.
 */
#include <Button.h>

#include <algorithm>
#include <cmath>

#include <Window.h>

#include "ControlLook.h"

using namespace BPrivate;


BButton::BButton(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fDefault(false)
{
}


BButton::~BButton()
{
}


void
BButton::AttachedToWindow()
{
	BControl::AttachedToWindow();
	// MakeDefault may have been called before there was a window, which therefore learns of it
	// here.
	if (fDefault)
		Window()->SetDefaultButton(this);
}


void
BButton::DetachedFromWindow()
{
	// The window must not keep a pointer to a button that left it. The flag stays, so attaching
	// again restores the default.
	if (Window() != nullptr && Window()->DefaultButton() == this)
		Window()->SetDefaultButton(nullptr);
}


void
BButton::GetPreferredSize(float* width, float* height)
{
	BFont font;
	GetFont(&font);
	float labelWidth = ceilf(font.StringWidth(Label()));
	// Ten pixels on each side of the label, but at least 74 in all: a label of 40 gives 74, one of
	// 60 gives 80.
	if (width != nullptr)
		*width = std::max(labelWidth + 20, 74.0f);
	if (height != nullptr)
		*height = LineHeight(font) + 10;
}


void
BButton::Draw(BRect)
{
	BRect bounds = Bounds();
	bool pressed = Value() == B_CONTROL_ON;
	bool enabled = IsEnabled();

	SetHighColor(ViewColor());
	FillRect(bounds);
	BRect frame = bounds;
	SetHighColor(enabled ? kControlDark : kControlShadow);
	StrokeRect(frame);
	// The default button gets a second ring, which makes its frame two pixels thick.
	if (fDefault) {
		frame.InsetBy(1, 1);
		StrokeRect(frame);
	}
	frame.InsetBy(1, 1);
	SetHighColor(pressed ? kControlPressed : kControlFill);
	FillRect(frame);
	DrawBevel(this, frame, pressed);
	if (IsFocus() && enabled) {
		SetHighColor(kFocusColor);
		StrokeRect(frame.InsetByCopy(2, 2));
	}

	BFont font;
	GetFont(&font);
	float labelWidth = font.StringWidth(Label());
	float lineHeight = LineHeight(font);
	// Centres the label on whole pixels: in a width of 80, a label of 41 starts at floor(19.5 +
	// 0.5) = 20.
	BPoint where(floorf(bounds.left + (bounds.Width() - labelWidth) / 2 + 0.5f),
		floorf(bounds.top + (bounds.Height() + 1 - lineHeight) / 2) + Baseline(font));
	SetHighColor(enabled ? ui_color(B_CONTROL_TEXT_COLOR) : kDisabledText);
	SetLowColor(pressed ? kControlPressed : kControlFill);
	SetDrawingMode(B_OP_OVER);
	DrawString(Label(), where);
	SetDrawingMode(B_OP_COPY);
}


void
BButton::MouseDown(BPoint)
{
	if (!IsEnabled())
		return;
	SetTracking(true);
	SetValue(B_CONTROL_ON);
	// Without this, a release outside the button would not arrive here and tracking would stay on.
	SetMouseEventMask(B_POINTER_EVENTS);
}


void
BButton::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	SetValue(Bounds().Contains(where) ? B_CONTROL_ON : B_CONTROL_OFF);
}


void
BButton::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	SetTracking(false);
	bool inside = Bounds().Contains(where);
	SetValue(B_CONTROL_OFF);
	if (inside)
		Invoke();
}


void
BButton::KeyDown(const char* bytes, int32 numBytes)
{
	// Both keys are consumed even when the button is disabled.
	if (numBytes == 1 && (bytes[0] == B_ENTER || bytes[0] == B_SPACE)) {
		if (IsEnabled())
			Invoke();
		return;
	}
	BControl::KeyDown(bytes, numBytes);
}


void
BButton::MakeDefault(bool flag)
{
	BWindow* window = Window();
	if (window != nullptr) {
		BButton* previous = window->DefaultButton();
		if (flag && previous != this) {
			// The previous default clears its own flag and the window's pointer in this nested
			// call, so the new one has to be set after it.
			if (previous != nullptr)
				previous->MakeDefault(false);
			window->SetDefaultButton(this);
		} else if (!flag && previous == this)
			window->SetDefaultButton(nullptr);
	}
	if (flag != fDefault) {
		fDefault = flag;
		Invalidate();
	}
}


bool
BButton::IsDefault() const
{
	return fDefault;
}


status_t
BButton::Invoke(BMessage* message)
{
	// The value carried is the press that invoked it.
	SetValueNoUpdate(B_CONTROL_ON);
	// MouseUp has already switched the value off, and BControl::Invoke copies the current value
	// into the message. Setting it without an update avoids a redraw.
	status_t result = BControl::Invoke(message);
	SetValueNoUpdate(B_CONTROL_OFF);
	return result;
}
