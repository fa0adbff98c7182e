#ifndef VISIBLE_REGIONS_H
#define VISIBLE_REGIONS_H

#include <vector>

#include <Region.h>

// What the window server knows of one window when it works out what can be
// seen of it: screen coordinates, pixels.
struct WindowShape {
	BRegion content;
	// The border and tab around the content; may be empty.
	BRegion decoration;
	bool hidden = false;
	// Bit n set: the window is on workspace n.
	uint32 workspaces = 0xffffffffu;
};

struct WindowVisibility {
	BRegion content;
	BRegion decoration;
};

// The visible parts of every window: a pure function, callable from any
// thread without locks, that tests call directly.
class VisibleRegions {
public:
	// windows run front to back. Each window sees the screen minus
	// everything shown above it, decorations included; hidden windows and
	// windows not on the workspace see nothing and cover nothing. visible
	// gets one entry per window; desktop, if not null, what no window
	// covers.
	static void Compute(const clipping_rect& screen, const WindowShape* windows, int32 count,
		int32 workspace, std::vector<WindowVisibility>* visible, BRegion* desktop = nullptr);
	static void Compute(const clipping_rect& screen, const std::vector<WindowShape>& windows,
		int32 workspace, std::vector<WindowVisibility>* visible, BRegion* desktop = nullptr)
	{
		Compute(screen, windows.data(), (int32)windows.size(), workspace, visible, desktop);
	}

	static bool IsOnWorkspace(const WindowShape& window, int32 workspace);
};

#endif
