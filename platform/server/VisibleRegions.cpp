#include "VisibleRegions.h"


bool
VisibleRegions::IsOnWorkspace(const WindowShape& window, int32 workspace)
{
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
	for (int32 i = 0; i < count; i++) {
		const WindowShape& window = windows[i];
		WindowVisibility& result = (*visible)[i];
		result.content.MakeEmpty();
		result.decoration.MakeEmpty();
		if (window.hidden || !IsOnWorkspace(window, workspace) || remaining.CountRects() == 0)
			continue;

		result.content = window.content;
		result.content.IntersectWith(&remaining);
		result.decoration = window.decoration;
		result.decoration.IntersectWith(&remaining);
		remaining.Exclude(&window.content);
		remaining.Exclude(&window.decoration);
	}
	if (desktop != nullptr)
		*desktop = remaining;
}
