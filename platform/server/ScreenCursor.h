#ifndef SCREEN_CURSOR_H
#define SCREEN_CURSOR_H

#include <Region.h>

#include "CursorSprite.h"
#include "FrameBuffer.h"
#include "MouseState.h"
#include "ServerSettings.h"
#include "ServerWindow.h"

// The pointer on the screen: shown at the mouse unless a program hid it
// (hides nest), it is obscured until the mouse moves, the settings turn it
// off, or it would cover the content of a direct window. Reads the
// server's state it is given; guarded by the server's lock.
class ScreenCursor {
public:
	ScreenCursor(const ServerSettings& settings, const FrameBuffer& frameBuffer,
		const MouseState& mouse, const Layout& layout);

	void Show();
	void Hide();
	void Obscure();
	// The mouse moved: an obscured cursor comes back.
	void Unobscure() { fObscured = false; }

	// Takes the cursor away before region is drawn.
	void HideFor(const BRegion& region);
	// Shows the cursor where the mouse is now, or keeps it away.
	void Restore();
	// The frame buffer is remade: what the cursor saved is gone.
	void Forget() { fSprite.Forget(); }

	bool IsShown() const { return fSprite.IsShown(); }
	bool IsObscured() const { return fObscured; }

	ScreenCursor(const ScreenCursor&) = delete;
	ScreenCursor& operator=(const ScreenCursor&) = delete;

private:
	const ServerSettings& fSettings;
	const FrameBuffer& fFrameBuffer;
	const MouseState& fMouse;
	const Layout& fLayout;
	CursorSprite fSprite;
	int32 fHideCount;
	bool fObscured;
};

#endif
