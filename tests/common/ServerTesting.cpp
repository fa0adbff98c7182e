/*
 * Drives the window server inside the test's own process: starts it headless, feeds it display
 * events, and reads back pixels and window state. Calls that use the running server fetch it
 * through a shared pointer, which keeps it alive until they return. Without a server, input is
 * dropped and queries give an empty value or B_NO_INIT. The input calls do not wait for the server
 * to settle; WaitForIdle() is there for that.
 */
#include "ServerTesting.h"

#include <string.h>

#include <Window.h>

#include "WindowToken.h"


status_t
ServerTesting::Start(const char* mode, const char* deskbar, bool showCursor)
{
	ServerSettings settings;
	settings.display = "headless";
	// A std::string must not be built from a null pointer, so null becomes empty text.
	settings.screen = mode != nullptr ? mode : "";
	settings.deskbar = deskbar != nullptr ? deskbar : "";
	settings.showCursor = showCursor;
	settings.clock = "12:00";
	return Start(settings);
}


status_t
ServerTesting::Start(const ServerSettings& settings)
{
	// A server left from an earlier start goes first, so settings and windows do not carry over.
	WindowServer::Shutdown();
	status_t status = WindowServer::Start(settings);
	if (status != B_OK)
		return status;
	// B_OK thus means that the server has both started and settled.
	return WaitForIdle();
}


PixelBuffer
ServerTesting::FrameBuffer()
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	return server ? server->FrameBufferPixels() : PixelBuffer();
}


void
ServerTesting::Stop()
{
	WindowServer::Shutdown();
}


static void
Inject(display_event_type type, BPoint where, uint32 buttons, uint32 modifiers)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	if (!server)
		return;
	display_event event;
	event.type = type;
	event.when = system_time();
	event.where = where;
	event.buttons = buttons;
	event.modifiers = modifiers;
	server->DisplayEvent(event);
}


void
ServerTesting::MouseMove(BPoint where, uint32 buttons, uint32 modifiers)
{
	Inject(B_DISPLAY_MOUSE_MOVED, where, buttons, modifiers);
}


// Moves the pointer there first with no button down, so the press happens where the pointer
// already is and is not taken for a drag.
void
ServerTesting::MouseDown(BPoint where, uint32 buttons, uint32 modifiers)
{
	Inject(B_DISPLAY_MOUSE_MOVED, where, 0, modifiers);
	Inject(B_DISPLAY_MOUSE_DOWN, where, buttons, modifiers);
}


// Here buttons are those still down after the release, which is why Click() passes 0.
void
ServerTesting::MouseUp(BPoint where, uint32 buttons, uint32 modifiers)
{
	Inject(B_DISPLAY_MOUSE_UP, where, buttons, modifiers);
}


void
ServerTesting::Wheel(BPoint where, float dx, float dy)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	if (!server)
		return;
	Inject(B_DISPLAY_MOUSE_MOVED, where, 0, 0);
	// Built here because Inject() has no parameters for the wheel's distances.
	display_event event;
	event.type = B_DISPLAY_MOUSE_WHEEL;
	event.when = system_time();
	event.where = where;
	event.wheelX = dx;
	event.wheelY = dy;
	server->DisplayEvent(event);
}


void
ServerTesting::Click(BPoint where, uint32 buttons)
{
	MouseDown(where, buttons);
	MouseUp(where, 0);
}


static void
InjectKey(display_event_type type, const char* bytes, int32 key, uint32 modifiers)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	if (!server || bytes == nullptr)
		return;
	display_event event;
	event.type = type;
	event.when = system_time();
	event.key = key;
	event.modifiers = modifiers;
	// At most one byte less than the field holds is copied. The count is in bytes, not characters:
	// a two-byte UTF-8 letter gives 2.
	size_t length = strnlen(bytes, sizeof(event.bytes) - 1);
	memcpy(event.bytes, bytes, length);
	event.byteCount = (int32)length;
	server->DisplayEvent(event);
}


void
ServerTesting::KeyDown(const char* bytes, int32 key, uint32 modifiers)
{
	InjectKey(B_DISPLAY_KEY_DOWN, bytes, key, modifiers);
}


void
ServerTesting::KeyUp(const char* bytes, int32 key, uint32 modifiers)
{
	InjectKey(B_DISPLAY_KEY_UP, bytes, key, modifiers);
}


// Sends all the bytes as a single key press and release with key code 0: "abc" is one event pair,
// not three.
void
ServerTesting::Type(const char* bytes, uint32 modifiers)
{
	KeyDown(bytes, 0, modifiers);
	KeyUp(bytes, 0, modifiers);
}


status_t
ServerTesting::WaitForIdle(bigtime_t timeout)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	return server ? server->WaitForIdle(timeout) : B_NO_INIT;
}


rgb_color
ServerTesting::PixelAt(int32 x, int32 y)
{
	// Comes back as it is, transparent black, when no server runs.
	rgb_color color = { 0, 0, 0, 0 };
	if (std::shared_ptr<WindowServer> server = WindowServer::Current())
		server->ReadPixel(x, y, &color);
	return color;
}


status_t
ServerTesting::WriteScreenShot(const char* path)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	return server ? server->WriteScreenShot(path) : B_NO_INIT;
}


// The server knows windows by token, not by pointer. A null window gives an empty region, just as
// a missing server does.
BRegion
ServerTesting::VisibleRegion(BWindow* window)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	return server && window != nullptr ? server->VisibleRegion(BPrivate::WindowToken(window))
									   : BRegion();
}


// 0 can also mean that there is no server or no window.
int32
ServerTesting::CountDirectStops(BWindow* window)
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	return server && window != nullptr ? server->DirectStops(BPrivate::WindowToken(window)) : 0;
}


bool
ServerTesting::IsCursorObscured()
{
	std::shared_ptr<WindowServer> server = WindowServer::Current();
	return server && server->IsCursorObscured();
}
