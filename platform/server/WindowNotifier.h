#ifndef WINDOW_NOTIFIER_H
#define WINDOW_NOTIFIER_H

#include <vector>

#include <Message.h>
#include <Messenger.h>

#include "ServerEventLoop.h"
#include "ServerWindow.h"

// The messages the server sends its windows: what a change of the layout
// means for each (moved, resized, activated, its workspaces changed, the
// workspace switched), and the sending itself, which the event loop counts
// so that WaitForIdle waits for the windows to answer.
class WindowNotifier {
public:
	explicit WindowNotifier(ServerEventLoop& loop);

	// Sends message and deletes it.
	void PostLocked(const BMessenger& messenger, BMessage* message);
	void PostToWindow(const ServerWindow& window, BMessage* message);

	// What window is told of the step from old (null for a new window) and
	// oldWorkspace to itself and newWorkspace, in the order it is told.
	static std::vector<BMessage> ChangeNotices(const ServerWindow* old, const ServerWindow& window,
		int32 oldWorkspace, int32 newWorkspace);
	void PostChanges(const ServerWindow* old, const ServerWindow& window, int32 oldWorkspace,
		int32 newWorkspace);

private:
	ServerEventLoop& fLoop;
};

#endif
