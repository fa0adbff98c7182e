#ifndef WINDOW_STACK_H
#define WINDOW_STACK_H

#include <Region.h>

#include "ServerWindow.h"

// Stacking and layout: the order of the windows by their feels, their
// frames as their alignment rules have them, their decorations, what is
// visible of each, and which one is active. Pure functions of a Layout, so
// that the server can work on a copy and tests need no threads.
class WindowStack {
public:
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
};

#endif
