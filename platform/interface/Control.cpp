/*
 * Holds what controls have in common: a label, a value, and whether they are enabled or tracking
 * the mouse. Setters that affect the look redraw only on a real change. Invoke sends a copy of the
 * message with the time, the sender and the current value added, so subclasses set their value
 * before they call it.
 */
#include <Control.h>

#include <Message.h>
#include <OS.h>
#include <Window.h>

#include "ControlLook.h"


BControl::BControl(BRect frame, const char* name, const char* label, BMessage* message,
	uint32 resizingMode, uint32 flags)
	: BView(frame, name, resizingMode, flags),
	  BInvoker(message, nullptr, nullptr),
	  fLabel(label != nullptr ? label : ""),
	  fValue(B_CONTROL_OFF),
	  fEnabled(true),
	  fTracking(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ViewColor());
	SetFont(be_plain_font);
}


BControl::~BControl()
{
}


void
BControl::AttachedToWindow()
{
	// The parent's background replaces the default panel colour, so the control blends in wherever
	// it is put.
	if (Parent() != nullptr) {
		SetViewColor(Parent()->ViewColor());
		SetLowColor(ViewColor());
	}
	// A target chosen before attaching is kept; otherwise messages go to the window.
	if (!Messenger().IsValid())
		SetTarget(Window());
}


void
BControl::MakeFocus(bool focusState)
{
	if (focusState == IsFocus())
		return;
	BView::MakeFocus(focusState);
	Invalidate();
}


void
BControl::SetLabel(const char* label)
{
	// A null label counts as an empty one.
	std::string text = label != nullptr ? label : "";
	if (text == fLabel)
		return;
	fLabel = text;
	Invalidate();
}


const char*
BControl::Label() const
{
	return fLabel.c_str();
}


void
BControl::SetValue(int32 value)
{
	if (value == fValue)
		return;
	fValue = value;
	Invalidate();
}


int32
BControl::Value() const
{
	return fValue;
}


void
BControl::SetValueNoUpdate(int32 value)
{
	// For changes that must not show, such as the value BButton sets while it invokes.
	fValue = value;
}


void
BControl::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	Invalidate();
}


bool
BControl::IsEnabled() const
{
	return fEnabled;
}


bool
BControl::IsTracking() const
{
	return fTracking;
}


void
BControl::SetTracking(bool state)
{
	fTracking = state;
}


status_t
BControl::Invoke(BMessage* message)
{
	// A message passed in takes precedence over the control's own. With neither, nothing is sent.
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;
	// Adding to the stored message instead would pile up these fields with every invocation.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("be:value", fValue);
	return BInvoker::Invoke(&copy);
}
