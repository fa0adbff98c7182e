#ifndef DISPLAY_CLIENT_H
#define DISPLAY_CLIENT_H

#include <OS.h>
#include <Point.h>

#include "PixelBuffer.h"

// Host input, in the platform's own terms: positions in screen pixels,
// buttons B_PRIMARY_MOUSE_BUTTON 1, B_SECONDARY_MOUSE_BUTTON 2,
// B_TERTIARY_MOUSE_BUTTON 4, modifiers as <InterfaceDefs.h> has them (the
// host's Alt and Ctrl keys are both the command key; Ctrl is the control
// key as well), and key bytes in UTF-8.
enum display_event_type {
	B_DISPLAY_MOUSE_MOVED,
	B_DISPLAY_MOUSE_DOWN,
	B_DISPLAY_MOUSE_UP,
	B_DISPLAY_MOUSE_WHEEL,
	B_DISPLAY_KEY_DOWN,
	B_DISPLAY_KEY_UP
};

struct display_event {
	display_event_type type = B_DISPLAY_MOUSE_MOVED;
	bigtime_t when = 0;
	BPoint where;
	// The buttons held after the event.
	uint32 buttons = 0;
	uint32 modifiers = 0;
	// Wheel steps, positive to the right and downwards.
	float wheelX = 0;
	float wheelY = 0;
	// The key's host scan code, and its character (NUL-terminated).
	int32 key = 0;
	char bytes[8] = { 0 };
	int32 byteCount = 0;
	bool repeat = false;
};

// What the window server gives a display backend. The backend calls these
// on a thread of its own.
class DisplayClient {
public:
	virtual ~DisplayClient() { }

	virtual void DisplayEvent(const display_event& event) = 0;
	// The host window was closed.
	virtual void DisplayQuitRequested() = 0;
	// Bracket every read of the frame buffer's pixels, so that the server
	// can keep them from changing under the backend (and from going away).
	virtual void LockScreen() { }
	virtual void UnlockScreen() { }
	// The program's icon for the host window, in the system palette
	// (B_CMAP8, B_TRANSPARENT_MAGIC_CMAP8 where it is clear), or an invalid
	// buffer when it has none. Its pixels stay while the client lives.
	virtual PixelBuffer HostIcon() const { return PixelBuffer(); }
};

#endif
