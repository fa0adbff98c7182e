#ifndef MODAL_BLOCK_H
#define MODAL_BLOCK_H

#include <SupportDefs.h>

#include "ServerWindow.h"

// While a modal window is shown, the application's other windows take no
// input: a press on one of them only brings the modal window forward, and
// the keyboard goes to the modal window. Menus stay usable, so that the
// modal window's own pop-up menus work. Pure functions of the layout.
class ModalBlock {
public:
	// The frontmost modal window shown on the layout's workspace, or -1.
	static int32 Blocker(const Layout& layout);
	// The window that input meant for token goes to: token itself, or the
	// modal window that keeps it from token.
	static int32 InputTarget(const Layout& layout, int32 token);
};

#endif
