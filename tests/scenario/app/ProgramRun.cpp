#include "ProgramRun.h"

#include <string.h>

#include <Application.h>
#include <MediaRoster.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include "Decorator.h"
#include "MediaServer.h"
#include "ServerTesting.h"
#include "WaitUntil.h"

int Vix2Main();


ProgramRun::ProgramRun()
	: fThread(-1),
	  fApplication(nullptr),
	  fExitCode(-1)
{
}


ProgramRun::~ProgramRun()
{
	if (fThread < 0)
		return;
	// A messenger copes with an application that ends meanwhile.
	if (!HasEnded())
		fMessenger.SendMessage(B_QUIT_REQUESTED);
	// Joined even when main() has already returned: _Entry() writes into this object, which must
	// outlive the thread.
	Wait();
}


status_t
ProgramRun::_Entry(void* data)
{
	ProgramRun* run = static_cast<ProgramRun*>(data);
	// Stored before the thread ends, so Wait() can read it after the join without a lock.
	run->fExitCode = Vix2Main();
	return B_OK;
}


void
ProgramRun::Start()
{
	fThread = spawn_thread(&_Entry, "vix2 main", B_NORMAL_PRIORITY, this);
	// A spawned thread stays suspended until it is resumed, so fThread is set before main()
	// begins.
	resume_thread(fThread);
	// The looper table is locked: once the application's loop is found
	// there, its construction is seen whole.
	WaitUntil([this] { return BLooper::LooperForThread(fThread) != nullptr || HasEnded(); });
	// Null when main() ended before a loop was found; the window searches then return null.
	fApplication = dynamic_cast<BApplication*>(BLooper::LooperForThread(fThread));
	if (fApplication != nullptr)
		fMessenger = BMessenger(fApplication);
}


int32
ProgramRun::Wait()
{
	if (fThread >= 0) {
		status_t result;
		wait_for_thread(fThread, &result);
		// Marks the thread as joined: a second Wait() returns the kept exit code at once, and the
		// destructor has nothing to do.
		fThread = -1;
		fApplication = nullptr;
	}
	return fExitCode;
}


bool
ProgramRun::HasEnded()
{
	thread_info info;
	// A run that was never started, or was already joined, also counts as ended.
	return fThread < 0 || get_thread_info(fThread, &info) != B_OK;
}


std::vector<BWindow*>
ProgramRun::ShownWindows(const char* title)
{
	std::vector<BWindow*> windows;
	if (fApplication == nullptr)
		return windows;
	for (int32 i = 0; i < fApplication->CountWindows(); i++) {
		BWindow* window = fApplication->WindowAt(i);
		if (window == nullptr)
			continue;
		// Through a messenger made from it as a looper, which looks it up
		// among the live loopers instead of reading a window that may just
		// have gone.
		BMessenger messenger(nullptr, window);
		if (messenger.LockTargetWithTimeout(100000) != B_OK)
			continue;
		bool found = strcmp(window->Title(), title) == 0 && !window->IsHidden();
		window->Unlock();
		if (found)
			windows.push_back(window);
	}
	return windows;
}


BWindow*
ProgramRun::FindWindow(const char* title)
{
	std::vector<BWindow*> windows = ShownWindows(title);
	return windows.empty() ? nullptr : windows.front();
}


BWindow*
ProgramRun::WaitForWindow(const char* title)
{
	BWindow* window = nullptr;
	WaitUntil([&] { return (window = FindWindow(title)) != nullptr || HasEnded(); });
	if (window != nullptr && ServerTesting::WaitForIdle() != B_OK)
		return nullptr;
	return window;
}


thread_id
ProgramRun::ThreadOf(BWindow* window)
{
	// The -1 of a failed lock makes WaitForWindowToGo() return at once.
	if (!window->Lock())
		return -1;
	thread_id thread = window->Thread();
	window->Unlock();
	return thread;
}


BWindow*
ProgramRun::StartWithDefaultInput()
{
	Start();
	BWindow* selection = WaitForWindow("Select Node");
	if (selection == nullptr)
		return nullptr;
	thread_id selectionThread = ThreadOf(selection);
	ServerTesting::Type("\n");
	WaitForWindowToGo(selectionThread);
	BWindow* video = WaitForWindow("Vix2");
	if (video != nullptr && ServerTesting::WaitForIdle() != B_OK)
		return nullptr;
	return video;
}


void
ProgramRun::WaitForWindowToGo(thread_id windowThread)
{
	status_t result;
	if (windowThread >= 0)
		wait_for_thread(windowThread, &result);
}


BPoint
ProgramRun::ViewCentre(BWindow* window, const char* viewName)
{
	BPoint centre;
	if (!window->Lock())
		return centre;
	BView* view = window->FindView(viewName);
	if (view != nullptr) {
		BRect frame = view->ConvertToScreen(view->Bounds());
		// Floored to a whole pixel: edges at 10 and 21 have their middle at 15.5, which gives 15.
		centre = BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
	}
	window->Unlock();
	return centre;
}


namespace {

// The server's decoration of a closable, zoomable window.
Decorator
DecoratorOf(BWindow* window)
{
	// Worked out from the frame and title rather than asked of the server, so the points hold only
	// until the window moves or changes its title.
	Decorator decorator;
	decorator.SetFrame(window->Frame());
	decorator.SetTitle(window->Title());
	decorator.SetFlags(true, true, false);
	return decorator;
}

}


BPoint
ProgramRun::CloseBox(BWindow* window)
{
	BRect box = DecoratorOf(window).CloseBoxFrame();
	return BPoint(floorf((box.left + box.right) / 2), floorf((box.top + box.bottom) / 2));
}


BPoint
ProgramRun::TabTitle(BWindow* window)
{
	Decorator decorator = DecoratorOf(window);
	BRect tab = decorator.TabFrame();
	// Eight pixels right of the close box, halfway down the tab: a box ending at x = 20 gives x =
	// 28.
	return BPoint(decorator.CloseBoxFrame().right + 8, floorf((tab.top + tab.bottom) / 2));
}


MediaEvents::MediaEvents()
	: BLooper("media events")
{
}


void
MediaEvents::Watch()
{
	Run();
	// CurrentRoster() does not create a roster, so one must exist before Watch() is called.
	BMediaRoster::CurrentRoster()->StartWatching(BMessenger(this));
}


void
MediaEvents::MessageReceived(BMessage* message)
{
	const void* data;
	ssize_t size;
	media_node node;
	// The size must match exactly before the bytes are copied into a node; other messages go on to
	// BLooper.
	if (message->FindData("node", B_RAW_TYPE, &data, &size) == B_OK && size == sizeof(node)) {
		memcpy(&node, data, sizeof(node));
		std::lock_guard<std::mutex> lock(fLock);
		fEvents.push_back(Event { int32(message->what), node.node });
		return;
	}
	BLooper::MessageReceived(message);
}


std::vector<MediaEvents::Event>
MediaEvents::Events()
{
	std::lock_guard<std::mutex> lock(fLock);
	// Copied while locked, so notices that come later do not change the caller's list.
	return fEvents;
}


int32
MediaEvents::Count(int32 what, media_node_id node)
{
	std::lock_guard<std::mutex> lock(fLock);
	int32 count = 0;
	// Each match adds 1. With one notice of a kind for node 3 and one for node 4, the count is 2
	// for node -1 and 1 for node 4.
	for (const Event& event : fEvents)
		count += event.what == what && (node < 0 || event.node == node);
	return count;
}


namespace ScenarioMedia {

media_node
LiveNode(const char* name)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	live_node_info nodes[32];
	// Goes in as the room in the array and comes back as the number filled in; a node that does
	// not fit is not found.
	int32 count = 32;
	if (roster == nullptr || roster->GetLiveNodes(nodes, &count) != B_OK)
		return media_node::null;
	for (int32 i = 0; i < count; i++) {
		if (strcmp(nodes[i].name, name) == 0)
			return nodes[i].node;
	}
	return media_node::null;
}


bool
FindDormant(const char* name, dormant_node_info* info)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	dormant_node_info nodes[32];
	int32 count = 32;
	if (roster == nullptr || roster->GetDormantNodes(nodes, &count) != B_OK)
		return false;
	for (int32 i = 0; i < count; i++) {
		if (strcmp(nodes[i].name, name) == 0) {
			*info = nodes[i];
			return true;
		}
	}
	return false;
}


bool
ConnectedFormat(const media_node& producer, media_format* format)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	media_output output;
	int32 count = 0;
	// There is room for one output, so a producer with several connections reports just the first
	// one returned.
	if (roster == nullptr || producer == media_node::null
		|| roster->GetConnectedOutputsFor(producer, &output, 1, &count) != B_OK || count < 1)
		return false;
	*format = output.format;
	return true;
}


int32
References(const media_node& node)
{
	BPrivate::MediaServer::NodeEntry entry;
	// Asked of the server object directly; a node it does not know counts as having no references.
	if (!BPrivate::MediaServer::Default().FindNode(node.node, &entry))
		return 0;
	return entry.references;
}


int32
CountThreads()
{
	int32 cookie = 0;
	thread_info info;
	int32 count = 0;
	// Team 0 is the calling team, so the calling thread is counted too.
	while (get_next_thread_info(0, &cookie, &info) == B_OK)
		count++;
	return count;
}


int32
CountAreas()
{
	// Ids are handed out in order; a new area's id bounds every live one.
	void* address = nullptr;
	area_id last = create_area(
		"probe", &address, B_ANY_ADDRESS, B_PAGE_SIZE, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	if (last < 0)
		return -1;
	delete_area(last);
	int32 count = 0;
	area_info info;
	// The probe is deleted and its id left out. If it got id 7, ids 1 to 6 are tried, and the live
	// ones among them are counted.
	for (area_id id = 1; id < last; id++)
		count += get_area_info(id, &info) == B_OK;
	return count;
}

}
