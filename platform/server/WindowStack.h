#ifndef WINDOW_STACK_H
#define WINDOW_STACK_H

#include <Messenger.h>
#include <Region.h>
#include <SupportDefs.h>

#include "ServerWindow.h"

// Stacking and layout: the order of the windows by their feels, their
// frames as their alignment rules have them, their decorations, what is
// visible of each, and which one is active. Pure functions of a Layout, so
// that the server can work on a copy and tests need no threads.
class WindowStack {
public:
	static constexpr int32 kKeptTabWidth = 32;

	// Windows of a higher tier stay in front of all those of a lower one.
	static int32 Tier(int32 feel);
	// Every workspace for a window that floats above all others.
	static uint32 ShownWorkspaces(const ServerWindow& window);
	static bool IsOnWorkspace(const ServerWindow& window, int32 workspace);
	static bool IsShown(const ServerWindow& window, int32 workspace);

	static ServerWindow* Find(Layout& layout, int32 token);
	static void Align(ServerWindow& window);
	static void UpdateDecorator(ServerWindow& window);
	// Orders the windows by tier, brings their decorations up to date and
	// works out what is visible of each on a screen of the given bounds.
	static void Arrange(Layout& layout, const clipping_rect& screen);
	static void ComputeVisibility(Layout& layout, const clipping_rect& screen);
	static void SetActive(Layout& layout, int32 token);
	// The frontmost shown window that takes focus, other than except.
	static void ActivateFrontmost(Layout& layout, int32 except);

	// The rules of the server's calls for one window or the workspace, on a
	// layout that Arrange() then brings in order. B_BAD_VALUE when there is
	// no window with the token.
	// A new window goes in front, hidden, on the current workspace unless
	// the setup names others.
	static status_t AddWindow(
		Layout& layout, int32 token, const ServerWindowSetup& setup, const BMessenger& messenger);
	static status_t RemoveWindow(Layout& layout, int32 token);
	// Showing brings a window to the front and activates it unless it
	// avoids focus, is a menu or is on another workspace.
	static status_t ShowWindow(Layout& layout, int32 token);
	static status_t HideWindow(Layout& layout, ServerWindow* window);
	static status_t MoveWindowTo(ServerWindow* window, BPoint where);
	// Where a window dragged by its tab to where goes: there, or as near as
	// keeps kKeptTabWidth pixels of its tab with the tab's whole height, and
	// as many pixels square of its content, on the screen: it can always be
	// grabbed again.
	static BPoint DragDestination(
		const ServerWindow& window, BPoint where, const clipping_rect& screen);
	static status_t ResizeWindowTo(ServerWindow* window, float width, float height);
	// 0 for the current workspace.
	static status_t SetWorkspaces(Layout& layout, ServerWindow* window, uint32 workspaces);
	static status_t SetAlignment(ServerWindow* window, const window_alignment_rule& rule);
	static status_t Activate(Layout& layout, int32 token, bool active);
	static status_t Minimize(Layout& layout, ServerWindow* window, bool minimize);
	static status_t ActivateWorkspace(Layout& layout, int32 workspace);
	// Another program asked for this one: its front window on the current
	// workspace that takes focus, minimized or not, is shown and activated.
	static status_t ActivateApplication(Layout& layout);
};

#endif
