#ifndef INPUT_ROUTER_H
#define INPUT_ROUTER_H

#include <atomic>
#include <functional>
#include <mutex>

#include <Message.h>
#include <Point.h>

#include "DisplayClient.h"
#include "FrameBuffer.h"
#include "MouseState.h"
#include "ScreenCursor.h"
#include "ServerLink.h"
#include "ServerWindow.h"
#include "WindowStack.h"

// Where input goes: each mouse and keyboard event to the window it belongs
// to (the grab, the window a press went to, the one under the pointer, the
// active one for keys), with the title tab dragging its window and the
// close and zoom boxes answering a click. Runs on the server's thread and
// takes the server's lock itself; moves and activations go through the
// server like any other.
class InputRouter {
public:
	// post hands a message to a window, with the server's lock held.
	InputRouter(std::mutex& lock, Layout& layout, const FrameBuffer& frameBuffer, MouseState& mouse,
		ScreenCursor& cursor, ServerLink& server,
		std::function<void(const ServerWindow&, BMessage*)> post);

	void HandleEvent(const display_event& event);
	// The modifier keys held, as the last event had them; from any thread.
	uint32 Modifiers() const { return fModifiers; }

	InputRouter(const InputRouter&) = delete;
	InputRouter& operator=(const InputRouter&) = delete;

private:
	void _HandleMouseDown(const display_event& event);
	void _HandleMouseUp(const display_event& event);
	void _HandleMouseMoved(const display_event& event);
	void _PostMouse(int32 token, uint32 what, const display_event& event, int32 clicks);
	void _PostToWindow(const ServerWindow& window, BMessage* message) { fPost(window, message); }

	ServerWindow* _Find(int32 token) { return WindowStack::Find(fLayout, token); }
	int32 _WindowAt(BPoint where, bool* inDecoration);

	std::mutex& fLock;
	Layout& fLayout;
	const FrameBuffer& fFrameBuffer;
	MouseState& fMouse;
	ScreenCursor& fCursor;
	ServerLink& fServer;
	std::function<void(const ServerWindow&, BMessage*)> fPost;
	std::atomic<uint32> fModifiers;
};

#endif
