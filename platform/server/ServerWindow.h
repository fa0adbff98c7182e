#ifndef SERVER_WINDOW_H
#define SERVER_WINDOW_H

#include <string>
#include <vector>

#include <Messenger.h>
#include <Rect.h>
#include <Region.h>

#include "Decorator.h"

class DirectAccessClient;

// What the server posts to a window besides the public messages: draw
// what has become dirty; answer, so that a test knows the queue is done.
const uint32 kUpdateMessage = 'vupd';
const uint32 kSyncMessage = 'vsyn';

// The window kit's private feel for menus: above every other window.
const int32 kMenuWindowFeel = 1025;

// Alignment of a window's content: the left edge on a multiple of
// horizontal plus horizontalOffset, the width in pixels on a multiple of
// width plus widthOffset, and likewise vertically; steps of 0 or 1 leave a
// direction free.
struct window_alignment_rule {
	int32 horizontal = 1;
	int32 horizontalOffset = 0;
	int32 width = 1;
	int32 widthOffset = 0;
	int32 vertical = 1;
	int32 verticalOffset = 0;
	int32 height = 1;
	int32 heightOffset = 0;
};

struct ServerWindowSetup {
	BRect frame;
	std::string title;
	int32 look = 1;
	int32 feel = 0;
	uint32 flags = 0;
	// 0 for the current workspace.
	uint32 workspaces = 0;
};

// What the server keeps of one window. Frames are content frames in screen
// coordinates with whole-pixel edges.
struct ServerWindow {
	int32 token = -1;
	BMessenger messenger;
	DirectAccessClient* direct = nullptr;
	std::string title;
	int32 look = 1;
	int32 feel = 0;
	uint32 flags = 0;
	uint32 workspaces = 1;
	BRect frame;
	bool hidden = true;
	// Its thread runs from the first Show() on.
	bool everShown = false;
	bool minimized = false;
	bool active = false;
	window_alignment_rule alignment;
	Decorator decorator;

	// Worked out for the current layout.
	BRegion visibleContent;
	BRegion visibleDecoration;

	// What direct access was last told.
	bool directConnected = false;
	clipping_rect directBounds = { 0, 0, -1, -1 };
	BRegion directClip;
	// How often direct access was stopped, for tests that a change hid no
	// window.
	int32 directStops = 0;

	// Waiting to be drawn by the window, screen coordinates.
	BRegion dirty;
	bool updatePending = false;
};

struct Layout {
	// Front to back.
	std::vector<ServerWindow> windows;
	int32 workspace = 0;
	// What no window covers.
	BRegion desktop;
};

#endif
