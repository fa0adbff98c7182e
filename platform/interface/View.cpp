/*
 * Implements a tree of rectangular views with their geometry, scrolling, visibility, scripting and
 * drawing. A frame is given in the parent's own coordinates; adding up the offsets of the parents
 * leads to screen coordinates, in which clipping, invalidation and painting are done. Changes to
 * place, size or background hand a screen region to the server through Invalidate, and _Draw walks
 * the tree, parents before children, to paint an update. The drawing calls work out the visible
 * region first and paint through DrawInView. They need a window, while geometry and drawing state
 * also work on a view that has none.
 */
#include <View.h>

#include <math.h>
#include <string.h>

#include <algorithm>

#include <AppDefs.h>
#include <Bitmap.h>
#include <Message.h>
#include <PropertyInfo.h>
#include <ScrollBar.h>
#include <Window.h>

#include "Painter.h"
#include "ScriptingReplies.h"
#include "ServerLink.h"


namespace BPrivate {

// What PushState saves and PopState brings back, as one value. The pen is in the view's own
// coordinates, so it moves with the content when the view scrolls.
struct DrawingState {
	rgb_color high = { 0, 0, 0, 255 };
	rgb_color low = { 255, 255, 255, 255 };
	BFont font;
	BPoint pen;
	drawing_mode mode = B_OP_COPY;
	float penSize = 1;
};

// The view colour, the scroll position and the bars stay outside the drawing state, so PopState
// leaves them alone.
struct ViewState {
	DrawingState drawing;
	std::vector<DrawingState> stack;
	rgb_color viewColor = { 255, 255, 255, 255 };
	// Set while Draw runs: drawing is cut to it (screen coordinates).
	const BRegion* updateRegion = nullptr;
	uint32 eventMask = 0;
	// Where Bounds() begins: the part of the view's own coordinates that its
	// frame shows, moved by scrolling.
	BPoint scrollOrigin;
	// The scroll bars that scroll this view.
	BScrollBar* horizontalBar = nullptr;
	// Both bars are borrowed pointers, set through _SetScrollBar. The destructor takes the target
	// away from them.
	BScrollBar* verticalBar = nullptr;
};

}


namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// Serves both ResolveSpecifier, which matches requests against it, and GetSupportedSuites, which
// publishes it. "View" stands here twice because counting takes a direct specifier, while picking
// a child takes an index or a name. The empty entry ends the table.
const property_info kViewProperties[] = {
	{ "Frame", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER }, nullptr, 0,
		{ B_RECT_TYPE } },
	{ "Hidden", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER }, nullptr, 0,
		{ B_BOOL_TYPE } },
	{ "View", { B_COUNT_PROPERTIES }, { B_DIRECT_SPECIFIER }, nullptr, 0, { B_INT32_TYPE } },
	{ "View", {}, { B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER }, nullptr, 0,
		{} },
	{},
};
#pragma GCC diagnostic pop


// How far one edge moves when the parent grows by delta. For a delta of 10, an edge tied to the
// right or bottom moves 10, one tied to the centre moves 5, and one with another rule stays.
float
EdgeOffset(uint32 rule, float delta)
{
	switch (rule) {
		case _VIEW_RIGHT_:
		case _VIEW_BOTTOM_:
			return delta;
		case _VIEW_CENTER_:
			return delta / 2;
		default:
			return 0;
	}
}


// The high or the low colour, as the pattern picks it; mixed patterns are
// drawn in the high colour.
rgb_color
PatternColor(const BPrivate::DrawingState& state, const pattern& thePattern)
{
	return thePattern == B_SOLID_LOW ? state.low : state.high;
}

}


BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	: BHandler(name),
	  fState(std::make_unique<BPrivate::ViewState>()),
	  fWindow(nullptr),
	  fParent(nullptr),
	  fFrame(frame),
	  fResizingMode(resizingMode),
	  fFlags(flags),
	  fShowLevel(0),
	  fIsTopView(false)
{
	// Each edge is rounded by itself, so the size can change: edges at 0.4 and 10.6 become 0 and
	// 11, and a width of 10.2 becomes 11.
	fFrame.left = roundf(frame.left);
	fFrame.top = roundf(frame.top);
	fFrame.right = roundf(frame.right);
	fFrame.bottom = roundf(frame.bottom);
}


BView::~BView()
{
	// The bars may outlive the view, so they must let go of it before it is gone.
	for (BScrollBar* bar : { fState->horizontalBar, fState->verticalBar }) {
		if (bar != nullptr)
			bar->SetTarget(nullptr);
	}
	// Virtual calls made from a destructor end in BView, so a derived class does not get its own
	// detach hooks here. It gets them when RemoveSelf is called before the delete.
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	// A copy is walked because RemoveChild erases from fChildren. Removing the child first also
	// clears its fParent, so its own destructor does not come back to this view.
	for (BView* child : std::vector<BView*>(fChildren)) {
		RemoveChild(child);
		delete child;
	}
}


void
BView::AttachedToWindow()
{
}


void
BView::AllAttached()
{
}


void
BView::DetachedFromWindow()
{
}


void
BView::AllDetached()
{
}


// #pragma mark - hierarchy


void
BView::AddChild(BView* child, BView* before)
{
	// A child that already has a parent is refused without notice; it has to be removed there
	// first. Once added, the child belongs to this view, whose destructor deletes it.
	if (child == nullptr || child->fParent != nullptr || child == this)
		return;
	// With before null or not among the children, find gives the end and the child is appended.
	// The order is also the stacking order: later children are drawn later and found first by
	// _ViewAt.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	child->fParent = this;
	// The whole subtree gets its window before the first AllAttached runs. Invalidate has to
	// follow, since it does nothing without a window.
	if (fWindow != nullptr) {
		child->_Attach(fWindow);
		child->_CallAllAttached();
		child->Invalidate();
	}
}


bool
BView::RemoveChild(BView* child)
{
	// A removed child is not deleted; from then on it belongs to the caller.
	auto found = std::find(fChildren.begin(), fChildren.end(), child);
	if (child == nullptr || found == fChildren.end())
		return false;
	if (fWindow != nullptr) {
		// The detach hooks run while the child is still linked in, so they can still use its
		// parent and window. The area is invalidated after the child has left, and by this view,
		// because the child no longer has a window to reach the server.
		BRect frame = child->Frame();
		child->_CallAllDetached();
		child->_Detach();
		fChildren.erase(found);
		child->fParent = nullptr;
		Invalidate(frame);
		return true;
	}
	fChildren.erase(found);
	child->fParent = nullptr;
	return true;
}


bool
BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}


int32
BView::CountChildren() const
{
	return (int32)fChildren.size();
}


BView*
BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= (int32)fChildren.size())
		return nullptr;
	return fChildren[index];
}


BView*
BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const std::vector<BView*>& siblings = fParent->fChildren;
	auto found = std::find(siblings.begin(), siblings.end(), this);
	return found != siblings.end() && found + 1 != siblings.end() ? *(found + 1) : nullptr;
}


BView*
BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const std::vector<BView*>& siblings = fParent->fChildren;
	auto found = std::find(siblings.begin(), siblings.end(), this);
	return found != siblings.end() && found != siblings.begin() ? *(found - 1) : nullptr;
}


BWindow*
BView::Window() const
{
	return fWindow;
}


BView*
BView::Parent() const
{
	// The top view is an inner detail: its children report no parent although fParent is set. Code
	// in this class that needs the full chain therefore walks fParent.
	return fParent != nullptr && fParent->fIsTopView ? nullptr : fParent;
}


BView*
BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// Searches depth first, so a match deep inside the first child wins over the second child
	// itself. The view on which the search starts is not tested.
	for (BView* child : fChildren) {
		if (child->Name() != nullptr && strcmp(child->Name(), name) == 0)
			return child;
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}


// Works from the top down: a view's AttachedToWindow runs before those of its children, and with
// the window already set.
void
BView::_Attach(BWindow* window)
{
	fWindow = window;
	window->AddHandler(this);
	// Messages a view does not handle go on to its parent. Children of the top view skip it and
	// pass them straight to the window.
	if (fParent != nullptr)
		SetNextHandler(fParent->fIsTopView ? (BHandler*)window : (BHandler*)fParent);
	if (!fIsTopView)
		AttachedToWindow();
	for (BView* child : fChildren)
		child->_Attach(window);
}


void
BView::_CallAllAttached()
{
	// Children come first, so AllAttached can count on the whole subtree below having had its
	// call.
	for (BView* child : fChildren)
		child->_CallAllAttached();
	if (!fIsTopView)
		AllAttached();
}


void
BView::_CallAllDetached()
{
	for (BView* child : fChildren)
		child->_CallAllDetached();
	if (!fIsTopView)
		AllDetached();
}


void
BView::_Detach()
{
	if (fWindow == nullptr)
		return;
	// Works from the bottom up, the reverse of _Attach. The hook still sees the window, and
	// fWindow is cleared last because the calls before it need it.
	for (BView* child : fChildren)
		child->_Detach();
	if (!fIsTopView)
		DetachedFromWindow();
	fWindow->_ViewRemoved(this);
	fWindow->RemoveHandler(this);
	SetNextHandler(nullptr);
	fWindow = nullptr;
}


// #pragma mark - geometry


BRect
BView::Bounds() const
{
	// Scrolling shifts the bounds and leaves the frame alone. A frame of (10, 10, 110, 60)
	// scrolled to (0, 30) has bounds of (0, 30, 100, 80).
	BPoint origin = fState->scrollOrigin;
	return BRect(origin.x, origin.y, origin.x + fFrame.Width(), origin.y + fFrame.Height());
}


BRect
BView::Frame() const
{
	return fFrame;
}


BPoint
BView::_OffsetInParent() const
{
	// Added to a point of this view, it gives the point in the parent. With the frame at (10, 10)
	// and scrolled to (0, 30) the offset is (10, -20), so the first visible point (0, 30) lands on
	// (10, 10).
	return fFrame.LeftTop() - fState->scrollOrigin;
}


// Where the view's own point (0, 0) falls on the screen, which can lie outside the visible part
// after scrolling. Without a window the sum ends at the topmost parent and is relative to that.
BPoint
BView::_ScreenOrigin() const
{
	BPoint origin = _OffsetInParent();
	for (const BView* view = fParent; view != nullptr; view = view->fParent)
		origin += view->_OffsetInParent();
	if (fWindow != nullptr)
		origin += fWindow->Frame().LeftTop();
	return origin;
}


void
BView::ConvertToParent(BPoint* point) const
{
	*point += _OffsetInParent();
}


BPoint
BView::ConvertToParent(BPoint point) const
{
	return point + _OffsetInParent();
}


void
BView::ConvertFromParent(BPoint* point) const
{
	*point -= _OffsetInParent();
}


BPoint
BView::ConvertFromParent(BPoint point) const
{
	return point - _OffsetInParent();
}


void
BView::ConvertToParent(BRect* rect) const
{
	rect->OffsetBy(_OffsetInParent());
}


BRect
BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(_OffsetInParent());
}


void
BView::ConvertFromParent(BRect* rect) const
{
	rect->OffsetBy(-_OffsetInParent());
}


BRect
BView::ConvertFromParent(BRect rect) const
{
	return rect.OffsetByCopy(-_OffsetInParent());
}


void
BView::ConvertToScreen(BPoint* point) const
{
	*point += _ScreenOrigin();
}


BPoint
BView::ConvertToScreen(BPoint point) const
{
	return point + _ScreenOrigin();
}


void
BView::ConvertFromScreen(BPoint* point) const
{
	*point -= _ScreenOrigin();
}


BPoint
BView::ConvertFromScreen(BPoint point) const
{
	return point - _ScreenOrigin();
}


void
BView::ConvertToScreen(BRect* rect) const
{
	rect->OffsetBy(_ScreenOrigin());
}


BRect
BView::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(_ScreenOrigin());
}


void
BView::ConvertFromScreen(BRect* rect) const
{
	rect->OffsetBy(-_ScreenOrigin());
}


BRect
BView::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-_ScreenOrigin());
}


uint32
BView::Flags() const
{
	return fFlags;
}


void
BView::SetFlags(uint32 flags)
{
	// Nothing is redrawn here; flags such as B_DRAW_ON_CHILDREN are looked at when the next
	// drawing takes place.
	fFlags = flags;
}


uint32
BView::ResizingMode() const
{
	return fResizingMode;
}


void
BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}


void
BView::MoveBy(float dx, float dy)
{
	// The sum is rounded in MoveTo and the rest is lost: from 10, a step of 0.4 gives 10.4 and
	// ends at 10 again, however often it is repeated.
	MoveTo(fFrame.left + dx, fFrame.top + dy);
}


void
BView::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}


void
BView::MoveTo(float x, float y)
{
	x = roundf(x);
	y = roundf(y);
	if (x == fFrame.left && y == fFrame.top)
		return;
	BRect old = fFrame;
	// The uncovered area belongs to the parent, so the parent invalidates it. The second
	// Invalidate has to wait until the frame has moved, as it works from the new place.
	if (fWindow != nullptr && fParent != nullptr)
		fParent->Invalidate(old);
	fFrame.OffsetTo(x, y);
	if (fWindow != nullptr) {
		Invalidate();
		if ((fFlags & B_FRAME_EVENTS) != 0)
			FrameMoved(fFrame.LeftTop());
	}
}


void
BView::ResizeBy(float dx, float dy)
{
	ResizeTo(fFrame.Width() + dx, fFrame.Height() + dy);
}


void
BView::ResizeTo(float width, float height)
{
	width = roundf(width);
	height = roundf(height);
	// Children are told the change in size, not the new size, so the differences must be taken
	// before the frame is altered.
	float dx = width - fFrame.Width();
	float dy = height - fFrame.Height();
	if (dx == 0 && dy == 0)
		return;
	if (fWindow != nullptr && fParent != nullptr)
		fParent->Invalidate(fFrame);
	fFrame.right = fFrame.left + width;
	fFrame.bottom = fFrame.top + height;
	// Children are placed before FrameResized is called, so the hook finds them in their new
	// positions.
	for (BView* child : fChildren)
		child->_ParentResized(dx, dy);
	if (fWindow != nullptr) {
		Invalidate();
		if ((fFlags & B_FRAME_EVENTS) != 0)
			FrameResized(width, height);
	}
}


void
BView::_ParentResized(float dx, float dy)
{
	uint32 mode = fResizingMode;
	// The mode holds one rule in each group of four bits: 0x1234 gives top 1, left 2, bottom 3 and
	// right 4.
	uint32 top = (mode >> 12) & 0xf;
	uint32 left = (mode >> 8) & 0xf;
	uint32 bottom = (mode >> 4) & 0xf;
	uint32 right = mode & 0xf;
	BRect frame = fFrame;
	// If the parent grows by 20 in width, a view with its left edge tied left and its right edge
	// tied right grows by 20. With both edges tied right it moves by 20 and keeps its width.
	frame.left += EdgeOffset(left, dx);
	frame.right += EdgeOffset(right, dx);
	frame.top += EdgeOffset(top, dy);
	frame.bottom += EdgeOffset(bottom, dy);
	// Going through MoveTo and ResizeTo brings invalidation and the frame hooks, and ResizeTo
	// carries the change down to the children. Sizes are compared before rounding: centred edges
	// at 10 and 110 with a change of 5 become 12.5 and 112.5, so the view moves to 13 and stays
	// 100 wide.
	if (frame.LeftTop() != fFrame.LeftTop())
		MoveTo(frame.LeftTop());
	if (frame.Width() != fFrame.Width() || frame.Height() != fFrame.Height())
		ResizeTo(frame.Width(), frame.Height());
}


// The default answer is the present size, so ResizeToPreferred has no effect unless a derived
// class gives another one.
void
BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}


void
BView::ResizeToPreferred()
{
	// Neither has a starting value, so an override of GetPreferredSize must write both.
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}


void
BView::ScrollTo(BPoint where)
{
	where.x = roundf(where.x);
	where.y = roundf(where.y);
	if (where == fState->scrollOrigin)
		return;
	// Must be stored before the bars are moved. A bar that calls back with this position is then
	// stopped by the comparison above; otherwise the two would keep calling each other.
	fState->scrollOrigin = where;
	// The bars follow; their moving back to this place ends there.
	if (fState->horizontalBar != nullptr)
		fState->horizontalBar->SetValue(where.x);
	if (fState->verticalBar != nullptr)
		fState->verticalBar->SetValue(where.y);
	Invalidate();
}


void
BView::ScrollTo(float x, float y)
{
	// No range is applied here: positions below zero or past the content are taken as they are.
	ScrollTo(BPoint(x, y));
}


void
BView::ScrollBy(float dx, float dy)
{
	ScrollTo(fState->scrollOrigin + BPoint(dx, dy));
}


BScrollBar*
BView::ScrollBar(orientation direction) const
{
	return direction == B_HORIZONTAL ? fState->horizontalBar : fState->verticalBar;
}


void
BView::_SetScrollBar(BScrollBar* bar, orientation direction)
{
	(direction == B_HORIZONTAL ? fState->horizontalBar : fState->verticalBar) = bar;
}


void
BView::TargetedByScrollView(BScrollView*)
{
}


void
BView::Show()
{
	// Calls are counted: after two calls of Hide it takes two of Show to bring the view back. A
	// Show on a view already visible counts too, taking the level to -1, so the next Hide only
	// returns it to 0 and the view stays visible.
	fShowLevel--;
	if (fShowLevel == 0 && fWindow != nullptr)
		Invalidate();
}


void
BView::Hide()
{
	// Tested before counting, so just the step from visible to hidden repaints. The parent has to
	// do it, because a hidden view is passed over by _Draw.
	if (fShowLevel == 0 && fWindow != nullptr && fParent != nullptr)
		fParent->Invalidate(fFrame);
	fShowLevel++;
}


bool
BView::IsHidden() const
{
	return IsHidden(nullptr);
}


bool
BView::IsHidden(const BView* looking) const
{
	// Stops before looking, whose own state does not count. The window's state is asked for only
	// when no such view is given.
	for (const BView* view = this; view != nullptr && view != looking; view = view->fParent) {
		if (view->fShowLevel > 0)
			return true;
	}
	return fWindow != nullptr && looking == nullptr && fWindow->IsHidden();
}


// Unlike IsHidden, this leaves out whether the window itself is hidden, but it does require a
// window.
bool
BView::_IsVisible() const
{
	for (const BView* view = this; view != nullptr; view = view->fParent) {
		if (view->fShowLevel > 0)
			return false;
	}
	return fWindow != nullptr;
}


// What can be drawn on: the view inside all its parents, without its
// shown children, in screen coordinates.
void
BView::_VisibleRect(BRegion* region) const
{
	region->MakeEmpty();
	if (!_IsVisible())
		return;
	BPoint origin = _ScreenOrigin();
	BRect rect = Bounds().OffsetByCopy(origin);
	// Taking off the view's own offset gives the parent's screen origin, and each round of the
	// loop goes one level further up in the same way. Cutting to the bounds of every parent
	// removes what has been scrolled out of sight.
	BPoint parentOrigin = origin - _OffsetInParent();
	for (const BView* view = fParent; view != nullptr; view = view->fParent) {
		rect = rect & view->Bounds().OffsetByCopy(parentOrigin);
		parentOrigin -= view->_OffsetInParent();
	}
	// With no overlap the rectangle is invalid and the region stays empty, which callers take as
	// nothing to draw.
	if (!rect.IsValid())
		return;
	region->Set(rect);
	if ((fFlags & B_DRAW_ON_CHILDREN) != 0)
		return;
	// Child frames are in this view's coordinates, so this view's origin puts them on the screen.
	// Siblings that overlap this view are not cut out; for them the order of drawing decides.
	for (const BView* child : fChildren) {
		if (child->fShowLevel <= 0)
			region->Exclude(child->fFrame.OffsetByCopy(origin));
	}
}


void
BView::GetClippingRegion(BRegion* region) const
{
	_VisibleRect(region);
	if (fWindow != nullptr) {
		std::shared_ptr<ServerLink> server = ServerLink::Current();
		if (server)
			region->IntersectWith(server->VisibleRegion(fWindow->_Token()));
	}
	if (fState->updateRegion != nullptr)
		region->IntersectWith(fState->updateRegion);
	// Shifting comes last, because the regions combined above are all in screen coordinates while
	// the caller expects the view's own.
	region->OffsetBy(-_ScreenOrigin());
}


BView*
BView::_ViewAt(BPoint point)
{
	// Goes from the last child back, since that one is on top. The point is in this view's
	// coordinates: (15, 12) becomes (5, 2) in an unscrolled child at (10, 10). The view itself is
	// the answer if no child contains the point.
	for (auto child = fChildren.rbegin(); child != fChildren.rend(); child++) {
		BView* view = *child;
		if (view->fShowLevel <= 0 && view->fFrame.Contains(point))
			return view->_ViewAt(view->ConvertFromParent(point));
	}
	return this;
}


// #pragma mark - hooks


void
BView::MessageReceived(BMessage* message)
{
	// The wheel scrolls the innermost view under the pointer that has
	// scroll bars.
	if (message->what == B_MOUSE_WHEEL_CHANGED
		&& (fState->horizontalBar != nullptr || fState->verticalBar != nullptr)) {
		if (fState->verticalBar != nullptr)
			fState->verticalBar->MessageReceived(message);
		if (fState->horizontalBar != nullptr)
			fState->horizontalBar->MessageReceived(message);
		// The wheel message ends here. A view without bars hands it to BHandler below, and so
		// along the chain set up in _Attach to its parent.
		return;
	}
	if (message->HasSpecifiers()) {
		int32 index;
		BMessage specifier;
		int32 form;
		const char* property;
		if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK
			&& property != nullptr && form == B_DIRECT_SPECIFIER) {
			BMessage reply(B_REPLY);
			// Cleared when a property or its "data" does not fit; no reply is sent then and the
			// message goes on to BHandler.
			bool handled = true;
			if (strcmp(property, "Frame") == 0 && message->what == B_GET_PROPERTY)
				reply.AddRect("result", Frame());
			else if (strcmp(property, "Frame") == 0 && message->what == B_SET_PROPERTY) {
				BRect frame;
				handled = message->FindRect("data", &frame) == B_OK;
				if (handled) {
					MoveTo(frame.LeftTop());
					ResizeTo(frame.Width(), frame.Height());
				}
			} else if (strcmp(property, "Hidden") == 0 && message->what == B_GET_PROPERTY)
				reply.AddBool("result", IsHidden());
			else if (strcmp(property, "Hidden") == 0 && message->what == B_SET_PROPERTY) {
				bool hide;
				handled = message->FindBool("data", &hide) == B_OK;
				// Compares with the view's own level, not IsHidden, so a hidden parent does not
				// count. Asking for the state already in force makes no call and leaves the count
				// alone.
				if (handled && hide != (fShowLevel > 0)) {
					if (hide)
						Hide();
					else
						Show();
				}
			} else if (strcmp(property, "View") == 0 && message->what == B_COUNT_PROPERTIES)
				reply.AddInt32("result", CountChildren());
			else
				handled = false;
			if (handled) {
				reply.AddInt32("error", B_OK);
				message->SendReply(&reply);
				return;
			}
		}
	}
	BHandler::MessageReceived(message);
}


BHandler*
BView::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != nullptr && strcmp(property, "View") == 0 && what != B_DIRECT_SPECIFIER) {
		BView* child = nullptr;
		int32 childIndex = -1;
		const char* name = nullptr;
		// A reverse index counts from the end: with 5 children, 0 picks index 4. ChildAt turns an
		// index out of range into null, and a name is searched through all levels by FindView.
		if (what == B_INDEX_SPECIFIER && specifier->FindInt32("index", &childIndex) == B_OK)
			child = ChildAt(childIndex);
		else if (what == B_REVERSE_INDEX_SPECIFIER
			&& specifier->FindInt32("index", &childIndex) == B_OK)
			child = ChildAt(CountChildren() - 1 - childIndex);
		else if (what == B_NAME_SPECIFIER && specifier->FindString("name", &name) == B_OK)
			child = FindView(name);
		if (child != nullptr) {
			// The specifier is used up, so the next one on the message is resolved by the child.
			message->PopSpecifier();
			return child;
		}
		// The sender gets its error here, and null ends the search for a handler.
		BPrivate::ReplyNotUnderstood(message, B_BAD_INDEX, "No such view");
		return nullptr;
	}
	BPropertyInfo info(kViewProperties);
	if (info.FindMatch(message, index, specifier, what, property) >= 0)
		return this;
	return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}


status_t
BView::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	status_t status = BHandler::GetSupportedSuites(data);
	if (status != B_OK)
		return status;
	return BPrivate::AddSuite(data, "suite/vnd.Be-view", kViewProperties);
}


void
BView::Draw(BRect)
{
}


void
BView::MouseDown(BPoint)
{
}


void
BView::MouseUp(BPoint)
{
}


void
BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}


void
BView::WindowActivated(bool)
{
}


void
BView::KeyDown(const char*, int32)
{
}


void
BView::KeyUp(const char*, int32)
{
}


void
BView::Pulse()
{
}


void
BView::FrameMoved(BPoint)
{
}


void
BView::FrameResized(float, float)
{
}


void
BView::MakeFocus(bool focusState)
{
	if (fWindow == nullptr)
		return;
	// Giving up the focus counts only for the view that holds it, so MakeFocus(false) elsewhere
	// does not take it from another view.
	if (focusState)
		fWindow->_SetFocus(this, true);
	else if (fWindow->CurrentFocus() == this)
		fWindow->_SetFocus(nullptr, true);
}


bool
BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}


void
BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	// Without a server no buttons are reported. Either result pointer may be null.
	BPoint where;
	uint32 held = 0;
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->GetMouse(&where, &held);
	if (location != nullptr)
		*location = ConvertFromScreen(where);
	if (buttons != nullptr)
		*buttons = held;
}


status_t
BView::SetMouseEventMask(uint32 mask, uint32)
{
	// Needs an attached view. A later call replaces the mask and does not add to it.
	if (fWindow == nullptr)
		return B_ERROR;
	fState->eventMask = mask;
	fWindow->_SetMouseTracker(this);
	return B_OK;
}


void
BView::_Pulse()
{
	// A hidden view gets no Pulse, but its children are still visited and judged by their own
	// level.
	if ((fFlags & B_PULSE_NEEDED) != 0 && fShowLevel <= 0)
		Pulse();
	// A copy is walked, since a Pulse hook that adds or removes children would upset a loop over
	// fChildren itself.
	for (BView* child : std::vector<BView*>(fChildren))
		child->_Pulse();
}


// #pragma mark - drawing state


void
BView::SetViewColor(rgb_color color)
{
	// The view colour is the background painted by _Draw, so a change needs a repaint, and setting
	// the same colour again must not cause one. The high and low colours affect later drawing
	// calls only and invalidate nothing.
	if (color == fState->viewColor)
		return;
	fState->viewColor = color;
	if (fWindow != nullptr)
		Invalidate();
}


void
BView::SetViewColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	SetViewColor(make_color(r, g, b, a));
}


rgb_color
BView::ViewColor() const
{
	return fState->viewColor;
}


void
BView::SetHighColor(rgb_color color)
{
	fState->drawing.high = color;
}


void
BView::SetHighColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	fState->drawing.high = make_color(r, g, b, a);
}


rgb_color
BView::HighColor() const
{
	return fState->drawing.high;
}


void
BView::SetLowColor(rgb_color color)
{
	fState->drawing.low = color;
}


void
BView::SetLowColor(uint8 r, uint8 g, uint8 b, uint8 a)
{
	fState->drawing.low = make_color(r, g, b, a);
}


rgb_color
BView::LowColor() const
{
	return fState->drawing.low;
}


void
BView::SetDrawingMode(drawing_mode mode)
{
	fState->drawing.mode = mode;
}


drawing_mode
BView::DrawingMode() const
{
	return fState->drawing.mode;
}


void
BView::SetPenSize(float size)
{
	fState->drawing.penSize = size;
}


float
BView::PenSize() const
{
	return fState->drawing.penSize;
}


void
BView::PushState()
{
	fState->stack.push_back(fState->drawing);
}


void
BView::PopState()
{
	// A PopState without a matching PushState leaves the state as it is.
	if (fState->stack.empty())
		return;
	fState->drawing = fState->stack.back();
	fState->stack.pop_back();
}


void
BView::MovePenTo(BPoint point)
{
	fState->drawing.pen = point;
}


void
BView::MovePenTo(float x, float y)
{
	fState->drawing.pen = BPoint(x, y);
}


void
BView::MovePenBy(float x, float y)
{
	fState->drawing.pen += BPoint(x, y);
}


BPoint
BView::PenLocation() const
{
	return fState->drawing.pen;
}


void
BView::SetFont(const BFont* font, uint32)
{
	if (font != nullptr)
		fState->drawing.font = *font;
}


void
BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fState->drawing.font;
}


void
BView::SetFontSize(float size)
{
	fState->drawing.font.SetSize(size);
}


float
BView::StringWidth(const char* string) const
{
	return fState->drawing.font.StringWidth(string);
}


float
BView::StringWidth(const char* string, int32 length) const
{
	return fState->drawing.font.StringWidth(string, length);
}


void
BView::GetFontHeight(font_height* height) const
{
	fState->drawing.font.GetHeight(height);
}


// #pragma mark - drawing


// Runs draw with the painter clipped to what this view may touch now.
template <typename Drawing>
static void
DrawInView(BView* view, const BRegion& clip, int32 token, Drawing draw)
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	if (!server || clip.CountRects() == 0)
		return;
	// The lambda refers to locals of this function and its callers, so it may be run only while
	// this call lasts.
	server->Draw(token, clip, [&](Painter& painter) { draw(painter); });
	(void)view;
}


void
BView::_Fill(const BRegion& shape, ::pattern thePattern)
{
	if (fWindow == nullptr)
		return;
	BRegion clip;
	_VisibleRect(&clip);
	if (fState->updateRegion != nullptr)
		clip.IntersectWith(fState->updateRegion);
	// The shape is taken in screen coordinates, as it is not shifted here. Filling the frame of
	// the clip is enough, because the painter paints only inside the clip itself.
	clip.IntersectWith(&shape);
	rgb_color color = PatternColor(fState->drawing, thePattern);
	DrawInView(this, clip, fWindow->_Token(),
		[&](Painter& painter) { painter.FillRect(clip.Frame(), color); });
}


// Common body of the drawing calls. It returns from the calling method when there is no window,
// expects a variable named thePattern, and declares clip, origin and color, so it fits once into a
// scope. The painter works in screen coordinates: painterCall has to add origin to its points. A
// comma in painterCall must stand inside parentheses, or the preprocessor splits the argument
// there.
#define VIEW_DRAWING(painterCall)                                                                  \
	if (fWindow == nullptr)                                                                        \
		return;                                                                                    \
	BRegion clip;                                                                                  \
	_VisibleRect(&clip);                                                                           \
	if (fState->updateRegion != nullptr)                                                           \
		clip.IntersectWith(fState->updateRegion);                                                  \
	BPoint origin = _ScreenOrigin();                                                               \
	(void)origin;                                                                                  \
	rgb_color color = PatternColor(fState->drawing, thePattern);                                   \
	DrawInView(this, clip, fWindow->_Token(), [&](Painter& painter) {                              \
		painter.SetHighColor(color);                                                               \
		painterCall;                                                                               \
	})


void
BView::DrawBitmap(const BBitmap* bitmap, BRect sourceRect, BRect destinationRect)
{
	if (fWindow == nullptr || bitmap == nullptr || !bitmap->IsValid())
		return;
	BRegion clip;
	_VisibleRect(&clip);
	if (fState->updateRegion != nullptr)
		clip.IntersectWith(fState->updateRegion);
	BRect bounds = bitmap->Bounds();
	PixelBuffer pixels;
	pixels.bits = bitmap->Bits();
	pixels.bytesPerRow = bitmap->BytesPerRow();
	// Rectangles include their last pixel: bounds from 0 to 31 have a Width() of 31 and hold 32
	// pixels.
	pixels.width = (int32)bounds.Width() + 1;
	pixels.height = (int32)bounds.Height() + 1;
	pixels.space = bitmap->ColorSpace();
	// Only the destination is moved to the screen; the source rectangle stays in the bitmap's
	// coordinates.
	BRect destination = destinationRect.OffsetByCopy(_ScreenOrigin());
	DrawInView(this, clip, fWindow->_Token(),
		[&](Painter& painter) { painter.DrawPixels(pixels, sourceRect, destination); });
}


void
BView::DrawBitmap(const BBitmap* bitmap, BRect destinationRect)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(), destinationRect);
}


void
BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap != nullptr)
		DrawBitmap(bitmap, bitmap->Bounds(), bitmap->Bounds().OffsetToCopy(where));
}


void
BView::DrawBitmap(const BBitmap* bitmap)
{
	// The pen stays where it is. A null bitmap is caught by the overload called here.
	DrawBitmap(bitmap, PenLocation());
}


void
BView::DrawBitmapAsync(const BBitmap* bitmap, BRect sourceRect, BRect destinationRect)
{
	// Takes the same path as DrawBitmap, as do the other asynchronous forms below.
	DrawBitmap(bitmap, sourceRect, destinationRect);
}


void
BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destinationRect)
{
	DrawBitmap(bitmap, destinationRect);
}


void
BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
	DrawBitmap(bitmap, where);
}


void
BView::DrawBitmapAsync(const BBitmap* bitmap)
{
	DrawBitmap(bitmap);
}


void
BView::StrokeLine(BPoint toPoint, ::pattern thePattern)
{
	StrokeLine(fState->drawing.pen, toPoint, thePattern);
}


void
BView::StrokeLine(BPoint start, BPoint end, ::pattern thePattern)
{
	// Set ahead of the macro, which may return early, so the pen moves even without a window.
	// Repeated calls with just an end point therefore draw connected lines.
	fState->drawing.pen = end;
	VIEW_DRAWING(painter.StrokeLine(start + origin, end + origin));
}


void
BView::StrokeRect(BRect rect, ::pattern thePattern)
{
	VIEW_DRAWING(painter.StrokeRect(rect.OffsetByCopy(origin)));
}


void
BView::FillRect(BRect rect, ::pattern thePattern)
{
	VIEW_DRAWING(painter.FillRect(rect.OffsetByCopy(origin)));
}


void
BView::FillRegion(BRegion* region, ::pattern thePattern)
{
	if (region == nullptr)
		return;
	// The callback shifts this copy, so the caller's region stays as it was. The shift happens in
	// place, which relies on the callback running once.
	BRegion shape = *region;
	VIEW_DRAWING({
		shape.OffsetBy(origin);
		painter.FillRegion(shape);
	});
}


void
BView::StrokeRoundRect(BRect rect, float xRadius, float yRadius, ::pattern thePattern)
{
	VIEW_DRAWING(painter.StrokeRoundRect(rect.OffsetByCopy(origin), xRadius, yRadius));
}


void
BView::FillRoundRect(BRect rect, float xRadius, float yRadius, ::pattern thePattern)
{
	VIEW_DRAWING(painter.FillRoundRect(rect.OffsetByCopy(origin), xRadius, yRadius));
}


void
BView::StrokeTriangle(BPoint first, BPoint second, BPoint third, ::pattern thePattern)
{
	VIEW_DRAWING({
		painter.StrokeLine(first + origin, second + origin);
		painter.StrokeLine(second + origin, third + origin);
		painter.StrokeLine(third + origin, first + origin);
	});
}


void
BView::FillTriangle(BPoint first, BPoint second, BPoint third, ::pattern thePattern)
{
	VIEW_DRAWING(painter.FillTriangle(first + origin, second + origin, third + origin));
}


static void
EllipsePoints(BRect rect, BPoint origin, BPoint* points, int32 count)
{
	BPoint center((rect.left + rect.right) / 2 + origin.x, (rect.top + rect.bottom) / 2 + origin.y);
	float xRadius = rect.Width() / 2;
	float yRadius = rect.Height() / 2;
	for (int32 i = 0; i < count; i++) {
		// Points are spread evenly, starting at the right. For (0, 0, 100, 50) and 48 points,
		// point 0 is (100, 25) and point 12 is (50, 50), the bottom, as y grows downwards. The
		// first point is not repeated at the end.
		float angle = 2 * (float)M_PI * i / count;
		points[i] = BPoint(center.x + xRadius * cosf(angle), center.y + yRadius * sinf(angle));
	}
}


void
BView::StrokeEllipse(BRect rect, ::pattern thePattern)
{
	const int32 kCount = 48;
	BPoint points[kCount];
	EllipsePoints(rect, B_ORIGIN, points, kCount);
	// The remainder closes the outline: after point 47 comes point 0 again.
	VIEW_DRAWING({
		for (int32 i = 0; i < kCount; i++)
			painter.StrokeLine(points[i] + origin, points[(i + 1) % kCount] + origin);
	});
}


void
BView::FillEllipse(BRect rect, ::pattern thePattern)
{
	const int32 kCount = 48;
	BPoint points[kCount];
	EllipsePoints(rect, B_ORIGIN, points, kCount);
	// The points are made without an origin because the macro supplies it; they are shifted in
	// place, so here too the callback must run once.
	VIEW_DRAWING({
		for (BPoint& point : points)
			point += origin;
		painter.FillPolygon(points, kCount);
	});
}


void
BView::FillEllipse(BPoint center, float xRadius, float yRadius, ::pattern thePattern)
{
	// A centre of (50, 25) with radii 50 and 25 gives the rectangle (0, 0, 100, 50).
	FillEllipse(
		BRect(center.x - xRadius, center.y - yRadius, center.x + xRadius, center.y + yRadius),
		thePattern);
}


void
BView::DrawString(const char* string)
{
	// A null string gets length 0 here and is turned away by the last overload.
	DrawString(string, string != nullptr ? (int32)strlen(string) : 0, fState->drawing.pen);
}


void
BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, fState->drawing.pen);
}


void
BView::DrawString(const char* string, BPoint location)
{
	DrawString(string, string != nullptr ? (int32)strlen(string) : 0, location);
}


void
BView::DrawString(const char* string, int32 length, BPoint location)
{
	if (string == nullptr)
		return;
	// Ends at the terminator if that comes first: "abc" with length 10 gives 3. A negative length
	// becomes a huge one in the conversion and takes the whole string.
	length = (int32)strnlen(string, length);
	const BFont& font = fState->drawing.font;
	// The pen goes to the end of the text, so the next DrawString without a location continues
	// there. This happens with or without a window.
	fState->drawing.pen = BPoint(location.x + font.StringWidth(string, length), location.y);
	::pattern thePattern = B_SOLID_HIGH;
	VIEW_DRAWING(painter.DrawString(string, length, location + origin, font));
}


void
BView::Invalidate()
{
	Invalidate(Bounds());
}


void
BView::Invalidate(BRect invalRect)
{
	if (fWindow == nullptr)
		return;
	// The rectangle is in the view's own coordinates and is not cut to the bounds. Nothing is
	// painted here; the server is merely told which area is out of date.
	BRegion region(invalRect.OffsetByCopy(_ScreenOrigin()));
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->Invalidate(fWindow->_Token(), region);
}


void
BView::Invalidate(const BRegion* invalRegion)
{
	if (fWindow == nullptr || invalRegion == nullptr)
		return;
	// Copied because the shift to the screen would change the caller's region.
	BRegion region = *invalRegion;
	region.OffsetBy(_ScreenOrigin());
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->Invalidate(fWindow->_Token(), region);
}


// Fills and draws the part of the update that falls on this view, then its
// children above it.
void
BView::_Draw(BRegion* updateRegion)
{
	// Leaves out the children as well, whatever their own level.
	if (fShowLevel > 0)
		return;
	BRegion part;
	_VisibleRect(&part);
	part.IntersectWith(updateRegion);
	// An update may fall on the children alone; this view then paints nothing, but the loop below
	// still runs.
	if (part.CountRects() > 0) {
		// The background goes down before Draw adds to it. With the transparent colour, what was
		// painted there before remains.
		if (fState->viewColor != B_TRANSPARENT_COLOR) {
			rgb_color color = fState->viewColor;
			DrawInView(this, part, fWindow->_Token(),
				[&](Painter& painter) { painter.FillRect(part.Frame(), color); });
		}
		if ((fFlags & B_WILL_DRAW) != 0) {
			// Keeps the drawing calls made by Draw inside the update. It points to a local
			// variable, so it must be cleared before this method returns.
			fState->updateRegion = &part;
			// Draw gets the bounding box in the view's own coordinates, which can be larger than
			// the area really repainted.
			BRect update = part.Frame().OffsetByCopy(-_ScreenOrigin());
			Draw(update);
			fState->updateRegion = nullptr;
		}
	}
	// Draw may change the children, hence the copy. A child that was removed has no window any
	// more and is passed over.
	for (BView* child : std::vector<BView*>(fChildren)) {
		if (child->fWindow == fWindow)
			child->_Draw(updateRegion);
	}
}
