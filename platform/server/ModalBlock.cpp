/*
 * Finds the modal window that blocks the others and redirects to it the input meant for them.
 */
#include "ModalBlock.h"

namespace {

// Window feels, as <Window.h> has them.
const int32 kModalSubsetFeel = 2;
const int32 kModalAppFeel = 1;
const int32 kModalAllFeel = 3;


bool
IsModal(const ServerWindow& window)
{
	return window.feel == kModalAppFeel || window.feel == kModalSubsetFeel
		|| window.feel == kModalAllFeel;
}


bool
IsShownOn(const ServerWindow& window, int32 workspace)
{
	// The mask has one bit per workspace, counted from 0: workspace 2 tests 1 << 2, which is 4.
	return !window.hidden && !window.minimized && (window.workspaces & (1u << workspace)) != 0;
}

}


int32
ModalBlock::Blocker(const Layout& layout)
{
	// The first match wins, so the order of the list decides between several modal windows.
	for (const ServerWindow& window : layout.windows) {
		if (IsModal(window) && IsShownOn(window, layout.workspace))
			return window.token;
	}
	return -1;
}


int32
ModalBlock::InputTarget(const Layout& layout, int32 token)
{
	int32 blocker = Blocker(layout);
	if (token < 0 || blocker < 0 || token == blocker)
		return token;
	for (const ServerWindow& window : layout.windows) {
		if (window.token == token && window.feel == kMenuWindowFeel)
			return token;
	}
	return blocker;
}
