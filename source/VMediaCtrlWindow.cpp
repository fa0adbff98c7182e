#include "VMediaCtrlWindow.h"

#include <algorithm>

#include <Looper.h>
#include <MediaRoster.h>
#include <MediaTheme.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <TabView.h>

#include "VViewport.h"

namespace {

const uint32 kControlsClosed = 'cqui';
// What a scroll bar takes of the window's content.
const float kBarWidth = B_V_SCROLL_BAR_WIDTH + 1;
const float kBarHeight = B_H_SCROLL_BAR_HEIGHT + 1;


// Which scroll bars content needs to be reached in area.
void
BarsFor(BRect content, BRect area, bool* horizontal, bool* vertical)
{
	*vertical = content.Height() > area.Height();
	*horizontal = content.Width() > area.Width() - (*vertical ? kBarWidth : 0);
	*vertical = *vertical || content.Height() > area.Height() - (*horizontal ? kBarHeight : 0);
}


// The size of a window's content for controls of content's size: theirs
// with the scroll bars they need in usable, cut to usable.
BPoint
SizeFor(BRect content, BRect usable)
{
	bool horizontal;
	bool vertical;
	BarsFor(content, usable, &horizontal, &vertical);
	return BPoint(std::min(content.Width() + (vertical ? kBarWidth : 0), usable.Width()),
		std::min(content.Height() + (horizontal ? kBarHeight : 0), usable.Height()));
}

}


VMediaCtrlWindow::VMediaCtrlWindow(
	const BRect& frame, BLooper* target, BView* view, media_node node)
	: BWindow(
		frame, "Video Controls", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
	  fTarget(target),
	  fControlView(view),
	  fNode(node),
	  fScrollView(nullptr),
	  fViewport(nullptr)
{
	// The destructor gives this reference back, not the caller's.
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr || roster->AcquireNodeReference(node, &fNode) != B_OK)
		fNode = media_node::null;
	if (fControlView != nullptr)
		AddChild(fControlView);
	_FitOnScreen();
}


VMediaCtrlWindow::~VMediaCtrlWindow()
{
	if (BMediaRoster* roster = BMediaRoster::CurrentRoster())
		roster->ReleaseNode(fNode);
}


void
VMediaCtrlWindow::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case B_MEDIA_WEB_CHANGED:
			_Rebuild();
			break;

		default:
			BWindow::MessageReceived(message);
			break;
	}
}


bool
VMediaCtrlWindow::QuitRequested()
{
	fTarget->PostMessage(kControlsClosed);
	return true;
}


void
VMediaCtrlWindow::_Rebuild()
{
	int32 selection = -1;
	if (BTabView* tabs = dynamic_cast<BTabView*>(fControlView))
		selection = tabs->Selection();

	if (fControlView != nullptr) {
		if (fViewport != nullptr)
			fViewport->SetContent(nullptr);
		else
			RemoveChild(fControlView);
		delete fControlView;
		fControlView = nullptr;
	}

	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (roster == nullptr)
		return;
	BParameterWeb* web = nullptr;
	if (roster->GetParameterWebFor(fNode, &web) < 0 || web == nullptr)
		return;

	BView* view = BMediaTheme::ViewFor(web, nullptr, nullptr);
	if (view == nullptr)
		return;
	_GrowFor(view);
	_PlaceControls(view);

	BTabView* tabs = dynamic_cast<BTabView*>(fControlView);
	if (selection >= 1 && tabs != nullptr)
		tabs->Select(selection);
}


void
VMediaCtrlWindow::_PlaceControls(BView* view)
{
	fControlView = view;
	bool horizontal;
	bool vertical;
	BarsFor(view->Bounds(), Bounds(), &horizontal, &vertical);
	if (fViewport == nullptr && !horizontal && !vertical) {
		// Controls smaller than a window that grew for larger ones fill it,
		// as they do when the user makes the window larger.
		BRect bounds = Bounds();
		view->ResizeTo(std::max(view->Bounds().Width(), bounds.Width()),
			std::max(view->Bounds().Height(), bounds.Height()));
		AddChild(view);
		return;
	}
	// Bars once there stay, so that the window does not change its look
	// with every rebuild.
	if (fScrollView != nullptr) {
		horizontal = horizontal || fScrollView->ScrollBar(B_HORIZONTAL) != nullptr;
		vertical = vertical || fScrollView->ScrollBar(B_VERTICAL) != nullptr;
	}
	if (fScrollView == nullptr || (horizontal && fScrollView->ScrollBar(B_HORIZONTAL) == nullptr)
		|| (vertical && fScrollView->ScrollBar(B_VERTICAL) == nullptr))
		_ScrollControls(horizontal, vertical);
	fViewport->SetContent(view);
}


void
VMediaCtrlWindow::_ScrollControls(bool horizontal, bool vertical)
{
	if (fScrollView != nullptr) {
		RemoveChild(fScrollView);
		delete fScrollView;
	}
	BRect area = Bounds();
	area.right -= vertical ? kBarWidth : 0;
	area.bottom -= horizontal ? kBarHeight : 0;
	fViewport = new VViewport(area);
	fScrollView = new BScrollView(
		"scroller", fViewport, B_FOLLOW_ALL, 0, horizontal, vertical, B_NO_BORDER);
	AddChild(fScrollView);
}


// The controls as the theme made them, in a window that fits on the
// screen: as large as they are where there is room, else as large as the
// screen allows, scrolled, and moved in as far as it takes.
void
VMediaCtrlWindow::_FitOnScreen()
{
	BRect usable = _UsableFrame();
	if (fControlView == nullptr || !usable.IsValid() || usable.Contains(Frame()))
		return;
	// Out of the window while it shrinks, which would shrink them too.
	RemoveChild(fControlView);
	_SetSize(SizeFor(fControlView->Bounds(), usable), usable);
	_PlaceControls(fControlView);
}


// Controls that a rebuild made larger than the window: it grows towards
// their size, as far as the screen has room, and never shrinks.
void
VMediaCtrlWindow::_GrowFor(BView* view)
{
	BRect bounds = Bounds();
	BRect content = view->Bounds();
	BRect usable = _UsableFrame();
	if ((content.Width() <= bounds.Width() && content.Height() <= bounds.Height())
		|| !usable.IsValid())
		return;
	BPoint size = SizeFor(content, usable);
	_SetSize(BPoint(std::max(size.x, bounds.Width()), std::max(size.y, bounds.Height())), usable);
}


// Resized, and moved no further than it takes to stay in usable.
void
VMediaCtrlWindow::_SetSize(BPoint size, BRect usable)
{
	BRect frame = Frame();
	MoveTo(std::clamp(frame.left, usable.left, std::max(usable.left, usable.right - size.x)),
		std::clamp(frame.top, usable.top, std::max(usable.top, usable.bottom - size.y)));
	ResizeTo(size.x, size.y);
}


BRect
VMediaCtrlWindow::_UsableFrame()
{
	BRect screen = BScreen(this).Frame();
	BRect frame = Frame();
	BRect outer = DecoratorFrame();
	if (!screen.IsValid() || !outer.IsValid())
		return BRect();
	return BRect(screen.left + (frame.left - outer.left), screen.top + (frame.top - outer.top),
		screen.right - (outer.right - frame.right), screen.bottom - (outer.bottom - frame.bottom));
}
