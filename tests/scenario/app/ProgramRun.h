#ifndef PROGRAM_RUN_H
#define PROGRAM_RUN_H

#include <mutex>
#include <string>
#include <vector>

#include <Looper.h>
#include <MediaAddOn.h>
#include <MediaDefs.h>
#include <Messenger.h>
#include <OS.h>
#include <Point.h>

class BApplication;
class BView;
class BWindow;

// The whole program, main() and all, on a thread of its own in this
// process, against the headless screen and the real media server. Tests
// act as a user does, with presses and keys at points of the screen, and
// look at what the program shows and what the media server holds.
class ProgramRun {
public:
	ProgramRun();
	~ProgramRun();

	// Starts main(); returns once the application object exists.
	void Start();
	// Starts main() and takes the default video input in the selection
	// window, as a user does with Enter: the video window once it is shown
	// and the screen shows it, nullptr when it does not come.
	BWindow* StartWithDefaultInput();
	// Waits for main() to return and gives its result.
	int32 Wait();
	bool HasEnded();

	// The program's application object; only while it runs.
	BApplication* Application() const { return fApplication; }

	// The shown window of that title (the empty title for an alert), once
	// it is shown and the screen shows it. Windows are looked at through
	// the application's list: a test waits for a window it makes go (with
	// WaitForWindowToGo) before it looks for others.
	BWindow* WaitForWindow(const char* title);
	BWindow* FindWindow(const char* title);
	std::vector<BWindow*> ShownWindows(const char* title);
	// The window's thread, read while the window is known to be there.
	static thread_id ThreadOf(BWindow* window);
	// Returns once the window's thread has ended: the window is deleted
	// and out of the application's list.
	static void WaitForWindowToGo(thread_id windowThread);
	// The middle of the named view of the window, in screen coordinates.
	static BPoint ViewCentre(BWindow* window, const char* viewName);
	// The middle of the window's close box; a point on its tab's title.
	static BPoint CloseBox(BWindow* window);
	static BPoint TabTitle(BWindow* window);

private:
	static status_t _Entry(void* data);

	thread_id fThread;
	BApplication* fApplication;
	BMessenger fMessenger;
	int32 fExitCode;
};


// The media server's notices, in the order they come.
class MediaEvents : public BLooper {
public:
	struct Event {
		int32 what;
		media_node_id node;
	};

	MediaEvents();
	// Watches every node.
	void Watch();
	void MessageReceived(BMessage* message) override;
	std::vector<Event> Events();
	// Of that kind, for that node unless it is -1.
	int32 Count(int32 what, media_node_id node = -1);

private:
	std::mutex fLock;
	std::vector<Event> fEvents;
};


namespace ScenarioMedia {

// The running node of that name, or media_node::null.
media_node LiveNode(const char* name);
// The installed producer of that name.
bool FindDormant(const char* name, dormant_node_info* info);
// The format of the node's connected output; false when none is connected.
bool ConnectedFormat(const media_node& producer, media_format* format);
int32 References(const media_node& node);
// Threads and areas of the process, to see that none is left behind.
int32 CountThreads();
int32 CountAreas();

}

#endif
