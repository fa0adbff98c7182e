/*
 * Shows a media node's control view in a window and swaps it when the parameter web changes. The
 * constructor adopts the view and takes its own node reference, which the destructor returns.
 * MessageReceived turns B_MEDIA_WEB_CHANGED into a _Rebuild of the held node's controls, and
 * QuitRequested notifies the target first.
 */
#include "VMediaCtrlWindow.h"

#include <Looper.h>
#include <MediaRoster.h>
#include <MediaTheme.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <TabView.h>

namespace {

const uint32 kControlsClosed = 'cqui';

}


VMediaCtrlWindow::VMediaCtrlWindow(
	const BRect& frame, BLooper* target, BView* view, media_node node)
	: BWindow(
		frame, "Video Controls", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE),
	  fTarget(target),
	  fControlView(view),
	  fNode(node)
{
	// The destructor gives this reference back, not the caller's.
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr || roster->AcquireNodeReference(node, &fNode) != B_OK)
		fNode = media_node::null;
	if (fControlView != nullptr)
		AddChild(fControlView);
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

	// The pointer is cleared along with the old view, so the early returns below leave an empty
	// window and no dangling pointer.
	if (fControlView != nullptr) {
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

	fControlView = BMediaTheme::ViewFor(web, nullptr, nullptr);
	if (fControlView == nullptr)
		return;
	AddChild(fControlView);

	BTabView* tabs = dynamic_cast<BTabView*>(fControlView);
	// A new tab view starts on tab 0, so a remembered 2 is selected again while 0 and -1 (no tab
	// view) need nothing.
	if (selection >= 1 && tabs != nullptr)
		tabs->Select(selection);
}
