/*
 * Works out whether the pointer shows and passes that on with the mouse's position. Show, Hide and
 * Obscure change the state and end in Restore; after Unobscure the caller must call Restore
 * itself.
 */
#include "ScreenCursor.h"

#include "DisplayBackend.h"


ScreenCursor::ScreenCursor(const ServerSettings& settings, const MouseState& mouse)
	: fSettings(settings),
	  fMouse(mouse),
	  fDisplay(nullptr),
	  fHideCount(0),
	  fObscured(false),
	  fShown(false)
{
}


void
ScreenCursor::SetDisplay(DisplayBackend* display)
{
	fDisplay = display;
}


void
ScreenCursor::Show()
{
	// A Show without a Hide leaves the count at zero, so it can't cancel a later Hide.
	if (fHideCount > 0)
		fHideCount--;
	Restore();
}


void
ScreenCursor::Hide()
{
	fHideCount++;
	Restore();
}


void
ScreenCursor::Obscure()
{
	fObscured = true;
	Restore();
}


void
ScreenCursor::Restore()
{
	fShown = fSettings.showCursor && fHideCount == 0 && !fObscured;
	if (fDisplay != nullptr)
		fDisplay->SetCursor(fMouse.where, fShown);
}
