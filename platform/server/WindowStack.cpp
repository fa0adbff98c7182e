/*
 * Applies the rules for a window's stacking, activation, alignment and visibility to a Layout the
 * caller passes in, keeping no state and taking no lock of its own. The order of layout.windows is
 * the z-order, front first, so raising a window means moving its element to the start of the
 * vector. The calls that change a layout edit only that order and the windows' fields. Arrange
 * then has to run before the decorators and visible regions match the edit: it sorts by tier,
 * refreshes each decorator and recomputes what is visible.
 */
#include "WindowStack.h"

#include <math.h>

#include <algorithm>

#include <Window.h>

#include "VisibleRegions.h"


namespace {

// Rounds to the nearest value of the form offset + n * step. With step 8 and offset 3, 103 gives
// 100 / 8 = 12.5, which roundf takes to 13, so the result is 107. A step of 0 or 1 leaves the
// value alone, which also keeps the division away from zero.
float
RoundToStep(float value, int32 step, int32 offset)
{
	if (step <= 1)
		return value;
	return roundf((value - offset) / step) * step + offset;
}

} // namespace


// Windows of a higher tier stay in front of all those of a lower one. A
// modal window, which takes the input of the windows below it, is never
// hidden behind one that floats.
int32
WindowStack::Tier(int32 feel)
{
	switch (feel) {
		case kMenuWindowFeel:
			return 5;
		case B_MODAL_ALL_WINDOW_FEEL:
			return 4;
		case B_MODAL_APP_WINDOW_FEEL:
		case B_MODAL_SUBSET_WINDOW_FEEL:
			return 3;
		case B_FLOATING_ALL_WINDOW_FEEL:
			return 2;
		case B_FLOATING_APP_WINDOW_FEEL:
		case B_FLOATING_SUBSET_WINDOW_FEEL:
			return 1;
		default:
			return 0;
	}
}


// A window that floats above all others does so on every workspace; its
// own workspaces are kept for when it stops floating.
uint32
WindowStack::ShownWorkspaces(const ServerWindow& window)
{
	return window.feel == B_FLOATING_ALL_WINDOW_FEEL ? 0xffffffffu : window.workspaces;
}


// Workspace n is bit n of the mask, so workspace 2 tests 0x4. The index has to be 0 to 31 for the
// shift to be defined.
bool
WindowStack::IsOnWorkspace(const ServerWindow& window, int32 workspace)
{
	return (ShownWorkspaces(window) & (1u << workspace)) != 0;
}


bool
WindowStack::IsShown(const ServerWindow& window, int32 workspace)
{
	return !window.hidden && !window.minimized && IsOnWorkspace(window, workspace);
}


// The pointer leads into the vector: inserting, erasing or sorting windows makes it stale. Null if
// no window has the token.
ServerWindow*
WindowStack::Find(Layout& layout, int32 token)
{
	for (ServerWindow& window : layout.windows) {
		if (window.token == token)
			return &window;
	}
	return nullptr;
}


// Sizes are rounded as pixel counts, one more than BRect's Width(), because right and bottom are
// inclusive. A frame from 0 to 99 is 100 pixels wide; a width step of 16 with offset 0 makes that
// 96, so right becomes 95.
void
WindowStack::Align(ServerWindow& window)
{
	const window_alignment_rule& rule = window.alignment;
	BRect frame = window.frame;
	float left = floorf(frame.left + 0.5f);
	float top = floorf(frame.top + 0.5f);
	float width = std::max(1.0f, floorf(frame.Width() + 0.5f) + 1);
	float height = std::max(1.0f, floorf(frame.Height() + 0.5f) + 1);
	left = RoundToStep(left, rule.horizontal, rule.horizontalOffset);
	top = RoundToStep(top, rule.vertical, rule.verticalOffset);
	// Rounding can go down to nothing, so one full step is the least size: 5 pixels at step 16
	// round to 0 and are raised to 16.
	if (rule.width > 1)
		width = std::max((float)rule.width, RoundToStep(width, rule.width, rule.widthOffset));
	if (rule.height > 1)
		height = std::max((float)rule.height, RoundToStep(height, rule.height, rule.heightOffset));
	window.frame = BRect(left, top, left + width - 1, top + height - 1);
}


void
WindowStack::UpdateDecorator(ServerWindow& window)
{
	Decorator& decorator = window.decorator;
	decorator.SetStyle(Decorator::StyleForLook(window.look));
	decorator.SetTitle(window.title.c_str());
	// Being fixed in one direction still counts as resizable; only B_NOT_RESIZABLE or both
	// single-direction flags together turn it off.
	bool resizable = (window.flags & B_NOT_RESIZABLE) == 0
		&& (window.flags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE))
			!= (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE);
	decorator.SetFlags(
		(window.flags & B_NOT_CLOSABLE) == 0, (window.flags & B_NOT_ZOOMABLE) == 0, resizable);
	decorator.SetActive(window.active);
	decorator.SetFrame(window.frame);
}


// Reads the decoration from each decorator, so UpdateDecorator has to have run for the current
// frame and look. Shapes and results are matched to windows by index, so the list must not be
// reordered in between.
void
WindowStack::ComputeVisibility(Layout& layout, const clipping_rect& screen)
{
	std::vector<WindowShape> shapes(layout.windows.size());
	for (size_t i = 0; i < layout.windows.size(); i++) {
		const ServerWindow& window = layout.windows[i];
		shapes[i].content.Set(window.frame);
		shapes[i].decoration = window.decorator.DecorationRegion();
		shapes[i].hidden = window.hidden || window.minimized;
		shapes[i].workspaces = ShownWorkspaces(window);
	}
	std::vector<WindowVisibility> visible;
	VisibleRegions::Compute(screen, shapes, layout.workspace, &visible, &layout.desktop);
	for (size_t i = 0; i < layout.windows.size(); i++) {
		layout.windows[i].visibleContent = std::move(visible[i].content);
		layout.windows[i].visibleDecoration = std::move(visible[i].decoration);
	}
}


void
WindowStack::Arrange(Layout& layout, const clipping_rect& screen)
{
	// Raised windows are put at index 0 whatever their tier; this moves them back behind higher
	// tiers. The sort must be stable, or windows of the same tier would lose their order among
	// themselves.
	std::stable_sort(layout.windows.begin(), layout.windows.end(),
		[](const ServerWindow& a, const ServerWindow& b) { return Tier(a.feel) > Tier(b.feel); });
	for (ServerWindow& window : layout.windows)
		UpdateDecorator(window);
	ComputeVisibility(layout, screen);
}


// Clears the flag on every other window, so one window at most is active. A token that no window
// has, such as the -1 passed by ActivateFrontmost, leaves none active.
void
WindowStack::SetActive(Layout& layout, int32 token)
{
	for (ServerWindow& window : layout.windows)
		window.active = window.token == token;
}


// Only flags change here, not the order, so callers' window pointers stay valid. The except token
// matters when a window that is still shown gives up activation: without it, that window could be
// picked again at once.
void
WindowStack::ActivateFrontmost(Layout& layout, int32 except)
{
	for (ServerWindow& window : layout.windows) {
		if (window.token != except && IsShown(window, layout.workspace)
			&& (window.flags & B_AVOID_FOCUS) == 0 && window.feel != kMenuWindowFeel) {
			SetActive(layout, window.token);
			return;
		}
	}
	SetActive(layout, -1);
}


// #pragma mark - the rules of the server's calls


status_t
WindowStack::AddWindow(
	Layout& layout, int32 token, const ServerWindowSetup& setup, const BMessenger& messenger)
{
	ServerWindow window;
	window.token = token;
	window.messenger = messenger;
	window.title = setup.title;
	window.look = setup.look;
	window.feel = setup.feel;
	window.flags = setup.flags;
	// An empty mask means the current workspace.
	window.workspaces = setup.workspaces == 0 ? 1u << layout.workspace : (uint32)setup.workspaces;
	window.frame = setup.frame;
	// A new window stays out of sight and cannot become active until ShowWindow clears this.
	window.hidden = true;
	Align(window);
	layout.windows.insert(layout.windows.begin(), std::move(window));
	return B_OK;
}


status_t
WindowStack::RemoveWindow(Layout& layout, int32 token)
{
	auto found = std::find_if(layout.windows.begin(), layout.windows.end(),
		[token](const ServerWindow& window) { return window.token == token; });
	if (found == layout.windows.end())
		return B_BAD_VALUE;
	// Read before the erase, which destroys the window and invalidates the iterator.
	bool wasActive = found->active;
	layout.windows.erase(found);
	if (wasActive)
		ActivateFrontmost(layout, token);
	return B_OK;
}


status_t
WindowStack::ShowWindow(Layout& layout, int32 token)
{
	auto found = std::find_if(layout.windows.begin(), layout.windows.end(),
		[token](const ServerWindow& window) { return window.token == token; });
	if (found == layout.windows.end())
		return B_BAD_VALUE;
	// Recorded even when the window is already visible and the call changes nothing else.
	found->everShown = true;
	if (!found->hidden)
		return B_OK;
	found->hidden = false;
	ServerWindow window = std::move(*found);
	layout.windows.erase(found);
	layout.windows.insert(layout.windows.begin(), std::move(window));
	ServerWindow& shown = layout.windows.front();
	if ((shown.flags & B_AVOID_FOCUS) == 0 && shown.feel != kMenuWindowFeel
		&& IsOnWorkspace(shown, layout.workspace))
		SetActive(layout, token);
	return B_OK;
}


status_t
WindowStack::HideWindow(Layout& layout, ServerWindow* window)
{
	if (window->hidden)
		return B_OK;
	// Set before a successor is looked for, so IsShown already rules this window out.
	window->hidden = true;
	if (window->active)
		ActivateFrontmost(layout, window->token);
	return B_OK;
}


status_t
WindowStack::MoveWindowTo(ServerWindow* window, BPoint where)
{
	window->frame.OffsetTo(where);
	Align(*window);
	return B_OK;
}


// Works on a scratch window with just the fields that placement needs; the real one is untouched.
// The result is the aligned top left corner nearest the request that the passes below arrive at.
BPoint
WindowStack::DragDestination(const ServerWindow& window, BPoint where, const clipping_rect& screen)
{
	ServerWindow moved;
	moved.alignment = window.alignment;
	moved.decorator = window.decorator;
	moved.frame = window.frame;
	MoveWindowTo(&moved, where);
	// The alignment may round a correction back by part of a step: a
	// second one goes at least a whole step.
	for (int32 attempt = 0; attempt < 3; attempt++) {
		// MoveWindowTo changes only the frame, so the decorator must follow before its tab is
		// measured.
		moved.decorator.SetFrame(moved.frame);
		// A window without a tab is not held to the screen and keeps its aligned position.
		BRect tab = moved.decorator.TabFrame();
		if (!tab.IsValid())
			break;
		BRect content = moved.frame;
		// The kept strip cannot be wider than the tab itself. If 20 pixels are to be kept and the
		// screen starts at 0, a tab ending at -5 gives dx = 0 + 20 - 1 + 5 = 24; its right edge
		// lands on 19, leaving columns 0 to 19 in view.
		float keptTab = std::min((float)kKeptTabWidth, tab.Width() + 1);
		float keptWidth = std::min((float)kKeptTabWidth, content.Width() + 1);
		float keptHeight = std::min((float)kKeptTabWidth, content.Height() + 1);
		// Each edge of the screen pushes back what went past it, the tab
		// and the content alike, by what the one further out needs.
		float dx = std::max({ 0.0f, screen.left + keptTab - 1 - tab.right,
			screen.left + keptWidth - 1 - content.right });
		if (dx == 0) {
			dx = std::min({ 0.0f, screen.right - keptTab + 1 - tab.left,
				screen.right - keptWidth + 1 - content.left });
		}
		// Vertically the whole tab has to fit, not just a strip of it, and the top edge takes
		// precedence over the bottom one.
		float dy = std::max(0.0f, screen.top - tab.top);
		if (dy == 0) {
			dy = std::min(
				{ 0.0f, screen.bottom - tab.bottom, screen.bottom - keptHeight + 1 - content.top });
		}
		if (dx == 0 && dy == 0)
			break;
		// With a step of 16 and offset 0, a left edge at -32 pushed by 5 reaches -27 and rounds
		// back to -32. The next pass therefore moves 16, in the same direction, and gets to -16.
		if (attempt > 0) {
			dx = dx == 0 ? 0
						 : copysignf(std::max(fabsf(dx), (float)moved.alignment.horizontal), dx);
			dy = dy == 0 ? 0 : copysignf(std::max(fabsf(dy), (float)moved.alignment.vertical), dy);
		}
		MoveWindowTo(&moved, moved.frame.LeftTop() + BPoint(dx, dy));
	}
	return moved.frame.LeftTop();
}


// Width and height follow BRect, so 99 means 100 pixels. Negative values count as 0, a single
// pixel, before the alignment rule has its say.
status_t
WindowStack::ResizeWindowTo(ServerWindow* window, float width, float height)
{
	window->frame.right = window->frame.left + std::max(0.0f, width);
	window->frame.bottom = window->frame.top + std::max(0.0f, height);
	Align(*window);
	return B_OK;
}


status_t
WindowStack::SetWorkspaces(Layout& layout, ServerWindow* window, uint32 workspaces)
{
	window->workspaces = workspaces == 0 ? 1u << layout.workspace : workspaces;
	// Tested through IsOnWorkspace, so a window that floats above all others stays active whatever
	// mask it is given.
	if (window->active && !IsOnWorkspace(*window, layout.workspace))
		ActivateFrontmost(layout, window->token);
	return B_OK;
}


status_t
WindowStack::SetAlignment(ServerWindow* window, const window_alignment_rule& rule)
{
	window->alignment = rule;
	Align(*window);
	return B_OK;
}


// Raising and focusing are separate: B_AVOID_FRONT keeps the window's place in the order,
// B_AVOID_FOCUS leaves the active window as it is. A hidden window is left alone, with B_OK.
status_t
WindowStack::Activate(Layout& layout, int32 token, bool active)
{
	auto found = std::find_if(layout.windows.begin(), layout.windows.end(),
		[token](const ServerWindow& window) { return window.token == token; });
	if (found == layout.windows.end())
		return B_BAD_VALUE;
	if (!active) {
		if (found->active)
			ActivateFrontmost(layout, token);
		return B_OK;
	}
	if (found->hidden)
		return B_OK;
	if ((found->flags & B_AVOID_FRONT) == 0) {
		ServerWindow window = std::move(*found);
		layout.windows.erase(found);
		layout.windows.insert(layout.windows.begin(), std::move(window));
		// The erase and insert invalidated the iterator, and the flags are read through it below.
		found = layout.windows.begin();
	}
	if ((found->flags & B_AVOID_FOCUS) == 0)
		SetActive(layout, token);
	return B_OK;
}


// Restoring only clears the flag; it neither raises nor activates the window.
status_t
WindowStack::Minimize(Layout& layout, ServerWindow* window, bool minimize)
{
	window->minimized = minimize;
	if (minimize && window->active)
		ActivateFrontmost(layout, window->token);
	return B_OK;
}


status_t
WindowStack::ActivateWorkspace(Layout& layout, int32 workspace)
{
	// Leaving early keeps the active window, which need not be the frontmost one that
	// ActivateFrontmost would choose.
	if (layout.workspace == workspace)
		return B_OK;
	layout.workspace = workspace;
	ActivateFrontmost(layout, -1);
	return B_OK;
}


// Unlike ActivateFrontmost, this accepts a minimized window and restores it. The order is not
// changed, and if no window qualifies the active one stays as it was.
status_t
WindowStack::ActivateApplication(Layout& layout)
{
	for (ServerWindow& window : layout.windows) {
		if (window.hidden || !IsOnWorkspace(window, layout.workspace)
			|| (window.flags & B_AVOID_FOCUS) != 0 || window.feel == kMenuWindowFeel)
			continue;
		window.minimized = false;
		SetActive(layout, window.token);
		break;
	}
	return B_OK;
}
