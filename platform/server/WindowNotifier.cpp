/*
 * Turns the difference between two states of a window into messages and sends them. PostChanges()
 * builds the list with ChangeNotices() and passes a copy of each entry to PostToWindow(), which
 * hands it to PostLocked() to be sent, deleted and counted.
 */
#include "WindowNotifier.h"

#include <AppDefs.h>

#include "WindowStack.h"


WindowNotifier::WindowNotifier(ServerEventLoop& loop)
	: fLoop(loop)
{
}


void
WindowNotifier::PostLocked(const BMessenger& messenger, BMessage* message)
{
	messenger.SendMessage(message);
	delete message;
	// Counted for every message, so PostToWindow() and PostChanges() need no counting of their
	// own.
	fLoop.CountWork();
}


void
WindowNotifier::PostToWindow(const ServerWindow& window, BMessage* message)
{
	PostLocked(window.messenger, message);
}


std::vector<BMessage>
WindowNotifier::ChangeNotices(
	const ServerWindow* old, const ServerWindow& window, int32 oldWorkspace, int32 newWorkspace)
{
	// The tests are independent: a window moved and resized in one step gets both messages, the
	// move first. A new window has no old state, so it can only get the workspace message.
	std::vector<BMessage> notices;
	if (old != nullptr && old->frame.LeftTop() != window.frame.LeftTop()) {
		BMessage& moved = notices.emplace_back(B_WINDOW_MOVED);
		moved.AddPoint("where", window.frame.LeftTop());
	}
	if (old != nullptr
		&& (old->frame.Width() != window.frame.Width()
			|| old->frame.Height() != window.frame.Height())) {
		BMessage& resized = notices.emplace_back(B_WINDOW_RESIZED);
		resized.AddFloat("width", window.frame.Width());
		resized.AddFloat("height", window.frame.Height());
	}
	if (old != nullptr && old->active != window.active) {
		BMessage& activated = notices.emplace_back(B_WINDOW_ACTIVATED);
		activated.AddBool("active", window.active);
	}
	if (old != nullptr && old->workspaces != window.workspaces) {
		BMessage& changed = notices.emplace_back(B_WORKSPACES_CHANGED);
		changed.AddInt32("old", (int32)old->workspaces);
		changed.AddInt32("new", (int32)window.workspaces);
	}
	if (oldWorkspace != newWorkspace
		&& (WindowStack::IsOnWorkspace(window, oldWorkspace)
			|| WindowStack::IsOnWorkspace(window, newWorkspace))) {
		BMessage& activated = notices.emplace_back(B_WORKSPACE_ACTIVATED);
		activated.AddInt32("workspace", newWorkspace);
		activated.AddBool("active", WindowStack::IsOnWorkspace(window, newWorkspace));
	}
	return notices;
}


void
WindowNotifier::PostChanges(
	const ServerWindow* old, const ServerWindow& window, int32 oldWorkspace, int32 newWorkspace)
{
	// PostLocked() deletes what it is given, so each notice is copied to the heap.
	for (const BMessage& notice : ChangeNotices(old, window, oldWorkspace, newWorkspace))
		PostToWindow(window, new BMessage(notice));
}
