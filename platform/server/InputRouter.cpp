/*
 * Turns display events into window messages and into changes of the shared mouse state. A press
 * picks a window and records a drag, a title bar box or a capture in fMouse; later moves and
 * releases follow that record until no button is held. fLayout and fMouse are used only under
 * fLock, which is released before each call to fServer, so a window is kept by token across such
 * calls and looked up again.
 */
#include "InputRouter.h"

#include <math.h>
#include <string.h>

#include <string>

#include <InterfaceDefs.h>
#include <Window.h>

#include "ModalBlock.h"
#include "WindowStack.h"


InputRouter::InputRouter(std::mutex& lock, Layout& layout, const FrameBuffer& frameBuffer,
	MouseState& mouse, ScreenCursor& cursor, ServerLink& server,
	std::function<void(const ServerWindow&, BMessage*)> post)
	: fLock(lock),
	  fLayout(layout),
	  fFrameBuffer(frameBuffer),
	  fMouse(mouse),
	  fCursor(cursor),
	  fServer(server),
	  fPost(std::move(post)),
	  fModifiers(0)
{
}


int32
InputRouter::_WindowAt(BPoint where, bool* inDecoration)
{
	// Rounds down rather than towards zero: -0.5 must become -1, off the screen, where a plain
	// cast would give column 0. fLock must be held, and *inDecoration is written only on a hit, so
	// callers that read it set it to false first.
	int32 x = (int32)floorf(where.x);
	int32 y = (int32)floorf(where.y);
	for (const ServerWindow& window : fLayout.windows) {
		if (window.visibleContent.Contains(x, y)) {
			*inDecoration = false;
			return window.token;
		}
		if (window.visibleDecoration.Contains(x, y)) {
			*inDecoration = true;
			return window.token;
		}
	}
	return -1;
}


void
InputRouter::_PostMouse(int32 token, uint32 what, const display_event& event, int32 clicks)
{
	// Takes the lock itself, so callers must have let go of it: std::mutex cannot be locked twice
	// by one thread. The window may have gone since its token was read.
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	if (window == nullptr)
		return;
	BMessage* message = new BMessage(what);
	message->AddInt64("when", event.when);
	message->AddPoint("screen_where", event.where);
	// Relative to the content's corner: a pointer at (130, 60) over a frame starting at (100, 50)
	// gives (30, 10).
	message->AddPoint("where", event.where - window->frame.LeftTop());
	message->AddInt32("buttons", (int32)event.buttons);
	message->AddInt32("modifiers", (int32)event.modifiers);
	if (what == B_MOUSE_DOWN)
		message->AddInt32("clicks", clicks);
	_PostToWindow(*window, message);
}


void
InputRouter::HandleEvent(const display_event& event)
{
	fModifiers = event.modifiers;
	switch (event.type) {
		case B_DISPLAY_MOUSE_MOVED:
			_HandleMouseMoved(event);
			break;
		case B_DISPLAY_MOUSE_DOWN:
			_HandleMouseDown(event);
			break;
		case B_DISPLAY_MOUSE_UP:
			_HandleMouseUp(event);
			break;
		case B_DISPLAY_MOUSE_WHEEL: {
			std::lock_guard<std::mutex> lock(fLock);
			bool inDecoration;
			// The wheel goes by the pointer alone, title bar included, whatever window is active
			// or holds a grab. It is dropped if a modal window keeps this one from input.
			int32 token = _WindowAt(event.where, &inDecoration);
			ServerWindow* window = _Find(token);
			if (window == nullptr || ModalBlock::InputTarget(fLayout, token) != token)
				break;
			BMessage* message = new BMessage(B_MOUSE_WHEEL_CHANGED);
			message->AddInt64("when", event.when);
			message->AddPoint("where", event.where - window->frame.LeftTop());
			message->AddFloat("be:wheel_delta_x", event.wheelX);
			message->AddFloat("be:wheel_delta_y", event.wheelY);
			_PostToWindow(*window, message);
			break;
		}
		case B_DISPLAY_KEY_DOWN:
		case B_DISPLAY_KEY_UP: {
			std::lock_guard<std::mutex> lock(fLock);
			ServerWindow* target = nullptr;
			for (ServerWindow& window : fLayout.windows) {
				if (window.active)
					target = &window;
			}
			// A modal window may take the active window's keys. The grab is applied after this, so
			// it overrides both.
			if (target != nullptr)
				target = _Find(ModalBlock::InputTarget(fLayout, target->token));
			if (fMouse.grabWindow >= 0)
				target = _Find(fMouse.grabWindow);
			if (target == nullptr || event.byteCount <= 0)
				break;
			BMessage* message
				= new BMessage(event.type == B_DISPLAY_KEY_DOWN ? B_KEY_DOWN : B_KEY_UP);
			message->AddInt64("when", event.when);
			message->AddInt32("modifiers", (int32)event.modifiers);
			message->AddInt32("key", event.key);
			// The length is bounded by the array, which need not end in a null byte when it is
			// full.
			std::string bytes(event.bytes, strnlen(event.bytes, sizeof(event.bytes)));
			message->AddString("bytes", bytes.c_str());
			for (char byte : bytes)
				message->AddInt8("byte", (int8)byte);
			// Only ASCII capitals are folded, so 'A' (65) becomes 'a' (97). The uint8 cast below
			// keeps bytes above 127 positive: 0xC3 is sent as 195, not -61.
			char raw = bytes.empty() ? 0 : bytes[0];
			if (raw >= 'A' && raw <= 'Z')
				raw = raw - 'A' + 'a';
			message->AddInt32("raw_char", (uint8)raw);
			if (event.repeat)
				message->AddInt32("be:key_repeat", 1);
			_PostToWindow(*target, message);
			break;
		}
	}
}


void
InputRouter::_HandleMouseMoved(const display_event& event)
{
	int32 drag;
	BPoint dragDestination;
	int32 target;
	int32 previous;
	{
		std::lock_guard<std::mutex> lock(fLock);
		const PixelBuffer& buffer = fFrameBuffer.Buffer();
		BPoint where = event.where;
		where.ConstrainTo(BRect(0, 0, buffer.width - 1, buffer.height - 1));
		// Compares positions already held to the screen, so pushing on against an edge does not
		// count as movement and leaves an obscured cursor alone.
		bool moved = where != fMouse.where;
		fMouse.where = where;
		fMouse.buttons = event.buttons;
		if (moved)
			fCursor.Unobscure();
		fCursor.Restore();
		drag = fMouse.dragWindow;
		// dragOffset is where in the window the press fell. Pressed at (130, 60) on a frame at
		// (100, 50) it is (30, 10), so a pointer at (200, 100) asks for a corner at (170, 90).
		dragDestination = event.where - fMouse.dragOffset;
		if (ServerWindow* dragged = _Find(drag)) {
			// The pointer may leave the screen while it drags (the host
			// reports it outside its window); the tab does not.
			dragDestination
				= WindowStack::DragDestination(*dragged, dragDestination, buffer.Bounds());
		}
		bool inDecoration = false;
		// While a button is held, the window that took the press keeps getting moves even when the
		// pointer is outside it.
		target = fMouse.captureWindow >= 0 && event.buttons != 0 ? fMouse.captureWindow
																 : _WindowAt(where, &inDecoration);
		if (fMouse.grabWindow >= 0) {
			target = fMouse.grabWindow;
			inDecoration = false;
		}
		if (inDecoration)
			target = -1;
		previous = fMouse.pointerWindow;
		fMouse.pointerWindow = target;
	}
	// During a drag no window hears of the moves; only the dragged window's position changes.
	if (drag >= 0) {
		fServer.MoveWindowTo(drag, dragDestination);
		return;
	}
	// The window the pointer has just left gets this one last move, from which it can tell that
	// the pointer is outside.
	if (previous >= 0 && previous != target)
		_PostMouse(previous, B_MOUSE_MOVED, event, 0);
	if (target >= 0)
		_PostMouse(target, B_MOUSE_MOVED, event, 0);
}


void
InputRouter::_HandleMouseDown(const display_event& event)
{
	int32 token;
	bool inDecoration = false;
	decorator_part part = B_DECORATOR_NONE;
	uint32 flags = 0;
	bool wasActive = false;
	int32 clicks;
	int32 grab;
	int32 modal = -1;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fMouse.where = event.where;
		fMouse.buttons = event.buttons;
		grab = fMouse.grabWindow;
	}
	if (grab >= 0) {
		_PostMouse(grab, B_MOUSE_DOWN, event, 1);
		return;
	}
	{
		std::lock_guard<std::mutex> lock(fLock);
		token = _WindowAt(event.where, &inDecoration);
		ServerWindow* window = _Find(token);
		if (window == nullptr)
			return;
		if (ModalBlock::InputTarget(fLayout, token) != token)
			modal = ModalBlock::Blocker(fLayout);
		flags = window->flags;
		// Read before Activate() below can change it. Menu windows count as active, so a first
		// press on one is not swallowed.
		wasActive = window->active || window->feel == kMenuWindowFeel;
		if (inDecoration)
			part = window->decorator.HitTest(event.where);
		clicks = fMouse.CountClick(event.when, event.where);
	}
	// A press on a window a modal window keeps from input only brings the
	// modal window forward.
	if (modal >= 0) {
		fServer.Activate(modal, true);
		return;
	}

	fServer.Activate(token, true);

	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	if (window == nullptr)
		return;
	if (inDecoration) {
		if (part == B_DECORATOR_TAB && (flags & B_NOT_MOVABLE) == 0) {
			fMouse.dragWindow = token;
			fMouse.dragOffset = event.where - window->frame.LeftTop();
		} else if (part == B_DECORATOR_CLOSE || part == B_DECORATOR_ZOOM) {
			// Pressing a box does nothing yet; _HandleMouseUp() acts if the release is over the
			// same part.
			fMouse.boxWindow = token;
			fMouse.boxPart = part;
		}
		return;
	}
	// Set before the return below, so a window that is only brought forward by this press still
	// gets the moves and the release that follow.
	fMouse.captureWindow = token;
	if (!wasActive && (flags & B_WILL_ACCEPT_FIRST_CLICK) == 0)
		return;
	// Built here and not through _PostMouse(), which would try to take fLock a second time.
	BMessage* message = new BMessage(B_MOUSE_DOWN);
	message->AddInt64("when", event.when);
	message->AddPoint("screen_where", event.where);
	message->AddPoint("where", event.where - window->frame.LeftTop());
	message->AddInt32("buttons", (int32)event.buttons);
	message->AddInt32("modifiers", (int32)event.modifiers);
	message->AddInt32("clicks", clicks);
	_PostToWindow(*window, message);
}


void
InputRouter::_HandleMouseUp(const display_event& event)
{
	int32 capture;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fMouse.where = event.where;
		fMouse.buttons = event.buttons;
		// The drag lasts until the last button is up, and its releases are not passed on to the
		// window.
		if (fMouse.dragWindow >= 0) {
			if (event.buttons == 0)
				fMouse.dragWindow = -1;
			return;
		}
		if (fMouse.boxWindow >= 0) {
			ServerWindow* window = _Find(fMouse.boxWindow);
			// Sliding off the box before letting go cancels the click.
			if (window != nullptr && window->decorator.HitTest(event.where) == fMouse.boxPart) {
				_PostToWindow(*window,
					new BMessage(fMouse.boxPart == B_DECORATOR_CLOSE ? B_QUIT_REQUESTED : B_ZOOM));
			}
			if (event.buttons == 0)
				fMouse.boxWindow = -1;
			return;
		}
		// Copied before the capture is cleared, so the final release still reaches the window that
		// took the press, or the grabbing one if there is a grab.
		capture = fMouse.grabWindow >= 0 ? fMouse.grabWindow : fMouse.captureWindow;
		if (event.buttons == 0)
			fMouse.captureWindow = -1;
	}
	if (capture >= 0)
		_PostMouse(capture, B_MOUSE_UP, event, 0);
}
