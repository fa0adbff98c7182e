#ifndef SCREEN_CURSOR_H
#define SCREEN_CURSOR_H

#include "MouseState.h"
#include "ServerSettings.h"

class DisplayBackend;

// The pointer on the screen: shown at the mouse unless a program hid it
// (hides nest), it is obscured until the mouse moves, or the settings turn
// it off. The display lays it over the picture as a graphics card lays its
// hardware cursor, so it is never written into the frame buffer: a
// producer painting the video cannot erase it, and it shows over direct
// windows too. Reads the server's state it is given; guarded by the
// server's lock.
class ScreenCursor {
public:
	ScreenCursor(const ServerSettings& settings, const MouseState& mouse);

	// The display to show it on; null for none.
	void SetDisplay(DisplayBackend* display);

	void Show();
	void Hide();
	void Obscure();
	// The mouse moved: an obscured cursor comes back.
	void Unobscure() { fObscured = false; }

	// Tells the display where the mouse is now and whether the cursor
	// shows.
	void Restore();

	bool IsShown() const { return fShown; }
	bool IsObscured() const { return fObscured; }

	ScreenCursor(const ScreenCursor&) = delete;
	ScreenCursor& operator=(const ScreenCursor&) = delete;

private:
	const ServerSettings& fSettings;
	const MouseState& fMouse;
	DisplayBackend* fDisplay;
	int32 fHideCount;
	bool fObscured;
	bool fShown;
};

#endif
