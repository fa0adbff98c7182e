#include "WindowServer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include <AppDefs.h>
#include <Application.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Window.h>

#include "AppServerHooks.h"
#include "DeskbarClock.h"
#include "DirectNoticeBroker.h"
#include "DisplayBackend.h"
#include "Look.h"
#include "Painter.h"
#include "VisibleRegions.h"
#include "WindowStack.h"


namespace {


std::mutex sServerLock;
std::shared_ptr<WindowServer> sServer;


void
ServerShowCursor()
{
	if (std::shared_ptr<WindowServer> server = WindowServer::Current())
		server->ShowCursor();
}


void
ServerHideCursor()
{
	if (std::shared_ptr<WindowServer> server = WindowServer::Current())
		server->HideCursor();
}


void
ServerObscureCursor()
{
	if (std::shared_ptr<WindowServer> server = WindowServer::Current())
		server->ObscureCursor();
}


void
ServerSetCursor(const void*)
{
	// One arrow for everything.
}


void
ServerApplicationDeleted()
{
	WindowServer::Shutdown();
}


void
ServerActivateApplication()
{
	if (std::shared_ptr<WindowServer> server = WindowServer::Current())
		server->ActivateApplication();
}


const BPrivate::app_server_hooks kHooks = {
	&ServerShowCursor,
	&ServerHideCursor,
	&ServerObscureCursor,
	&ServerSetCursor,
	&ServerApplicationDeleted,
	&ServerActivateApplication,
};

} // namespace


// #pragma mark - starting and stopping


WindowServer::WindowServer()
	: fNextToken(1),
	  fCursor(fSettings, fFrameBuffer, fMouse, fLayout),
	  fInput(fLock, fLayout, fFrameBuffer, fMouse, fCursor, *this,
		  [this](
			  const ServerWindow& window, BMessage* message) { _PostToWindow(window, message); }),
	  fModeChanger(fChangeLock, fLock, fLayout, fFrameBuffer, fModes, fCursor, fMouse,
		  { [this](const PixelBuffer& buffer) { _ScreenRemade(buffer); },
			  [this](Layout& next) { _CommitAll(next); },
			  [this](const ServerWindow& window, BMessage* message) {
				  _PostToWindow(window, message);
			  } }),
	  fRepaintPending(false),
	  fBusy(false),
	  fQuitting(false),
	  fWork(0),
	  fThread(-1)
{
}


WindowServer::~WindowServer()
{
	_Quit();
}


std::shared_ptr<WindowServer>
WindowServer::Get()
{
	{
		std::lock_guard<std::mutex> lock(sServerLock);
		if (sServer)
			return sServer;
	}
	Start(ServerSettings::FromEnvironment());
	return Current();
}


std::shared_ptr<WindowServer>
WindowServer::Current()
{
	std::lock_guard<std::mutex> lock(sServerLock);
	return sServer;
}


status_t
WindowServer::Start(const ServerSettings& settings)
{
	std::lock_guard<std::mutex> lock(sServerLock);
	if (sServer)
		return B_OK;
	std::shared_ptr<WindowServer> server(new (std::nothrow) WindowServer);
	if (!server)
		return B_NO_MEMORY;
	status_t status = server->_Init(settings);
	if (status != B_OK)
		return status;
	sServer = server;
	BPrivate::set_app_server_hooks(&kHooks);
	return B_OK;
}


void
WindowServer::Shutdown()
{
	std::shared_ptr<WindowServer> server;
	{
		std::lock_guard<std::mutex> lock(sServerLock);
		server.swap(sServer);
		if (server)
			BPrivate::set_app_server_hooks(nullptr);
	}
	if (server)
		server->_Quit();
}


status_t
WindowServer::_Init(const ServerSettings& settings)
{
	fSettings = settings;
	fModes = DisplayModes::FromSettings(settings.modes.c_str(), settings.screen.c_str());
	for (const std::string& error : fModes.Errors())
		fprintf(stderr, "vix2: %s\n", error.c_str());
	status_t status = fFrameBuffer.SetMode(fModes.InitialMode());
	if (status != B_OK)
		return status;
	fPainter = std::make_unique<Painter>(fFrameBuffer.Buffer());

	bool valid = true;
	fDeskbar.SetPlacement(DeskbarPanel::PlacementFromSetting(settings.deskbar.c_str(), &valid));
	if (!valid)
		fprintf(stderr, "vix2: VIX2_DESKBAR: unknown placement \"%s\"\n", settings.deskbar.c_str());
	fDeskbar.SetScreenSize(fFrameBuffer.Buffer().width, fFrameBuffer.Buffer().height);
	_UpdateDeskbarEntries();

	const display_mode& mode = fFrameBuffer.Mode();
	fMouse.where = BPoint(mode.virtual_width / 2, mode.virtual_height / 2);
	WindowStack::ComputeVisibility(fLayout, fFrameBuffer.Buffer().Bounds());
	fDirty.Set(BRect(0, 0, mode.virtual_width - 1, mode.virtual_height - 1));
	fRepaintPending = true;

	fThread = spawn_thread(&_ThreadEntry, "window server", B_DISPLAY_PRIORITY, this);
	if (fThread < 0)
		return fThread;
	resume_thread(fThread);

	fBackend = DisplayBackend::Create(
		settings.display.empty() ? nullptr : settings.display.c_str(), this, fFrameBuffer.Buffer());
	fShots.StartOnSignal(settings.shotPath, fBackend.get());
	return B_OK;
}


void
WindowServer::_Quit()
{
	fShots.Stop();
	if (fBackend) {
		fBackend->Stop();
		fBackend.reset();
	}
	if (fThread >= 0) {
		{
			std::lock_guard<std::mutex> lock(fQueueLock);
			fQuitting = true;
		}
		fQueueChanged.notify_all();
		status_t result;
		wait_for_thread(fThread, &result);
		fThread = -1;
	}
}


// #pragma mark - the server's thread


int32
WindowServer::_ThreadEntry(void* data)
{
	((WindowServer*)data)->_Run();
	return 0;
}


void
WindowServer::_Run()
{
	std::unique_lock<std::mutex> lock(fQueueLock);
	while (!fQuitting) {
		if (fEvents.empty() && !fRepaintPending) {
			fBusy = false;
			fQueueChanged.notify_all();
			if (fSettings.clock.empty()) {
				// Wake for the clock when the minute turns.
				fQueueChanged.wait_for(
					lock, std::chrono::seconds(DeskbarClock::SecondsToNextMinute()));
				if (fEvents.empty() && !fRepaintPending && !fQuitting) {
					lock.unlock();
					_UpdateDeskbarEntries();
					lock.lock();
				}
			} else
				fQueueChanged.wait(lock);
			continue;
		}
		fBusy = true;
		if (!fEvents.empty()) {
			display_event event = fEvents.front();
			fEvents.pop_front();
			lock.unlock();
			fInput.HandleEvent(event);
			lock.lock();
			continue;
		}
		fRepaintPending = false;
		lock.unlock();
		{
			std::lock_guard<std::mutex> screenLock(fLock);
			_Repaint();
		}
		lock.lock();
	}
	fBusy = false;
	fQueueChanged.notify_all();
}


void
WindowServer::_RequestRepaint()
{
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		fRepaintPending = true;
		fWork++;
	}
	fQueueChanged.notify_all();
}


void
WindowServer::DisplayEvent(const display_event& event)
{
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		if (fQuitting)
			return;
		fEvents.push_back(event);
		fWork++;
	}
	fQueueChanged.notify_all();
}


void
WindowServer::DisplayQuitRequested()
{
	be_app_messenger.SendMessage(B_QUIT_REQUESTED);
}


void
WindowServer::LockScreen()
{
	fLock.lock();
}


void
WindowServer::UnlockScreen()
{
	fLock.unlock();
}


// #pragma mark - painting


void
WindowServer::_Repaint()
{
	if (fDirty.CountRects() == 0 || !fPainter)
		return;
	BRegion dirty;
	std::swap(dirty, fDirty);

	fCursor.HideFor(dirty);
	BRegion desktop = fLayout.desktop;
	desktop.IntersectWith(&dirty);
	BRegion deskbar = desktop;
	deskbar.IntersectWith(fDeskbar.Frame());
	desktop.Exclude(fDeskbar.Frame());
	fPainter->SetClipping(desktop);
	fPainter->FillRect(BRect(fPainter->Clipping().Frame()), kDesktopColor);
	// The panels draw within the painter's clipping as they find it.
	fPainter->SetClipping(nullptr);
	if (deskbar.CountRects() > 0)
		fDeskbar.Draw(*fPainter, deskbar);
	for (const ServerWindow& window : fLayout.windows) {
		if (window.visibleDecoration.CountRects() == 0)
			continue;
		BRegion part = window.visibleDecoration;
		part.IntersectWith(&dirty);
		if (part.CountRects() > 0)
			window.decorator.Draw(*fPainter, part);
	}
	fCursor.Restore();
}


void
WindowServer::Draw(int32 token, const BRegion& shape, const std::function<void(Painter&)>& draw)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	if (window == nullptr || !fPainter || window->visibleContent.CountRects() == 0)
		return;
	BRegion clip = shape;
	clip.IntersectWith(&window->visibleContent);
	if (clip.CountRects() == 0)
		return;
	fCursor.HideFor(clip);
	fPainter->SetClipping(clip);
	draw(*fPainter);
	fCursor.Restore();
}


void
WindowServer::Invalidate(int32 token, const BRegion& screenRegion)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	if (window == nullptr || window->direct != nullptr)
		return;
	BRegion part = screenRegion;
	part.IntersectWith(&window->visibleContent);
	if (part.CountRects() == 0)
		return;
	window->dirty.Include(&part);
	if (!window->updatePending) {
		window->updatePending = true;
		_PostLocked(window->messenger, new BMessage(kUpdateMessage));
	}
}


BRegion
WindowServer::BeginUpdate(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	if (window == nullptr)
		return BRegion();
	BRegion region;
	std::swap(region, window->dirty);
	window->updatePending = false;
	region.IntersectWith(&window->visibleContent);
	return region;
}


void
WindowServer::_PostLocked(const BMessenger& messenger, BMessage* message)
{
	messenger.SendMessage(message);
	delete message;
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		fWork++;
	}
}


void
WindowServer::_PostToWindow(const ServerWindow& window, BMessage* message)
{
	_PostLocked(window.messenger, message);
}


void
WindowServer::_UpdateDeskbarEntries()
{
	std::string name = program_invocation_short_name;
	std::string clock = DeskbarClock::Text(fSettings.clock);
	std::lock_guard<std::mutex> lock(fLock);
	fDeskbar.SetEntries({ "Tracker", name });
	if (clock != fClockText) {
		fClockText = clock;
		fDeskbar.SetClock(clock.c_str());
		fDirty.Include(fDeskbar.Frame());
		std::lock_guard<std::mutex> queueLock(fQueueLock);
		fRepaintPending = true;
	}
}


// #pragma mark - layout


status_t
WindowServer::_Change(const std::function<status_t(Layout&)>& change)
{
	std::lock_guard<std::mutex> changeLock(fChangeLock);
	Layout next;
	{
		std::lock_guard<std::mutex> lock(fLock);
		next = fLayout;
	}
	status_t status = change(next);
	if (status != B_OK)
		return status;

	std::vector<PendingNotice> before;
	std::vector<PendingNotice> after;
	{
		std::lock_guard<std::mutex> lock(fLock);
		WindowStack::Arrange(next, fFrameBuffer.Buffer().Bounds());
		DirectNoticeBroker::Collect(fLayout, next, fFrameBuffer, &before, &after);
	}
	// The screen stays as it is until the windows that lose or move their
	// piece of it have let go.
	DirectNoticeBroker::Deliver(before, kDirectTimeout);
	{
		std::lock_guard<std::mutex> lock(fLock);
		_Commit(next);
	}
	DirectNoticeBroker::Deliver(after, kDirectTimeout);
	return B_OK;
}


// A change to one window of the layout; B_BAD_VALUE when there is none with
// that token.
status_t
WindowServer::_ChangeWindow(
	int32 token, const std::function<status_t(Layout&, ServerWindow*)>& change)
{
	return _Change([&](Layout& layout) -> status_t {
		ServerWindow* window = WindowStack::Find(layout, token);
		if (window == nullptr)
			return B_BAD_VALUE;
		return change(layout, window);
	});
}


void
WindowServer::_Commit(Layout& next)
{
	for (ServerWindow& window : next.windows) {
		ServerWindow* old = WindowStack::Find(fLayout, window.token);
		bool sameFrame = old != nullptr && old->frame == window.frame;
		// Invalidation and updates happen outside of changes.
		if (old != nullptr) {
			window.dirty = old->dirty;
			window.updatePending = old->updatePending;
		}
		if (!sameFrame)
			window.dirty.MakeEmpty();

		BRegion exposed = window.visibleContent;
		if (sameFrame)
			exposed.Exclude(&old->visibleContent);
		if (window.direct == nullptr && exposed.CountRects() > 0) {
			window.dirty.Include(&exposed);
			if (!window.updatePending) {
				window.updatePending = true;
				_PostToWindow(window, new BMessage(kUpdateMessage));
			}
		}

		BRegion decoration = window.visibleDecoration;
		bool sameLook = sameFrame && old->title == window.title && old->look == window.look
			&& old->active == window.active && old->flags == window.flags;
		if (sameLook)
			decoration.Exclude(&old->visibleDecoration);
		fDirty.Include(&decoration);

		if (old != nullptr && old->frame.LeftTop() != window.frame.LeftTop()) {
			BMessage* moved = new BMessage(B_WINDOW_MOVED);
			moved->AddPoint("where", window.frame.LeftTop());
			_PostToWindow(window, moved);
		}
		if (old != nullptr
			&& (old->frame.Width() != window.frame.Width()
				|| old->frame.Height() != window.frame.Height())) {
			BMessage* resized = new BMessage(B_WINDOW_RESIZED);
			resized->AddFloat("width", window.frame.Width());
			resized->AddFloat("height", window.frame.Height());
			_PostToWindow(window, resized);
		}
		if (old != nullptr && old->active != window.active) {
			BMessage* activated = new BMessage(B_WINDOW_ACTIVATED);
			activated->AddBool("active", window.active);
			_PostToWindow(window, activated);
		}
		if (old != nullptr && old->workspaces != window.workspaces) {
			BMessage* changed = new BMessage(B_WORKSPACES_CHANGED);
			changed->AddInt32("old", (int32)old->workspaces);
			changed->AddInt32("new", (int32)window.workspaces);
			_PostToWindow(window, changed);
		}
		if (fLayout.workspace != next.workspace
			&& (WindowStack::IsOnWorkspace(window, fLayout.workspace)
				|| WindowStack::IsOnWorkspace(window, next.workspace))) {
			BMessage* activated = new BMessage(B_WORKSPACE_ACTIVATED);
			activated->AddInt32("workspace", next.workspace);
			activated->AddBool("active", WindowStack::IsOnWorkspace(window, next.workspace));
			_PostToWindow(window, activated);
		}
	}
	BRegion exposedDesktop = next.desktop;
	exposedDesktop.Exclude(&fLayout.desktop);
	fDirty.Include(&exposedDesktop);
	fLayout = std::move(next);
	if (fDirty.CountRects() > 0)
		_RequestRepaint();
}


// After a mode change, with fLock held: what draws on or shows the screen
// follows the new buffer.
void
WindowServer::_ScreenRemade(const PixelBuffer& buffer)
{
	fPainter = std::make_unique<Painter>(buffer);
	if (fBackend)
		fBackend->SetScreen(buffer);
	fDeskbar.SetScreenSize(buffer.width, buffer.height);
}


// After a mode change, with fLock held: next takes effect and the whole
// screen is drawn anew.
void
WindowServer::_CommitAll(Layout& next)
{
	_Commit(next);
	const PixelBuffer& buffer = fFrameBuffer.Buffer();
	fDirty.Set(BRect(0, 0, buffer.width - 1, buffer.height - 1));
	_RequestRepaint();
}


// #pragma mark - windows


int32
WindowServer::AddWindow(const ServerWindowSetup& setup, const BMessenger& messenger)
{
	int32 token = -1;
	_Change([&](Layout& layout) {
		ServerWindow window;
		{
			std::lock_guard<std::mutex> lock(fLock);
			token = fNextToken++;
		}
		window.token = token;
		window.messenger = messenger;
		window.title = setup.title;
		window.look = setup.look;
		window.feel = setup.feel;
		window.flags = setup.flags;
		window.workspaces
			= setup.workspaces == 0 ? 1u << layout.workspace : (uint32)setup.workspaces;
		window.frame = setup.frame;
		window.hidden = true;
		WindowStack::Align(window);
		layout.windows.insert(layout.windows.begin(), std::move(window));
		return B_OK;
	});
	return token;
}


void
WindowServer::RemoveWindow(int32 token)
{
	_Change([&](Layout& layout) {
		auto found = std::find_if(layout.windows.begin(), layout.windows.end(),
			[token](const ServerWindow& window) { return window.token == token; });
		if (found == layout.windows.end())
			return B_BAD_VALUE;
		bool wasActive = found->active;
		layout.windows.erase(found);
		if (wasActive)
			WindowStack::ActivateFrontmost(layout, token);
		return B_OK;
	});
	std::lock_guard<std::mutex> lock(fLock);
	fMouse.Forget(token);
}


void
WindowServer::SetDirectClient(int32 token, DirectAccessClient* client)
{
	_Change([&](Layout& layout) {
		ServerWindow* window = WindowStack::Find(layout, token);
		if (window == nullptr)
			return B_BAD_VALUE;
		window->direct = client;
		return B_OK;
	});
}


status_t
WindowServer::ShowWindow(int32 token)
{
	return _Change([&](Layout& layout) {
		auto found = std::find_if(layout.windows.begin(), layout.windows.end(),
			[token](const ServerWindow& window) { return window.token == token; });
		if (found == layout.windows.end())
			return B_BAD_VALUE;
		found->everShown = true;
		if (!found->hidden)
			return B_OK;
		found->hidden = false;
		ServerWindow window = std::move(*found);
		layout.windows.erase(found);
		layout.windows.insert(layout.windows.begin(), std::move(window));
		ServerWindow& shown = layout.windows.front();
		if ((shown.flags & B_AVOID_FOCUS) == 0 && shown.feel != kMenuWindowFeel
			&& WindowStack::IsOnWorkspace(shown, layout.workspace))
			WindowStack::SetActive(layout, token);
		return B_OK;
	});
}


status_t
WindowServer::HideWindow(int32 token)
{
	return _ChangeWindow(token, [&](Layout& layout, ServerWindow* window) {
		if (window->hidden)
			return B_OK;
		window->hidden = true;
		if (window->active)
			WindowStack::ActivateFrontmost(layout, token);
		return B_OK;
	});
}


status_t
WindowServer::MoveWindowTo(int32 token, BPoint where)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		window->frame.OffsetTo(where);
		WindowStack::Align(*window);
		return B_OK;
	});
}


status_t
WindowServer::ResizeWindowTo(int32 token, float width, float height)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		window->frame.right = window->frame.left + std::max(0.0f, width);
		window->frame.bottom = window->frame.top + std::max(0.0f, height);
		WindowStack::Align(*window);
		return B_OK;
	});
}


status_t
WindowServer::SetTitle(int32 token, const char* title)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		window->title = title != nullptr ? title : "";
		return B_OK;
	});
}


status_t
WindowServer::SetLook(int32 token, int32 look)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		window->look = look;
		return B_OK;
	});
}


status_t
WindowServer::SetFeel(int32 token, int32 feel)
{
	return _ChangeWindow(token, [&](Layout& layout, ServerWindow* window) {
		window->feel = feel;
		if (window->active && !WindowStack::IsOnWorkspace(*window, layout.workspace))
			WindowStack::ActivateFrontmost(layout, token);
		return B_OK;
	});
}


status_t
WindowServer::SetFlags(int32 token, uint32 flags)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		window->flags = flags;
		return B_OK;
	});
}


status_t
WindowServer::SetWorkspaces(int32 token, uint32 workspaces)
{
	return _ChangeWindow(token, [&](Layout& layout, ServerWindow* window) {
		window->workspaces = workspaces == 0 ? 1u << layout.workspace : workspaces;
		if (window->active && !WindowStack::IsOnWorkspace(*window, layout.workspace))
			WindowStack::ActivateFrontmost(layout, token);
		return B_OK;
	});
}


status_t
WindowServer::SetAlignment(int32 token, const window_alignment_rule& rule)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		window->alignment = rule;
		WindowStack::Align(*window);
		return B_OK;
	});
}


status_t
WindowServer::Activate(int32 token, bool active)
{
	return _Change([&](Layout& layout) {
		auto found = std::find_if(layout.windows.begin(), layout.windows.end(),
			[token](const ServerWindow& window) { return window.token == token; });
		if (found == layout.windows.end())
			return B_BAD_VALUE;
		if (!active) {
			if (found->active)
				WindowStack::ActivateFrontmost(layout, token);
			return B_OK;
		}
		if (found->hidden)
			return B_OK;
		if ((found->flags & B_AVOID_FRONT) == 0) {
			ServerWindow window = std::move(*found);
			layout.windows.erase(found);
			layout.windows.insert(layout.windows.begin(), std::move(window));
			found = layout.windows.begin();
		}
		if ((found->flags & B_AVOID_FOCUS) == 0)
			WindowStack::SetActive(layout, token);
		return B_OK;
	});
}


void
WindowServer::ActivateApplication()
{
	_Change([&](Layout& layout) {
		for (ServerWindow& window : layout.windows) {
			if (window.hidden || !WindowStack::IsOnWorkspace(window, layout.workspace)
				|| (window.flags & B_AVOID_FOCUS) != 0 || window.feel == kMenuWindowFeel)
				continue;
			window.minimized = false;
			WindowStack::SetActive(layout, window.token);
			break;
		}
		return B_OK;
	});
	if (fBackend)
		fBackend->Raise();
}


status_t
WindowServer::Minimize(int32 token, bool minimize)
{
	return _ChangeWindow(token, [&](Layout& layout, ServerWindow* window) {
		window->minimized = minimize;
		if (minimize && window->active)
			WindowStack::ActivateFrontmost(layout, token);
		return B_OK;
	});
}


BRect
WindowServer::WindowFrame(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr ? window->frame : BRect();
}


uint32
WindowServer::WindowWorkspaces(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr ? window->workspaces : 0;
}


bool
WindowServer::IsActive(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr && window->active;
}


int32
WindowServer::DirectStops(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr ? window->directStops : 0;
}


bool
WindowServer::IsCursorObscured()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fCursor.IsObscured();
}


bool
WindowServer::IsFront(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	for (const ServerWindow& window : fLayout.windows) {
		if (window.feel == kMenuWindowFeel || !WindowStack::IsShown(window, fLayout.workspace))
			continue;
		return window.token == token;
	}
	return false;
}


BRegion
WindowServer::VisibleRegion(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr ? window->visibleContent : BRegion();
}


// #pragma mark - screen


BRect
WindowServer::ScreenFrame()
{
	std::lock_guard<std::mutex> lock(fLock);
	const PixelBuffer& buffer = fFrameBuffer.Buffer();
	return BRect(0, 0, buffer.width - 1, buffer.height - 1);
}


color_space
WindowServer::ScreenColorSpace()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fFrameBuffer.ColorSpace();
}


display_mode
WindowServer::CurrentMode()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fFrameBuffer.Mode();
}


std::vector<display_mode>
WindowServer::ModeList()
{
	return fModes.Modes();
}


status_t
WindowServer::SetScreenSpace(uint32 space)
{
	return fModeChanger.SetScreenSpace(space);
}


status_t
WindowServer::SetMode(const display_mode& mode)
{
	return fModeChanger.SetMode(mode);
}


int32
WindowServer::CurrentWorkspace()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fLayout.workspace;
}


status_t
WindowServer::ActivateWorkspace(int32 workspace)
{
	if (workspace < 0 || workspace >= kWorkspaceCount)
		return B_BAD_VALUE;
	return _Change([&](Layout& layout) {
		if (layout.workspace == workspace)
			return B_OK;
		layout.workspace = workspace;
		WindowStack::ActivateFrontmost(layout, -1);
		return B_OK;
	});
}


BRect
WindowServer::DeskbarFrame()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fDeskbar.Frame();
}


deskbar_placement
WindowServer::DeskbarPlacement()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fDeskbar.Placement();
}


// #pragma mark - cursor and mouse


void
WindowServer::GetMouse(BPoint* where, uint32* buttons)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (where != nullptr)
		*where = fMouse.where;
	if (buttons != nullptr)
		*buttons = fMouse.buttons;
}


void
WindowServer::SetMouseGrab(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (_Find(token) != nullptr)
		fMouse.grabWindow = token;
}


void
WindowServer::EndMouseGrab(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fMouse.grabWindow == token)
		fMouse.grabWindow = -1;
}


void
WindowServer::ShowCursor()
{
	std::lock_guard<std::mutex> lock(fLock);
	fCursor.Show();
}


void
WindowServer::HideCursor()
{
	std::lock_guard<std::mutex> lock(fLock);
	fCursor.Hide();
}


void
WindowServer::ObscureCursor()
{
	std::lock_guard<std::mutex> lock(fLock);
	fCursor.Obscure();
}


// #pragma mark - for tests


status_t
WindowServer::WaitForIdle(bigtime_t timeout)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
	for (int32 round = 0; round < 100; round++) {
		uint64 work;
		{
			std::unique_lock<std::mutex> lock(fQueueLock);
			bool idle = fQueueChanged.wait_until(
				lock, deadline, [this] { return fEvents.empty() && !fRepaintPending && !fBusy; });
			if (!idle)
				return B_TIMED_OUT;
			work = fWork;
		}
		// What the windows were sent is handled once they answer.
		std::vector<BMessenger> windows;
		{
			std::lock_guard<std::mutex> lock(fLock);
			for (const ServerWindow& window : fLayout.windows) {
				if (window.everShown)
					windows.push_back(window.messenger);
			}
		}
		for (const BMessenger& messenger : windows) {
			BMessage sync(kSyncMessage);
			BMessage reply;
			bigtime_t left = std::chrono::duration_cast<std::chrono::microseconds>(
				deadline - std::chrono::steady_clock::now())
								 .count();
			if (left <= 0)
				return B_TIMED_OUT;
			messenger.SendMessage(&sync, &reply, B_INFINITE_TIMEOUT, left);
		}
		{
			std::lock_guard<std::mutex> lock(fQueueLock);
			if (work == fWork && fEvents.empty() && !fRepaintPending && !fBusy)
				return B_OK;
		}
	}
	return B_TIMED_OUT;
}


status_t
WindowServer::ReadPixel(int32 x, int32 y, rgb_color* color)
{
	std::lock_guard<std::mutex> lock(fLock);
	return ScreenShots::ReadPixel(fFrameBuffer.Buffer(), x, y, color);
}


PixelBuffer
WindowServer::FrameBufferPixels()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fFrameBuffer.Buffer();
}


status_t
WindowServer::WriteScreenShot(const char* path)
{
	return ScreenShots::Write(fBackend.get(), path);
}
