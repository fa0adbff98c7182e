/*
 * Runs the client side of a window: a looper that holds a tree of views under one top view and is
 * known to the ServerLink by a token. Setters store look, feel, flags and title in WindowPrivate
 * and pass them on, while frame, workspaces and activation are asked from the link on demand.
 * Events come back as messages to the window's messenger, and DispatchMessage() turns them into
 * hook calls, drawing, or mouse and key calls on views. Show() also starts the looper, and a
 * window must be shown once before it handles messages. On the way out the pulse thread stops
 * first, because it works on WindowPrivate directly.
 */
#include <Window.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>

#include <AppDefs.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>
#include <View.h>

#include "PixelFormat.h"
#include "ScriptingReplies.h"
#include "ServerLink.h"
#include "WindowToken.h"


namespace BPrivate {

// The pulse thread holds a raw pointer to this struct, so the struct must outlive it; _StopPulse()
// waits for the thread before the struct can go.
struct WindowPrivate {
	struct Shortcut {
		// Stored in lower case, so 'Q' and 'q' name the same shortcut.
		uint32 key;
		uint32 modifiers;
		// Owned by the list entry: freed by RemoveShortcut() or by the window's destructor.
		BMessage* message;
		// When null, the message goes to the window itself.
		BHandler* target;
		bool toApplication;
	};

	// Negative means the window is not registered; calls that need a registered window pass this
	// to the link.
	int32 token = -1;
	std::string title;
	window_look look = B_TITLED_WINDOW_LOOK;
	window_feel feel = B_NORMAL_WINDOW_FEEL;
	window_type type = B_UNTYPED_WINDOW;
	uint32 flags = 0;
	// Number of outstanding hides; the window counts as hidden while this is above 0. It starts at
	// 1, so the first Show() brings it to 0. Show, Hide, Hide, Show gives 0, 1, 2, 1 and leaves
	// the window hidden.
	int32 showLevel = 1;
	bool minimized = false;
	// Set by Run() and not cleared again. It tells Show() and Hide() whether the looper has to be
	// locked, and SetPulseRate() whether there may be a thread to restart.
	bool running = false;
	// In the application's list: taken out once, by Quit() or at the end,
	// so that a window that quit never looks at an application that may
	// be going away meanwhile.
	bool listed = false;
	// Held in pixels, even when it was given in bytes.
	window_alignment_rule alignment;

	std::vector<Shortcut> shortcuts;
	// The view that was under the pointer at the last move, kept so that it can be told when the
	// pointer leaves it.
	BView* mouseView = nullptr;
	BView* downView = nullptr;
	// Gets mouse moves and the release even when the pointer is over another view or outside the
	// window.
	BView* tracker = nullptr;

	// Limits for the content size. Each minimum must stay at or below its maximum, since
	// std::clamp() is undefined otherwise; SetSizeLimits() keeps it so.
	float minWidth = 0;
	float maxWidth = 32768;
	float minHeight = 0;
	float maxHeight = 32768;

	// In microseconds, so the default is two pulses a second. Atomic because the pulse thread
	// reads it while another thread may set it.
	std::atomic<bigtime_t> pulseRate { 500000 };
	// True while a B_PULSE is on its way and not yet dispatched, so that pulses do not pile up in
	// the queue.
	std::atomic<bool> pulsePending { false };
	// Never released: the pulse thread uses it as a sleep that can be cut short by deleting it.
	sem_id pulseSem = -1;
	thread_id pulseThread = -1;
	BMessenger messenger;

	static int32 TokenOf(const BWindow* window) { return window->fPrivate->token; }
};


// Gives -1 for a null window, the same value as for one that is not registered.
int32
WindowToken(const BWindow* window)
{
	return window != nullptr ? WindowPrivate::TokenOf(window) : -1;
}

}


namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// Used both to match incoming specifiers and to publish the scripting suite; the empty entry ends
// the list. "View" has no commands because ResolveSpecifier() catches it by name before this table
// is searched. A property added here also needs its branch in MessageReceived(), or the request
// falls through to BLooper.
const property_info kWindowProperties[] = {
	{ "Frame", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER }, nullptr, 0,
		{ B_RECT_TYPE } },
	{ "Hidden", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER }, nullptr, 0,
		{ B_BOOL_TYPE } },
	{ "Title", { B_GET_PROPERTY, B_SET_PROPERTY }, { B_DIRECT_SPECIFIER }, nullptr, 0,
		{ B_STRING_TYPE } },
	{ "View", {}, {}, nullptr, 0, {} },
	{},
};
#pragma GCC diagnostic pop


// Modal and floating types set both values; document and bordered types change the look and keep
// the normal feel. Other types, B_UNTYPED_WINDOW among them, become plain titled windows.
void
LookAndFeelForType(window_type type, window_look* look, window_feel* feel)
{
	*feel = B_NORMAL_WINDOW_FEEL;
	switch (type) {
		case B_MODAL_WINDOW:
			*look = B_MODAL_WINDOW_LOOK;
			*feel = B_MODAL_APP_WINDOW_FEEL;
			break;
		case B_DOCUMENT_WINDOW:
			*look = B_DOCUMENT_WINDOW_LOOK;
			break;
		case B_BORDERED_WINDOW:
			*look = B_BORDERED_WINDOW_LOOK;
			break;
		case B_FLOATING_WINDOW:
			*look = B_FLOATING_WINDOW_LOOK;
			*feel = B_FLOATING_APP_WINDOW_FEEL;
			break;
		default:
			*look = B_TITLED_WINDOW_LOOK;
			break;
	}
}


// Handles ASCII letters only: 'Q' becomes 'q', while digits, punctuation and codes above 'Z' come
// back unchanged.
uint32
LowerKey(uint32 key)
{
	return key >= 'A' && key <= 'Z' ? key - 'A' + 'a' : key;
}

}


BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
	: BLooper(title),
	  fPrivate(std::make_unique<BPrivate::WindowPrivate>()),
	  fTopView(nullptr),
	  fFocus(nullptr),
	  fDefaultButton(nullptr)
{
	window_look look;
	window_feel feel;
	LookAndFeelForType(type, &look, &feel);
	fPrivate->type = type;
	_Init(frame, title, look, feel, flags, workspace);
}


// Type() reports B_UNTYPED_WINDOW for windows made this way, since look and feel are given
// directly and not derived from a type.
BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace)
	: BLooper(title),
	  fPrivate(std::make_unique<BPrivate::WindowPrivate>()),
	  fTopView(nullptr),
	  fFocus(nullptr),
	  fDefaultButton(nullptr)
{
	_Init(frame, title, look, feel, flags, workspace);
}


// The order matters: the messenger must exist before AddWindow() receives it, the token must be
// set before Bounds() asks for the frame, and the application hears of the window last, when its
// views and shortcuts are in place.
void
BWindow::_Init(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	uint32 workspace)
{
	fPrivate->title = title != nullptr ? title : "";
	fPrivate->look = look;
	fPrivate->feel = feel;
	fPrivate->flags = flags;
	fPrivate->messenger = BMessenger(this);

	ServerWindowSetup setup;
	setup.frame = frame;
	setup.title = fPrivate->title;
	setup.look = look;
	setup.feel = feel;
	setup.flags = flags;
	setup.workspaces = workspace;
	if (std::shared_ptr<ServerLink> server = ServerLink::Get())
		fPrivate->token = server->AddWindow(setup, fPrivate->messenger);

	// Takes the size of the content at origin 0, 0. B_FOLLOW_ALL is only the resizing mode; the
	// window itself sizes this view, in _ApplyResize().
	fTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, B_WILL_DRAW);
	fTopView->fIsTopView = true;
	fTopView->_Attach(this);

	AddShortcut('Q', 0, new BMessage(B_QUIT_REQUESTED));
	// AddShortcut() appends, so back() is the entry for 'Q' just added. This line has to stay
	// directly behind it, or another shortcut would be sent to the application.
	fPrivate->shortcuts.back().toApplication = true;
	AddShortcut('W', 0, new BMessage(B_QUIT_REQUESTED));

	if (be_app != nullptr) {
		be_app->_AddWindow(this, this);
		fPrivate->listed = true;
	}
}


void
BWindow::_Unlist()
{
	if (!fPrivate->listed)
		return;
	fPrivate->listed = false;
	if (be_app != nullptr)
		be_app->_RemoveWindow(this);
}


// Repeats the steps of Quit() for a window that is deleted without it. Each step checks its own
// state first, so after Quit() they do nothing.
BWindow::~BWindow()
{
	_StopPulse();
	_Unlist();
	_RemoveFromServer();
	if (fTopView != nullptr) {
		// The detach calls come before the delete, while the views still exist. Clearing the
		// pointer afterwards lets the null checks elsewhere see that the tree is gone.
		fTopView->_CallAllDetached();
		fTopView->_Detach();
		delete fTopView;
		fTopView = nullptr;
	}
	for (BPrivate::WindowPrivate::Shortcut& shortcut : fPrivate->shortcuts)
		delete shortcut.message;
}


int32
BWindow::_Token() const
{
	return fPrivate->token;
}


// The token is reset even when there is no link any more, so a second call returns at the first
// test.
void
BWindow::_RemoveFromServer()
{
	if (fPrivate->token < 0)
		return;
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->RemoveWindow(fPrivate->token);
	fPrivate->token = -1;
}


void
BWindow::Quit()
{
	// Off the screen, and direct access stopped, before the looper goes.
	_StopPulse();
	_RemoveFromServer();
	_Unlist();
	// Flags have to be read before BLooper::Quit(), which ends the looper and deletes the object;
	// no member may be touched after that call.
	if ((fPrivate->flags & B_QUIT_ON_WINDOW_CLOSE) != 0)
		be_app_messenger.SendMessage(B_QUIT_REQUESTED);
	BLooper::Quit();
}


thread_id
BWindow::Run()
{
	// Set before the looper's thread starts, so code on that thread already finds it true.
	fPrivate->running = true;
	return BLooper::Run();
}


void
BWindow::LoopStarted()
{
	// Runs on the window's own thread as its loop begins, so pulses start only once something can
	// dispatch them.
	_StartPulse();
}


// #pragma mark - showing


void
BWindow::Show()
{
	// Before the first run there is no looper thread to lock against. The looper is started even
	// if the window stays hidden: Hide() before the first Show() takes the level from 1 to 2, this
	// brings it back to 1, and the window runs unseen.
	if (!fPrivate->running) {
		fPrivate->showLevel--;
		if (fPrivate->showLevel <= 0) {
			if (std::shared_ptr<ServerLink> server = ServerLink::Current())
				server->ShowWindow(fPrivate->token);
		}
		Run();
		return;
	}
	if (!Lock())
		return;
	fPrivate->showLevel--;
	// Only the step from 1 to 0 tells the server. A surplus Show() takes the level to -1, and one
	// Hide() then brings it to 0 with the window still on screen.
	if (fPrivate->showLevel == 0) {
		if (std::shared_ptr<ServerLink> server = ServerLink::Current())
			server->ShowWindow(fPrivate->token);
	}
	Unlock();
}


// Tells the server only on the step from 0 to 1; nested calls just count. Locking is skipped while
// the looper does not run yet.
void
BWindow::Hide()
{
	if (fPrivate->running && !Lock())
		return;
	fPrivate->showLevel++;
	if (fPrivate->showLevel == 1) {
		if (std::shared_ptr<ServerLink> server = ServerLink::Current())
			server->HideWindow(fPrivate->token);
	}
	if (fPrivate->running)
		Unlock();
}


bool
BWindow::IsHidden() const
{
	// Looks at the Show() and Hide() count alone, so a minimized window does not count as hidden.
	return fPrivate->showLevel > 0;
}


bool
BWindow::IsMinimized() const
{
	return fPrivate->minimized;
}


void
BWindow::Minimize(bool minimize)
{
	// The flag forbids minimizing only. Restoring stays possible, so a window that gets the flag
	// while minimized can still come back.
	if ((fPrivate->flags & B_NOT_MINIMIZABLE) != 0 && minimize)
		return;
	fPrivate->minimized = minimize;
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->Minimize(fPrivate->token, minimize);
}


void
BWindow::Activate(bool active)
{
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->Activate(fPrivate->token, active);
}


// Not cached: the link is asked on each call, and without one the answer is false.
bool
BWindow::IsActive() const
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server && server->IsActive(fPrivate->token);
}


bool
BWindow::IsFront() const
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server && server->IsFront(fPrivate->token);
}


// #pragma mark - geometry


BRect
BWindow::DecoratorFrame() const
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->DecoratorFrame(fPrivate->token) : BRect();
}


// The position and size of the content live with the server and no copy is kept here, so each call
// asks anew. Without a link the result is a default BRect.
BRect
BWindow::Frame() const
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->WindowFrame(fPrivate->token) : BRect();
}


// The frame moved to the origin: a frame of (100, 50, 400, 250) gives (0, 0, 300, 200).
BRect
BWindow::Bounds() const
{
	BRect frame = Frame();
	return BRect(0, 0, frame.Width(), frame.Height());
}


void
BWindow::MoveBy(float dx, float dy)
{
	BRect frame = Frame();
	MoveTo(frame.left + dx, frame.top + dy);
}


void
BWindow::MoveTo(BPoint point)
{
	MoveTo(point.x, point.y);
}


void
BWindow::MoveTo(float x, float y)
{
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->MoveWindowTo(fPrivate->token, BPoint(x, y));
}


// Relative to the size the server reports now; the limits are applied by ResizeTo().
void
BWindow::ResizeBy(float dx, float dy)
{
	BRect frame = Frame();
	ResizeTo(frame.Width() + dx, frame.Height() + dy);
}


void
BWindow::ResizeTo(float width, float height)
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	if (!server)
		return;
	width = std::clamp(width, fPrivate->minWidth, fPrivate->maxWidth);
	height = std::clamp(height, fPrivate->minHeight, fPrivate->maxHeight);
	server->ResizeWindowTo(fPrivate->token, width, height);
	// The size is read back because the server may settle on another one than was asked for. The
	// top view follows at once, without waiting for a message.
	BRect frame = server->WindowFrame(fPrivate->token);
	_ApplyResize(frame.Width(), frame.Height());
}


void
BWindow::_ApplyResize(float width, float height)
{
	// There may be no top view, as before _Init() has made it. FrameResized() is not called from
	// here; it comes with B_WINDOW_RESIZED.
	if (fTopView == nullptr)
		return;
	fTopView->ResizeTo(width, height);
}


// Negative minimums become 0 and a maximum below its minimum is raised to it: limits of 200 and
// 100 give 200 and 200. The window is resized only if its present size falls outside, so one 150
// wide would grow to 200.
void
BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	fPrivate->minWidth = std::max(0.0f, minWidth);
	fPrivate->maxWidth = std::max(fPrivate->minWidth, maxWidth);
	fPrivate->minHeight = std::max(0.0f, minHeight);
	fPrivate->maxHeight = std::max(fPrivate->minHeight, maxHeight);
	BRect frame = Frame();
	float width = std::clamp(frame.Width(), fPrivate->minWidth, fPrivate->maxWidth);
	float height = std::clamp(frame.Height(), fPrivate->minHeight, fPrivate->maxHeight);
	if (width != frame.Width() || height != frame.Height())
		ResizeTo(width, height);
}


// A null pointer skips that value.
void
BWindow::GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight)
{
	if (minWidth != nullptr)
		*minWidth = fPrivate->minWidth;
	if (maxWidth != nullptr)
		*maxWidth = fPrivate->maxWidth;
	if (minHeight != nullptr)
		*minHeight = fPrivate->minHeight;
	if (maxHeight != nullptr)
		*maxHeight = fPrivate->maxHeight;
}


void
BWindow::SetZoomLimits(float, float)
{
}


// Restricts the window's position and size to steps in pixels. Negative steps are refused, and 0
// is taken as 1, so later divisions by a step cannot meet a zero.
status_t
BWindow::SetWindowAlignment(window_alignment mode, int32 h, int32 hOffset, int32 width,
	int32 widthOffset, int32 v, int32 vOffset, int32 height, int32 heightOffset)
{
	if (mode != B_PIXEL_ALIGNMENT && mode != B_BYTE_ALIGNMENT)
		return B_BAD_VALUE;
	if (h < 0 || width < 0 || v < 0 || height < 0)
		return B_BAD_VALUE;
	window_alignment_rule rule;
	rule.horizontal = std::max<int32>(1, h);
	rule.horizontalOffset = hOffset;
	rule.width = std::max<int32>(1, width);
	rule.widthOffset = widthOffset;
	rule.vertical = std::max<int32>(1, v);
	rule.verticalOffset = vOffset;
	rule.height = std::max<int32>(1, height);
	rule.heightOffset = heightOffset;
	if (mode == B_BYTE_ALIGNMENT) {
		// Bytes of the frame buffer, turned into its pixels.
		std::shared_ptr<ServerLink> server = ServerLink::Current();
		int32 bytes = server ? PixelFormat::BytesPerPixel(server->ScreenColorSpace()) : 4;
		bytes = std::max<int32>(1, bytes);
		// At 4 bytes per pixel a step of 16 bytes becomes 4 pixels, and one of 2 bytes would
		// become 0, so it is raised to 1.
		rule.horizontal = std::max<int32>(1, rule.horizontal / bytes);
		rule.width = std::max<int32>(1, rule.width / bytes);
	}
	// Stored before the link is looked up, so GetWindowAlignment() reports the rule even when
	// B_NO_INIT is returned.
	fPrivate->alignment = rule;
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	if (!server)
		return B_NO_INIT;
	// Applying the rule may change the window's size. Comparing the frames around the call shows
	// whether the top view has to follow; a change of position alone does not concern it.
	BRect before = server->WindowFrame(fPrivate->token);
	status_t status = server->SetAlignment(fPrivate->token, rule);
	BRect after = server->WindowFrame(fPrivate->token);
	if (before.Width() != after.Width() || before.Height() != after.Height())
		_ApplyResize(after.Width(), after.Height());
	return status;
}


status_t
BWindow::GetWindowAlignment(window_alignment* mode, int32* h, int32* hOffset, int32* width,
	int32* widthOffset, int32* v, int32* vOffset, int32* height, int32* heightOffset) const
{
	const window_alignment_rule& rule = fPrivate->alignment;
	// Reported in pixels whatever mode was set, because byte steps were converted when stored: 16
	// bytes at 4 bytes per pixel reads back as 4.
	if (mode != nullptr)
		*mode = B_PIXEL_ALIGNMENT;
	if (h != nullptr)
		*h = rule.horizontal;
	if (hOffset != nullptr)
		*hOffset = rule.horizontalOffset;
	if (width != nullptr)
		*width = rule.width;
	if (widthOffset != nullptr)
		*widthOffset = rule.widthOffset;
	if (v != nullptr)
		*v = rule.vertical;
	if (vOffset != nullptr)
		*vOffset = rule.verticalOffset;
	if (height != nullptr)
		*height = rule.height;
	if (heightOffset != nullptr)
		*heightOffset = rule.heightOffset;
	return B_OK;
}


// Window coordinates start at the left top of the content: with the frame at (100, 50), the point
// (10, 20) becomes (110, 70). The pointer versions change their argument in place and need it to
// be non-null.
BPoint
BWindow::ConvertToScreen(BPoint point) const
{
	return point + Frame().LeftTop();
}


void
BWindow::ConvertToScreen(BPoint* point) const
{
	*point += Frame().LeftTop();
}


BRect
BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(Frame().LeftTop());
}


void
BWindow::ConvertToScreen(BRect* rect) const
{
	rect->OffsetBy(Frame().LeftTop());
}


// The reverse of ConvertToScreen(): with the frame at (100, 50), (110, 70) becomes (10, 20).
BPoint
BWindow::ConvertFromScreen(BPoint point) const
{
	return point - Frame().LeftTop();
}


void
BWindow::ConvertFromScreen(BPoint* point) const
{
	*point -= Frame().LeftTop();
}


BRect
BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-Frame().LeftTop());
}


void
BWindow::ConvertFromScreen(BRect* rect) const
{
	rect->OffsetBy(-Frame().LeftTop());
}


// #pragma mark - looks, feels, flags


const char*
BWindow::Title() const
{
	// Points into the stored string, so it holds only until the next SetTitle() or the end of the
	// window.
	return fPrivate->title.c_str();
}


// Renames the looper along with the window. A null title is taken as an empty one.
void
BWindow::SetTitle(const char* title)
{
	fPrivate->title = title != nullptr ? title : "";
	SetName(fPrivate->title.c_str());
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->SetTitle(fPrivate->token, fPrivate->title.c_str());
}


// The new look is stored first, so Look() returns it whatever the status says. SetFeel() and
// SetFlags() work the same way.
status_t
BWindow::SetLook(window_look look)
{
	fPrivate->look = look;
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->SetLook(fPrivate->token, look) : B_NO_INIT;
}


window_look
BWindow::Look() const
{
	return fPrivate->look;
}


status_t
BWindow::SetFeel(window_feel feel)
{
	fPrivate->feel = feel;
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->SetFeel(fPrivate->token, feel) : B_NO_INIT;
}


window_feel
BWindow::Feel() const
{
	return fPrivate->feel;
}


status_t
BWindow::SetFlags(uint32 flags)
{
	// This copy is also what Minimize() and Quit() consult, so a change takes effect there without
	// the server.
	fPrivate->flags = flags;
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->SetFlags(fPrivate->token, flags) : B_NO_INIT;
}


uint32
BWindow::Flags() const
{
	return fPrivate->flags;
}


window_type
BWindow::Type() const
{
	return fPrivate->type;
}


status_t
BWindow::SetType(window_type type)
{
	window_look look;
	window_feel feel;
	LookAndFeelForType(type, &look, &feel);
	fPrivate->type = type;
	SetLook(look);
	// The status is that of the feel alone; the one from SetLook() is not passed on.
	return SetFeel(feel);
}


void
BWindow::SetWorkspaces(uint32 workspaces)
{
	if (std::shared_ptr<ServerLink> server = ServerLink::Current())
		server->SetWorkspaces(fPrivate->token, workspaces);
}


// Asked from the server, as no copy is kept; 0 without a link.
uint32
BWindow::Workspaces() const
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	return server ? server->WindowWorkspaces(fPrivate->token) : 0;
}


// #pragma mark - pulse


void
BWindow::SetPulseRate(bigtime_t rate)
{
	// Negative rates are ignored, and 0 turns the pulse off, because _StartPulse() then starts no
	// thread.
	if (rate < 0)
		return;
	bigtime_t old = fPrivate->pulseRate.exchange(rate);
	// Before Run() storing the rate is enough, as LoopStarted() picks it up.
	if (!fPrivate->running || old == rate)
		return;
	// The thread may be asleep with the old timeout, so it is replaced. Otherwise a change from
	// ten seconds to a tenth could take ten seconds to show.
	_StopPulse();
	_StartPulse();
}


bigtime_t
BWindow::PulseRate() const
{
	return fPrivate->pulseRate.load();
}


// Each timeout of the semaphore is one tick. Any other result, such as the one after the semaphore
// is deleted, ends the thread. It touches only WindowPrivate, never the BWindow.
int32
BWindow::_PulseThread(void* data)
{
	BPrivate::WindowPrivate* window = (BPrivate::WindowPrivate*)data;
	sem_id sem = window->pulseSem;
	while (true) {
		bigtime_t rate = window->pulseRate.load();
		status_t status = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, rate);
		if (status != B_TIMED_OUT)
			return 0;
		// exchange() returns the previous value, so a message goes out only if none is pending. A
		// window busy for three seconds at the default rate sees about six ticks but gets a single
		// B_PULSE.
		if (!window->pulsePending.exchange(true))
			window->messenger.SendMessage(B_PULSE);
	}
}


// Does nothing if a thread is already there or the rate is 0. The semaphore has to be created
// first, since the thread reads pulseSem as it starts.
void
BWindow::_StartPulse()
{
	if (fPrivate->pulseThread >= 0 || fPrivate->pulseRate.load() <= 0)
		return;
	fPrivate->pulseSem = create_sem(0, "window pulse");
	if (fPrivate->pulseSem < 0)
		return;
	fPrivate->pulseThread
		= spawn_thread(&_PulseThread, "window pulse", B_NORMAL_PRIORITY, fPrivate.get());
	// A negative id counts as no thread, so a later call can try again; the semaphore is given
	// back here because _StopPulse() would return early.
	if (fPrivate->pulseThread < 0) {
		delete_sem(fPrivate->pulseSem);
		fPrivate->pulseSem = -1;
		return;
	}
	// spawn_thread() leaves the new thread suspended until this call.
	resume_thread(fPrivate->pulseThread);
}


void
BWindow::_StopPulse()
{
	if (fPrivate->pulseThread < 0)
		return;
	// Deleting the semaphore wakes the thread, which then ends.
	delete_sem(fPrivate->pulseSem);
	status_t result;
	// Until this returns the thread may still use WindowPrivate, so neither the fields nor the
	// struct may go earlier. It must not be called from the pulse thread, which would wait for
	// itself.
	wait_for_thread(fPrivate->pulseThread, &result);
	fPrivate->pulseThread = -1;
	fPrivate->pulseSem = -1;
}


// #pragma mark - shortcuts


void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message)
{
	AddShortcut(key, modifiers, message, nullptr);
}


// The list takes ownership of the message. A shortcut with the same key and modifiers is replaced,
// and a null message just removes it.
void
BWindow::AddShortcut(uint32 key, uint32 modifiers, BMessage* message, BHandler* target)
{
	RemoveShortcut(key, modifiers);
	if (message == nullptr)
		return;
	// The command key is always part of a shortcut.
	modifiers = (modifiers | B_COMMAND_KEY)
		& (B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY);
	fPrivate->shortcuts.push_back({ LowerKey(key), modifiers, message, target, false });
}


// Normalizes key and modifiers just as AddShortcut() does; the two must stay alike, or entries
// could not be found again. Removing 's' with no modifiers thus finds what was added as 'S'.
void
BWindow::RemoveShortcut(uint32 key, uint32 modifiers)
{
	modifiers = (modifiers | B_COMMAND_KEY)
		& (B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY);
	auto& shortcuts = fPrivate->shortcuts;
	for (auto shortcut = shortcuts.begin(); shortcut != shortcuts.end(); shortcut++) {
		if (shortcut->key == LowerKey(key) && shortcut->modifiers == modifiers) {
			delete shortcut->message;
			shortcuts.erase(shortcut);
			// erase() invalidates the iterator, so the loop cannot go on. It need not:
			// AddShortcut() lets no two entries share key and modifiers.
			return;
		}
	}
}


// Compares the control key too, so the same letter with and without it are two entries here,
// although _HandleKeyDown() does not tell them apart.
bool
BWindow::HasShortcut(uint32 key, uint32 modifiers)
{
	modifiers = (modifiers | B_COMMAND_KEY)
		& (B_SHIFT_KEY | B_COMMAND_KEY | B_CONTROL_KEY | B_OPTION_KEY);
	for (const auto& shortcut : fPrivate->shortcuts) {
		if (shortcut.key == LowerKey(key) && shortcut.modifiers == modifiers)
			return true;
	}
	return false;
}


// Returns true when the key was used up by a shortcut, and false to let DispatchMessage() treat it
// as typing. Without the command key nothing is looked up.
bool
BWindow::_HandleKeyDown(BMessage* message)
{
	int32 modifiers = 0;
	message->FindInt32("modifiers", &modifiers);
	if ((modifiers & B_COMMAND_KEY) == 0)
		return false;
	const char* bytes = nullptr;
	int32 rawChar = 0;
	if (message->FindInt32("raw_char", &rawChar) != B_OK || rawChar == 0) {
		if (message->FindString("bytes", &bytes) != B_OK || bytes == nullptr)
			return false;
		// The cast keeps a byte above 127 positive: 0xC3 becomes 195 rather than a negative number
		// where char is signed.
		rawChar = (uint8)bytes[0];
	}
	uint32 key = LowerKey((uint32)rawChar);
	uint32 wanted = (uint32)modifiers & (B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY);
	const BPrivate::WindowPrivate::Shortcut* match = nullptr;
	for (const auto& shortcut : fPrivate->shortcuts) {
		if (shortcut.key != key)
			continue;
		// Control counts as the command key on the host, so it is not
		// asked for; shift and option are.
		uint32 asked = shortcut.modifiers & (B_SHIFT_KEY | B_COMMAND_KEY | B_OPTION_KEY);
		// An exact match wins wherever it stands in the list.
		if (asked == wanted) {
			match = &shortcut;
			break;
		}
		// Otherwise the first shortcut that asks for nothing beyond the keys held is used.
		// Command+Shift+S triggers Command+S if there is no entry with shift, but Command+S never
		// triggers one that asks for shift.
		if (match == nullptr && (asked & ~wanted) == 0)
			match = &shortcut;
	}
	if (match == nullptr)
		return false;
	// A copy is sent, so the stored message stays unchanged for the next key press.
	BMessage copy(*match->message);
	copy.AddInt64("when", system_time());
	// Posting to a handler requires that it belongs to this looper, so a target found elsewhere is
	// passed over and the window receives the message.
	if (match->toApplication)
		be_app_messenger.SendMessage(&copy);
	else if (match->target != nullptr && match->target->Looper() == this)
		PostMessage(&copy, match->target);
	else
		PostMessage(&copy, this);
	return true;
}


// #pragma mark - default button


void
BWindow::SetDefaultButton(BButton* button)
{
	fDefaultButton = button;
}


BButton*
BWindow::DefaultButton() const
{
	return fDefaultButton;
}


// #pragma mark - views


void
BWindow::AddChild(BView* child, BView* before)
{
	// The window's children are those of the top view; the other child methods go through it as
	// well.
	fTopView->AddChild(child, before);
}


bool
BWindow::RemoveChild(BView* child)
{
	return fTopView->RemoveChild(child);
}


int32
BWindow::CountChildren() const
{
	return fTopView->CountChildren();
}


BView*
BWindow::ChildAt(int32 index) const
{
	return fTopView->ChildAt(index);
}


BView*
BWindow::FindView(const char* viewName) const
{
	return fTopView->FindView(viewName);
}


// Takes window coordinates. A hit on the top view itself gives null, as does a point outside, so
// callers see only views that were added.
BView*
BWindow::FindView(BPoint point) const
{
	if (!fTopView->Bounds().Contains(point))
		return nullptr;
	BView* view = fTopView->_ViewAt(point);
	return view == fTopView ? nullptr : view;
}


BView*
BWindow::CurrentFocus() const
{
	return fFocus;
}


void
BWindow::_SetFocus(BView* view, bool)
{
	fFocus = view;
}


// Drops the focus and mouse pointers to a view that leaves the window, so that no later event is
// delivered to it through them.
void
BWindow::_ViewRemoved(BView* view)
{
	if (fFocus == view)
		fFocus = nullptr;
	if (fPrivate->mouseView == view)
		fPrivate->mouseView = nullptr;
	if (fPrivate->downView == view)
		fPrivate->downView = nullptr;
	if (fPrivate->tracker == view)
		fPrivate->tracker = nullptr;
}


// Lasts until the next press or release, both of which clear it in _HandleMouse().
void
BWindow::_SetMouseTracker(BView* view)
{
	fPrivate->tracker = view;
}


bool
BWindow::NeedsUpdate() const
{
	return false;
}


void
BWindow::UpdateIfNeeded()
{
	// Drawing happens only on the window's own thread; called from another thread, this does
	// nothing.
	if (find_thread(nullptr) == Thread())
		_HandleUpdate();
}


void
BWindow::DisableUpdates()
{
}


void
BWindow::EnableUpdates()
{
}


void
BWindow::BeginViewTransaction()
{
}


void
BWindow::EndViewTransaction()
{
}


void
BWindow::Flush() const
{
}


void
BWindow::Sync() const
{
}


// #pragma mark - messages


void
BWindow::_HandleUpdate()
{
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	if (!server || fTopView == nullptr)
		return;
	// The region returned is what needs drawing; an empty one leaves the views alone.
	BRegion region = server->BeginUpdate(fPrivate->token);
	if (region.CountRects() > 0)
		fTopView->_Draw(&region);
}


// The point arrives in window coordinates. It goes through screen coordinates into those of the
// receiving view, and "where" in the message is replaced too, so that a view reading the message
// finds the same point as in its hook argument.
void
BWindow::_HandleMouse(BMessage* message)
{
	BPoint where;
	if (message->FindPoint("where", &where) != B_OK)
		return;
	int32 buttons = 0;
	message->FindInt32("buttons", &buttons);
	BView* under = fTopView->Bounds().Contains(where) ? fTopView->_ViewAt(where) : nullptr;

	switch (message->what) {
		case B_MOUSE_DOWN: {
			// Cleared before MouseDown(), so that a tracker set during that call stays in force
			// for the press.
			fPrivate->tracker = nullptr;
			fPrivate->downView = under;
			if (under == nullptr)
				return;
			BPoint local = under->ConvertFromScreen(ConvertToScreen(where));
			message->ReplacePoint("where", local);
			under->MouseDown(local);
			break;
		}
		case B_MOUSE_UP: {
			// The tracker takes the release even if the pointer is elsewhere. It is copied to a
			// local because the fields are reset before the hook runs.
			BView* target = fPrivate->tracker != nullptr ? fPrivate->tracker : under;
			fPrivate->downView = nullptr;
			fPrivate->tracker = nullptr;
			if (target == nullptr)
				return;
			BPoint local = target->ConvertFromScreen(ConvertToScreen(where));
			message->ReplacePoint("where", local);
			target->MouseUp(local);
			break;
		}
		case B_MOUSE_MOVED: {
			BPoint screen = ConvertToScreen(where);
			// One move can reach three views. Going from A to B while C tracks, A gets
			// B_EXITED_VIEW, B gets B_ENTERED_VIEW and C gets B_OUTSIDE_VIEW.
			BView* previous = fPrivate->mouseView;
			fPrivate->mouseView = under;
			BView* tracker = fPrivate->tracker;
			if (previous != nullptr && previous != under) {
				BPoint local = previous->ConvertFromScreen(screen);
				message->ReplacePoint("where", local);
				previous->MouseMoved(local, B_EXITED_VIEW, nullptr);
			}
			if (under != nullptr) {
				BPoint local = under->ConvertFromScreen(screen);
				message->ReplacePoint("where", local);
				under->MouseMoved(
					local, under == previous ? B_INSIDE_VIEW : B_ENTERED_VIEW, nullptr);
			}
			// A tracker that is the old or the new view under the pointer has already had this
			// move, so it is not told twice.
			if (tracker != nullptr && tracker != under && tracker != previous
				&& tracker->Window() == this) {
				BPoint local = tracker->ConvertFromScreen(screen);
				message->ReplacePoint("where", local);
				tracker->MouseMoved(local, B_OUTSIDE_VIEW, nullptr);
			}
			break;
		}
	}
}


// Cases that return have used up the message; those that break leave it to BLooper. The tests for
// handler == this let input addressed to a particular view take the ordinary way to that view.
void
BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	switch (message->what) {
		case kUpdateMessage:
			_HandleUpdate();
			return;
		case kSyncMessage:
			return;
		case B_WINDOW_MOVED: {
			BPoint where;
			if (message->FindPoint("where", &where) == B_OK)
				FrameMoved(where);
			return;
		}
		case B_WINDOW_RESIZED: {
			float width;
			float height;
			if (message->FindFloat("width", &width) == B_OK
				&& message->FindFloat("height", &height) == B_OK)
				FrameResized(width, height);
			return;
		}
		case B_WINDOW_ACTIVATED: {
			bool active;
			if (message->FindBool("active", &active) != B_OK)
				return;
			WindowActivated(active);
			// Walks the tree with a list of its own instead of recursion. The top view is passed
			// over because it is internal, and children are read after their parent's hook, so
			// views added in that hook are told too.
			std::vector<BView*> views { fTopView };
			while (!views.empty()) {
				BView* view = views.back();
				views.pop_back();
				if (view != fTopView)
					view->WindowActivated(active);
				views.insert(views.end(), view->fChildren.begin(), view->fChildren.end());
			}
			return;
		}
		case B_SCREEN_CHANGED:
			if (handler == this) {
				BRect frame;
				int32 mode;
				if (message->FindRect("frame", &frame) == B_OK
					&& message->FindInt32("mode", &mode) == B_OK) {
					ScreenChanged(frame, (color_space)mode);
					return;
				}
			}
			break;
		case B_WORKSPACES_CHANGED: {
			int32 oldWorkspaces;
			int32 newWorkspaces;
			if (message->FindInt32("old", &oldWorkspaces) == B_OK
				&& message->FindInt32("new", &newWorkspaces) == B_OK)
				WorkspacesChanged((uint32)oldWorkspaces, (uint32)newWorkspaces);
			return;
		}
		case B_WORKSPACE_ACTIVATED: {
			int32 workspace;
			bool active;
			if (message->FindInt32("workspace", &workspace) == B_OK
				&& message->FindBool("active", &active) == B_OK)
				WorkspaceActivated(workspace, active);
			return;
		}
		case B_ZOOM:
			if (handler == this) {
				Zoom();
				return;
			}
			break;
		case B_MINIMIZE:
			if (handler == this) {
				// Without the field the message means minimize; only an explicit false restores.
				bool minimize = true;
				message->FindBool("minimize", &minimize);
				Minimize(minimize);
				return;
			}
			break;
		case B_PULSE:
			if (handler == this) {
				// Cleared before the views are pulsed, so a tick during a long round can already
				// queue the next one.
				fPrivate->pulsePending.store(false);
				fTopView->_Pulse();
				return;
			}
			break;
		case B_MOUSE_DOWN:
		case B_MOUSE_UP:
		case B_MOUSE_MOVED:
			if (handler == this) {
				_HandleMouse(message);
				return;
			}
			break;
		case B_MOUSE_WHEEL_CHANGED:
			// To the view under the pointer, which hands it to its parent
			// when it scrolls nothing itself.
			if (handler == this) {
				BPoint where;
				BView* under
					= message->FindPoint("where", &where) == B_OK ? FindView(where) : nullptr;
				// Over the bare window area FindView() gives null, and the message goes on to
				// BLooper.
				if (under != nullptr) {
					under->MessageReceived(message);
					return;
				}
			}
			break;
		case B_KEY_DOWN:
			if (handler == this) {
				// Shortcuts come first, so a matching command key reaches neither the default
				// button nor the focused view.
				if (_HandleKeyDown(message))
					return;
				const char* bytes;
				if (message->FindString("bytes", &bytes) != B_OK)
					return;
				// Enter presses the default button, unless another control
				// has the focus and takes it itself.
				if (fDefaultButton != nullptr && bytes[0] == B_ENTER && bytes[1] == '\0'
					&& (fFocus == nullptr || fFocus == fDefaultButton
						|| dynamic_cast<BControl*>(fFocus) == nullptr)) {
					// A focused view that is not a BControl does not hold Enter back from the
					// button.
					fDefaultButton->KeyDown(bytes, 1);
					return;
				}
				if (fFocus != nullptr)
					fFocus->KeyDown(bytes, (int32)strlen(bytes));
				return;
			}
			break;
		case B_KEY_UP:
			if (handler == this) {
				const char* bytes;
				if (fFocus != nullptr && message->FindString("bytes", &bytes) == B_OK)
					fFocus->KeyUp(bytes, (int32)strlen(bytes));
				return;
			}
			break;
	}
	BLooper::DispatchMessage(message, handler);
}


// Answers scripting requests for the window's own properties. An unknown property, another
// specifier form or missing data leaves handled false, and BLooper deals with the message instead
// of a reply from here.
void
BWindow::MessageReceived(BMessage* message)
{
	if (message->HasSpecifiers()) {
		int32 index;
		BMessage specifier;
		int32 form;
		const char* property;
		if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) == B_OK
			&& property != nullptr && form == B_DIRECT_SPECIFIER) {
			BMessage reply(B_REPLY);
			bool handled = true;
			if (strcmp(property, "Frame") == 0 && message->what == B_GET_PROPERTY)
				reply.AddRect("result", Frame());
			else if (strcmp(property, "Frame") == 0 && message->what == B_SET_PROPERTY) {
				BRect frame;
				handled = message->FindRect("data", &frame) == B_OK;
				if (handled) {
					MoveTo(frame.LeftTop());
					// The size limits apply here too, so the resulting frame can differ from the
					// one sent.
					ResizeTo(frame.Width(), frame.Height());
				}
			} else if (strcmp(property, "Title") == 0 && message->what == B_GET_PROPERTY)
				reply.AddString("result", Title());
			else if (strcmp(property, "Title") == 0 && message->what == B_SET_PROPERTY) {
				const char* title;
				handled = message->FindString("data", &title) == B_OK;
				if (handled)
					SetTitle(title);
			} else if (strcmp(property, "Hidden") == 0 && message->what == B_GET_PROPERTY)
				reply.AddBool("result", IsHidden());
			else if (strcmp(property, "Hidden") == 0 && message->what == B_SET_PROPERTY) {
				bool hide;
				handled = message->FindBool("data", &hide) == B_OK;
				// Show() and Hide() count, so they are called only on a change. Setting "Hidden"
				// to true twice would otherwise take two Show() calls to undo.
				if (handled && hide != IsHidden()) {
					if (hide)
						Hide();
					else
						Show();
				}
			} else
				handled = false;
			if (handled) {
				reply.AddInt32("error", B_OK);
				message->SendReply(&reply);
				return;
			}
		}
	}
	BLooper::MessageReceived(message);
}


// Chooses who handles a scripting request. For "View" a direct specifier is used up here, so the
// top view goes on with the next one; other forms, such as by index or name, are left in place for
// it to resolve.
BHandler*
BWindow::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	if (property != nullptr && strcmp(property, "View") == 0) {
		// The top view stands for the window's views.
		if (what == B_DIRECT_SPECIFIER)
			message->PopSpecifier();
		return fTopView;
	}
	BPropertyInfo info(kWindowProperties);
	// FindMatch() returns the index of the matching entry, so 0 is a hit and only a negative value
	// means none.
	if (info.FindMatch(message, index, specifier, what, property) >= 0)
		return this;
	return BLooper::ResolveSpecifier(message, index, specifier, what, property);
}


status_t
BWindow::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	// The base class adds its suites first; a failure there is returned before the window's own
	// suite is added.
	status_t status = BLooper::GetSupportedSuites(data);
	if (status != B_OK)
		return status;
	return BPrivate::AddSuite(data, "suite/vnd.Be-window", kWindowProperties);
}


// #pragma mark - hooks


void
BWindow::FrameMoved(BPoint)
{
}


void
BWindow::WorkspacesChanged(uint32, uint32)
{
}


void
BWindow::WorkspaceActivated(int32, bool)
{
}


void
BWindow::FrameResized(float, float)
{
}


// Moves and resizes to the given content area; the size limits still apply through ResizeTo().
void
BWindow::Zoom(BPoint origin, float width, float height)
{
	MoveTo(origin);
	ResizeTo(width, height);
}


void
BWindow::Zoom()
{
	// The whole screen, less the decorations.
	std::shared_ptr<ServerLink> server = ServerLink::Current();
	if (!server)
		return;
	BRect screen = server->ScreenFrame();
	// Window frames describe the content, so the area is reduced by the decorations of the current
	// look. Using the screen frame directly would push the borders off the screen.
	BRect content
		= Decorator::ContentForOuterFrame(screen, Decorator::StyleForLook(fPrivate->look));
	Zoom(content.LeftTop(), content.Width(), content.Height());
}


void
BWindow::ScreenChanged(BRect, color_space)
{
}


void
BWindow::WindowActivated(bool)
{
}


void
BWindow::MenusBeginning()
{
}


void
BWindow::MenusEnded()
{
}


// BLooper quits the window when this returns true, so a subclass that wants to stay open overrides
// it and returns false.
bool
BWindow::QuitRequested()
{
	return true;
}
