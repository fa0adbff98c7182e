/*
 * Works out what can be seen of each window by walking front to back and cutting each shown window
 * out of what remains of the screen.
 */
#include "VisibleRegions.h"


bool
VisibleRegions::IsOnWorkspace(const WindowShape& window, int32 workspace)
{
	// Shifting a 32-bit value by 32 or more is undefined, so the range is checked first.
	if (workspace < 0 || workspace > 31)
		return false;
	return (window.workspaces & (1u << workspace)) != 0;
}


void
VisibleRegions::Compute(const clipping_rect& screen, const WindowShape* windows, int32 count,
	int32 workspace, std::vector<WindowVisibility>* visible, BRegion* desktop)
{
	if (visible == nullptr)
		return;
	visible->resize(count > 0 ? count : 0);

	BRegion remaining(screen);
	BRegion covered;
	for (int32 i = 0; i < count; i++) {
		const WindowShape& window = windows[i];
		WindowVisibility& result = (*visible)[i];
		result.content.MakeEmpty();
		result.decoration.MakeEmpty();
		// Both regions were emptied above, so a skipped window reports nothing visible.
		if (window.hidden || !IsOnWorkspace(window, workspace) || remaining.CountRects() == 0)
			continue;

		result.content = window.content;
		result.content.IntersectWith(&remaining);
		result.decoration = window.decoration;
		result.decoration.IntersectWith(&remaining);
		// One pass over what is left, which is the large region.
		covered = window.content;
		covered.Include(&window.decoration);
		remaining.Exclude(&covered);
	}
	if (desktop != nullptr)
		*desktop = remaining;
}
