#ifndef SERVER_LINK_H
#define SERVER_LINK_H

#include <functional>
#include <memory>
#include <vector>

#include <Accelerant.h>
#include <GraphicsDefs.h>
#include <Messenger.h>
#include <OS.h>
#include <Rect.h>
#include <Region.h>

#include "DeskbarPanel.h"
#include "ServerWindow.h"

class DirectAccessClient;
class Painter;

// What the interface and game kits may ask of the window server, and all
// they see of it: windows by token, drawing, the screen, workspaces, the
// Deskbar's place and the mouse. The window server implements it.
class ServerLink {
public:
	// A direct-access notice taking longer than this is given up on.
	static constexpr bigtime_t kDirectTimeout = 3000000;
	static constexpr int32 kWorkspaceCount = 32;

	// The running server, started with the environment's settings on first
	// use; null only if it cannot start.
	static std::shared_ptr<ServerLink> Get();
	// The running server, or null.
	static std::shared_ptr<ServerLink> Current();

	virtual ~ServerLink() { }

	// Windows. Tokens name them; a token the server does not know is
	// answered with B_BAD_VALUE or a neutral value.
	virtual int32 AddWindow(const ServerWindowSetup& setup, const BMessenger& messenger) = 0;
	virtual void RemoveWindow(int32 token) = 0;
	virtual void SetDirectClient(int32 token, DirectAccessClient* client) = 0;
	virtual status_t ShowWindow(int32 token) = 0;
	virtual status_t HideWindow(int32 token) = 0;
	virtual status_t MoveWindowTo(int32 token, BPoint where) = 0;
	virtual status_t ResizeWindowTo(int32 token, float width, float height) = 0;
	virtual status_t SetTitle(int32 token, const char* title) = 0;
	virtual status_t SetLook(int32 token, int32 look) = 0;
	virtual status_t SetFeel(int32 token, int32 feel) = 0;
	virtual status_t SetFlags(int32 token, uint32 flags) = 0;
	virtual status_t SetWorkspaces(int32 token, uint32 workspaces) = 0;
	virtual status_t SetAlignment(int32 token, const window_alignment_rule& rule) = 0;
	virtual status_t Activate(int32 token, bool active) = 0;
	virtual status_t Minimize(int32 token, bool minimize) = 0;

	virtual BRect WindowFrame(int32 token) = 0;
	// The window with its border and tab.
	virtual BRect DecoratorFrame(int32 token) = 0;
	virtual uint32 WindowWorkspaces(int32 token) = 0;
	virtual bool IsActive(int32 token) = 0;
	virtual bool IsFront(int32 token) = 0;
	// The modifier keys held, as the last input event had them.
	virtual uint32 Modifiers() = 0;
	// The visible part of the content, screen coordinates.
	virtual BRegion VisibleRegion(int32 token) = 0;

	// Invalidation: the part of the window to be drawn again, coalesced
	// into one update message while none is pending.
	virtual void Invalidate(int32 token, const BRegion& screenRegion) = 0;
	// Takes what is to be drawn (screen coordinates) and clears it.
	virtual BRegion BeginUpdate(int32 token) = 0;
	// Draws with the painter clipped to shape (screen coordinates) cut to
	// what is visible of the window. The painter is only valid inside.
	virtual void Draw(int32 token, const BRegion& shape, const std::function<void(Painter&)>& draw)
		= 0;

	// The screen.
	virtual BRect ScreenFrame() = 0;
	virtual color_space ScreenColorSpace() = 0;
	virtual display_mode CurrentMode() = 0;
	virtual std::vector<display_mode> ModeList() = 0;
	virtual status_t SetMode(const display_mode& mode) = 0;
	virtual status_t SetScreenSpace(uint32 space) = 0;

	virtual int32 CurrentWorkspace() = 0;
	virtual status_t ActivateWorkspace(int32 workspace) = 0;

	virtual BRect DeskbarFrame() = 0;
	virtual deskbar_placement DeskbarPlacement() = 0;

	// The mouse as last seen.
	virtual void GetMouse(BPoint* where, uint32* buttons) = 0;
	// While a window holds the grab, every mouse event anywhere on the
	// screen, and every key, goes to it alone (an open menu tracks the mouse
	// and the keyboard so). Only the holder ends its grab.
	virtual void SetMouseGrab(int32 token) = 0;
	virtual void EndMouseGrab(int32 token) = 0;
};

#endif
