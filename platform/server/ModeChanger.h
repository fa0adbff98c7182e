#ifndef MODE_CHANGER_H
#define MODE_CHANGER_H

#include <functional>
#include <mutex>

#include <Accelerant.h>
#include <Message.h>

#include "DisplayModes.h"
#include "FrameBuffer.h"
#include "MouseState.h"
#include "ScreenCursor.h"
#include "ServerWindow.h"

// A change of the display mode: direct windows are stopped before the
// frame buffer is remade, everything is laid out and drawn anew on the new
// one, every window is told the screen changed, and direct windows start
// again with B_BUFFER_RESET. Takes the server's locks itself.
class ModeChanger {
public:
	// What the server does for a mode change, with its lock held.
	struct Hooks {
		// The painter, the backend and the Deskbar follow the new buffer.
		std::function<void(const PixelBuffer&)> screenRemade;
		// Puts next in place and has the whole screen drawn anew.
		std::function<void(Layout&)> commitAll;
		// Hands a message to a window.
		std::function<void(const ServerWindow&, BMessage*)> post;
	};

	ModeChanger(std::mutex& changeLock, std::mutex& lock, Layout& layout, FrameBuffer& frameBuffer,
		const DisplayModes& modes, ScreenCursor& cursor, MouseState& mouse, Hooks hooks);

	// B_BAD_VALUE for a mode that is not offered.
	status_t SetMode(const display_mode& mode);
	status_t SetScreenSpace(uint32 space);

	ModeChanger(const ModeChanger&) = delete;
	ModeChanger& operator=(const ModeChanger&) = delete;

private:
	std::mutex& fChangeLock;
	std::mutex& fLock;
	Layout& fLayout;
	FrameBuffer& fFrameBuffer;
	const DisplayModes& fModes;
	ScreenCursor& fCursor;
	MouseState& fMouse;
	Hooks fHooks;
};

#endif
