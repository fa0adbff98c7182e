#ifndef SERVER_TESTING_H
#define SERVER_TESTING_H

#include <GraphicsDefs.h>
#include <Point.h>
#include <Region.h>

#include "WindowServer.h"

class BWindow;

// What the project's own tests and tools ask of the window server: start it
// headless in a given mode, drive it with input, wait until it has nothing
// left to do, and look at the screen.
class ServerTesting {
public:
	// A headless server in mode ("640x480x32"; null for the default), with
	// a fixed clock and no cursor unless asked, replacing a running one.
	static status_t Start(
		const char* mode = nullptr, const char* deskbar = nullptr, bool showCursor = false);
	static status_t Start(const ServerSettings& settings);
	static void Stop();
	static std::shared_ptr<WindowServer> Server() { return WindowServer::Current(); }

	static void MouseMove(BPoint where, uint32 buttons = 0, uint32 modifiers = 0);
	static void MouseDown(
		BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON_VALUE, uint32 modifiers = 0);
	static void MouseUp(BPoint where, uint32 buttons = 0, uint32 modifiers = 0);
	// Wheel steps with the pointer at where, positive to the right and
	// downwards.
	static void Wheel(BPoint where, float dx, float dy);
	// Down and up at one place.
	static void Click(BPoint where, uint32 buttons = B_PRIMARY_MOUSE_BUTTON_VALUE);
	static void KeyDown(const char* bytes, int32 key = 0, uint32 modifiers = 0);
	static void KeyUp(const char* bytes, int32 key = 0, uint32 modifiers = 0);
	static void Type(const char* bytes, uint32 modifiers = 0);

	// All pending repaints, notices and input handled, windows included.
	static status_t WaitForIdle(bigtime_t timeout = 10000000);

	static rgb_color PixelAt(int32 x, int32 y);
	// The frame buffer itself, for tests that watch what is written to it.
	static PixelBuffer FrameBuffer();
	static status_t WriteScreenShot(const char* path);
	static BRegion VisibleRegion(BWindow* window);
	// How often the window's direct access was stopped (it was hidden, or
	// the screen changed).
	static int32 CountDirectStops(BWindow* window);
	// The cursor is hidden until the mouse next moves.
	static bool IsCursorObscured();

	static constexpr uint32 B_PRIMARY_MOUSE_BUTTON_VALUE = 1;
};

#endif
