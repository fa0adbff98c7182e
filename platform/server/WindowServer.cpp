/*
 * Keeps the layout of the windows, paints what the server draws itself, and ties input, direct
 * access and the display together. A layout change works on a copy of fLayout: _Change() arranges
 * it and delivers direct notices before and after _Commit() puts it in place and works out what
 * must be drawn and told. The loop's thread paints desktop, Deskbar and decorations from fDirty,
 * while ordinary windows draw their content through BeginUpdate() and Draw(). fChangeLock is taken
 * before fLock, which guards the shared state, and the loop's queue lock comes last.
 */
#include "WindowServer.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <utility>

#include <Message.h>
#include <Resources.h>
#include <TypeConstants.h>

#include "AppResources.h"
#include "AppServerHooks.h"
#include "DirectNoticeBroker.h"
#include "DisplayBackend.h"
#include "Look.h"
#include "Painter.h"
#include "VisibleRegions.h"
#include "WindowStack.h"


namespace {


// The side of the classic large icon, 'ICON'.
const int32 kLargeIconSize = 32;

// Guards sServer and is held all through Start(), so a call of Current() made meanwhile waits
// until the server is up or has failed.
std::mutex sServerLock;
std::shared_ptr<WindowServer> sServer;


// Like the other hooks that use Current(), this holds its own reference during the call, so a
// Shutdown() on another thread cannot delete the server under it. Without a server it does
// nothing.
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
	  fLoop(fClock,
		  { [this](const display_event& event) { fInput.HandleEvent(event); },
			  [this] {
				  // The loop calls this hook with no lock held, and _Repaint() relies on fLock.
				  std::lock_guard<std::mutex> screenLock(fLock);
				  _Repaint();
			  },
			  [this] { _UpdateDeskbarEntries(); }, [this] { return _WindowsToSync(); } }),
	  fNotifier(fLoop),
	  fCursor(fSettings, fMouse),
	  fInput(fLock, fLayout, fFrameBuffer, fMouse, fCursor, *this,
		  [this](const ServerWindow& window, BMessage* message) {
			  fNotifier.PostToWindow(window, message);
		  }),
	  fModeChanger(fChangeLock, fLock, fLayout, fFrameBuffer, fModes, fCursor, fMouse,
		  { [this](const PixelBuffer& buffer) { _ScreenRemade(buffer); },
			  [this](Layout& next) { _CommitAll(next); },
			  [this](const ServerWindow& window, BMessage* message) {
				  fNotifier.PostToWindow(window, message);
			  } })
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
	// Start() takes sServerLock itself, so it has to be free here. When two threads arrive
	// together, the second finds sServer set and its Start() changes nothing.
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
	// On failure the only reference ends with this function, and the destructor's _Quit() stops
	// what had been started.
	status_t status = server->_Init(settings);
	if (status != B_OK)
		return status;
	sServer = server;
	BPrivate::set_app_server_hooks(&kHooks);
	// The server is called directly: ServerHideCursor() would go through Current(), which locks
	// sServerLock, and that is already held here.
	if (BPrivate::application_hides_cursor())
		server->HideCursor();
	return B_OK;
}


void
WindowServer::Shutdown()
{
	// The server is taken out of sServer under the lock but stopped outside it, so Current()
	// answers null at once instead of waiting for the threads to end. Whoever still holds a
	// reference keeps the object itself alive.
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
	// fCursor was constructed with a reference to fSettings, so this assignment is also what gives
	// it the settings.
	fSettings = settings;
	fClock.SetFixedText(settings.clock);
	fModes = DisplayModes::FromSettings(settings.modes.c_str(), settings.screen.c_str());
	for (const std::string& error : fModes.Errors())
		fprintf(stderr, "vix2: %s\n", error.c_str());
	status_t status = fFrameBuffer.SetMode(fModes.InitialMode());
	if (status != B_OK)
		return status;
	fPainter = std::make_unique<Painter>(fFrameBuffer.Buffer());
	fProducerDamage.SetScreen(fFrameBuffer.Buffer());

	bool valid = true;
	fDeskbar.SetPlacement(DeskbarPanel::PlacementFromSetting(settings.deskbar.c_str(), &valid));
	if (!valid)
		fprintf(stderr, "vix2: VIX2_DESKBAR: unknown placement \"%s\"\n", settings.deskbar.c_str());
	fDeskbar.SetScreenSize(fFrameBuffer.Buffer().width, fFrameBuffer.Buffer().height);
	_LoadIcons();
	_UpdateDeskbarEntries();

	const display_mode& mode = fFrameBuffer.Mode();
	fMouse.where = BPoint(mode.virtual_width / 2, mode.virtual_height / 2);
	WindowStack::ComputeVisibility(fLayout, fFrameBuffer.Buffer().Bounds());
	fDirty.Set(BRect(0, 0, mode.virtual_width - 1, mode.virtual_height - 1));
	// There is no thread to wake yet. The loop finds the flag once it runs and paints the whole
	// screen, marked dirty just above.
	fLoop.MarkRepaintPending();

	status = fLoop.Start();
	if (status != B_OK)
		return status;

	// The server's thread may be painting already: it sees the backend
	// once it is there, and the backend starts with the whole screen to
	// show.
	std::unique_ptr<DisplayBackend> backend = DisplayBackend::Create(
		settings.display.empty() ? nullptr : settings.display.c_str(), this, fFrameBuffer.Buffer());
	{
		std::lock_guard<std::mutex> lock(fLock);
		fBackend = std::move(backend);
		fProducerDamage.SetDisplay(fBackend.get());
		fCursor.SetDisplay(fBackend.get());
		fCursor.Restore();
	}
	fShots.StartOnSignal(settings.shotPath, fBackend.get());
	return B_OK;
}


void
WindowServer::_Quit()
{
	// The shooter takes its pictures from the backend, so it ends first. Clearing the display
	// pointers and taking fBackend out under fLock then keeps code that paints under that lock
	// from reaching a backend that is stopping.
	fShots.Stop();
	std::unique_ptr<DisplayBackend> backend;
	{
		std::lock_guard<std::mutex> lock(fLock);
		fProducerDamage.SetDisplay(nullptr);
		fCursor.SetDisplay(nullptr);
		backend = std::move(fBackend);
	}
	// Stopped without fLock, since a backend calling LockScreen() at this point would otherwise
	// never get it. After an earlier _Quit() there is no backend left and this is skipped.
	if (backend) {
		backend->Stop();
		backend.reset();
	}
	// Comes after the backend, which may queue events until it has stopped. fLock must be free
	// here too, because the loop's thread may need it to finish its current turn.
	fLoop.Stop();
}


// #pragma mark - the event loop


void
WindowServer::DisplayEvent(const display_event& event)
{
	fLoop.DisplayEvent(event);
}


void
WindowServer::DisplayQuitRequested()
{
	fLoop.DisplayQuitRequested();
}


void
WindowServer::LockScreen()
{
	// fLock is not recursive: until UnlockScreen(), the same thread must not call a method that
	// takes it, such as ScreenFrame(). Painting and commits wait meanwhile.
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
	// Leaves fDirty empty, so that what is marked from now on belongs to the next repaint.
	std::swap(dirty, fDirty);

	// Both parts come from the region no window covers, which puts the Deskbar beneath the
	// windows. Its frame is cut out of the desktop part, so the fill does not touch pixels the
	// Deskbar is about to draw.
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
	_Drew(dirty);
}


// Passes a painted region on to the display. Until _Init() has set fBackend, and again after
// _Quit(), the painting stays in the frame buffer alone.
void
WindowServer::_Drew(const BRegion& region)
{
	if (fBackend)
		fBackend->Invalidate(region);
}


// The callback runs with fLock held, which keeps the layout and the buffer still while it draws.
// It must not call server methods that take fLock, or the thread waits for itself. When nothing of
// shape is visible, the callback is not run at all.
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
	fPainter->SetClipping(clip);
	draw(*fPainter);
	_Drew(clip);
}


void
WindowServer::Invalidate(int32 token, const BRegion& screenRegion)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	if (window == nullptr || window->direct != nullptr)
		return;
	BRegion part = screenRegion;
	// Covered parts are dropped rather than remembered: _Commit() marks them dirty when a later
	// change exposes them.
	part.IntersectWith(&window->visibleContent);
	if (part.CountRects() == 0)
		return;
	window->dirty.Include(&part);
	// Three calls before the window gets to BeginUpdate() send one message, and that one update
	// takes all three regions.
	if (!window->updatePending) {
		window->updatePending = true;
		fNotifier.PostLocked(window->messenger, new BMessage(kUpdateMessage));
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
	// From here on the next Invalidate() sends a message again.
	window->updatePending = false;
	// Cut once more, because another window may have covered part of the region since it was
	// marked.
	region.IntersectWith(&window->visibleContent);
	return region;
}


// The program's own icons, from the resources of its executable: the mini
// icon for its Deskbar entry, the large one for the host window.
void
WindowServer::_LoadIcons()
{
	BResources* resources = BPrivate::AppResources();
	if (resources == nullptr)
		return;
	size_t size = 0;
	const void* mini = resources->LoadResource(B_MINI_ICON_TYPE, "BEOS:M:STD_ICON", &size);
	fDeskbar.SetApplicationIcon(static_cast<const uint8*>(mini), size);

	// The resources are kept for the rest of the run, and so are their data.
	const void* large = resources->LoadResource(B_LARGE_ICON_TYPE, "BEOS:L:STD_ICON", &size);
	// A B_CMAP8 pixel is one byte, so the icon must have exactly 32 * 32 = 1024 bytes. With any
	// other size fHostIcon is left as it was.
	if (large != nullptr && size == kLargeIconSize * kLargeIconSize) {
		fHostIcon.bits = const_cast<void*>(large);
		fHostIcon.bytesPerRow = kLargeIconSize;
		fHostIcon.width = kLargeIconSize;
		fHostIcon.height = kLargeIconSize;
		fHostIcon.space = B_CMAP8;
	}
}


void
WindowServer::_UpdateDeskbarEntries()
{
	std::string clock = fClock.Text();
	std::lock_guard<std::mutex> lock(fLock);
	if (fDeskbar.UpdateEntries(program_invocation_short_name, clock)) {
		fDirty.Include(fDeskbar.Frame());
		// No wake-up is needed: this runs in _Init() before the loop starts, or as the loop's
		// clock tick, after which the loop looks at the flag again.
		fLoop.MarkRepaintPending();
	}
}


// #pragma mark - layout


status_t
WindowServer::_Change(const std::function<status_t(Layout&)>& change)
{
	// Held from copy to commit. If two changes started from the same copy, the later commit would
	// undo the earlier one. The mutex is not recursive, so a change function must not start
	// another change.
	std::lock_guard<std::mutex> changeLock(fChangeLock);
	Layout next;
	{
		std::lock_guard<std::mutex> lock(fLock);
		next = fLayout;
	}
	// Called without fLock, which a change may take itself, as AddWindow() does for its token. On
	// an error only the copy is lost and fLayout stays as it was.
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
	// piece of it have let go; what a window gains is its own only once
	// nobody else can draw there.
	std::vector<DirectAccessClient*> unanswered;
	DirectNoticeBroker::Deliver(before, kDirectTimeout, &unanswered);
	{
		std::lock_guard<std::mutex> lock(fLock);
		_Commit(next);
	}
	DirectNoticeBroker::Deliver(after, kDirectTimeout, &unanswered);
	// What a direct window's own thread painted while it handled its notice
	// (its content black, when nothing else paints there) shows, as it would
	// on a frame buffer the display scans out.
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (const PendingNotice& pending : after)
			_Drew(pending.given);
	}
	return B_OK;
}


// A change to one window of the layout; B_BAD_VALUE when there is none with
// that token.
status_t
WindowServer::_ChangeWindow(
	int32 token, const std::function<status_t(Layout&, ServerWindow*)>& change)
{
	return _Change([&](Layout& layout) -> status_t {
		// Points into layout.windows, so a change function that adds, removes or reorders windows
		// must not go on using it afterwards.
		ServerWindow* window = WindowStack::Find(layout, token);
		if (window == nullptr)
			return B_BAD_VALUE;
		return change(layout, window);
	});
}


// Needs fLock. Windows are matched by token and not by position, so a change of the stacking order
// alone redraws just what it uncovers. After the call next has been moved from.
void
WindowServer::_Commit(Layout& next)
{
	for (ServerWindow& window : next.windows) {
		ServerWindow* old = WindowStack::Find(fLayout, window.token);
		bool sameFrame = old != nullptr && old->frame == window.frame;
		// Invalidation and updates happen outside of changes.
		if (old != nullptr) {
			// Invalidate() and BeginUpdate() may have run on fLayout since next was copied, so the
			// values there are the current ones.
			window.dirty = old->dirty;
			window.updatePending = old->updatePending;
		}
		// A window with a new place or size draws all its visible content again, so its old region
		// is dropped. updatePending is kept, since a message already under way will fetch the new
		// region.
		if (!sameFrame)
			window.dirty.MakeEmpty();

		// With an unchanged frame only newly uncovered pixels count: if columns 0 to 99 were
		// visible before and 0 to 149 are now, 100 to 149 are added. A direct window gets no
		// update message.
		BRegion exposed = window.visibleContent;
		if (sameFrame)
			exposed.Exclude(&old->visibleContent);
		if (window.direct == nullptr && exposed.CountRects() > 0) {
			window.dirty.Include(&exposed);
			if (!window.updatePending) {
				window.updatePending = true;
				fNotifier.PostToWindow(window, new BMessage(kUpdateMessage));
			}
		}

		BRegion decoration = window.visibleDecoration;
		// sameFrame also implies that old is not null, which the comparisons after it depend on.
		// Any difference in title, look, activation or flags redraws the whole visible decoration,
		// not just its uncovered part.
		bool sameLook = sameFrame && old->title == window.title && old->look == window.look
			&& old->active == window.active && old->flags == window.flags;
		if (sameLook)
			decoration.Exclude(&old->visibleDecoration);
		fDirty.Include(&decoration);

		if (old != nullptr && old->frame.LeftTop() != window.frame.LeftTop())
			_MoveContent(*old, window);
		fNotifier.PostChanges(old, window, fLayout.workspace, next.workspace);
	}
	BRegion exposedDesktop = next.desktop;
	exposedDesktop.Exclude(&fLayout.desktop);
	fDirty.Include(&exposedDesktop);
	// Replaced only now: the old pointers in the loop lead into fLayout, and its workspace and
	// desktop are compared with those of next.
	fLayout = std::move(next);
	BRegion directContent;
	bool anyDirect = false;
	for (const ServerWindow& window : fLayout.windows) {
		// anyDirect is kept apart from the region, because a direct window that is fully covered
		// adds nothing to it.
		if (window.direct != nullptr) {
			directContent.Include(&window.visibleContent);
			anyDirect = true;
		}
	}
	fProducerDamage.SetDirectContent(directContent, anyDirect);
	if (fDirty.CountRects() > 0)
		fLoop.RequestRepaint();
}


// A moved window's pixels go with it at once, as part of the move: the
// server never draws a direct window's content, and an ordinary window
// shows its picture at the new place until it has drawn anew.
void
WindowServer::_MoveContent(const ServerWindow& old, const ServerWindow& window)
{
	if (!fPainter)
		return;
	// For a window moved from left 100 to left 130, the region that was visible shifts by 30. What
	// is covered at the new place is cut off, and what was covered at the old place had no pixels
	// of the window to copy.
	BRegion destination = old.visibleContent;
	destination.OffsetBy(
		(int32)(window.frame.left - old.frame.left), (int32)(window.frame.top - old.frame.top));
	destination.IntersectWith(&window.visibleContent);
	if (destination.CountRects() == 0)
		return;
	fPainter->SetClipping(destination);
	fPainter->CopyBits(old.frame, window.frame);
	fPainter->SetClipping(nullptr);
	_Drew(destination);
}


// After a mode change, with fLock held: what draws on or shows the screen
// follows the new buffer.
void
WindowServer::_ScreenRemade(const PixelBuffer& buffer)
{
	// Has to come before the commit, whose later painting would otherwise still go through a
	// painter made for the former buffer.
	fPainter = std::make_unique<Painter>(buffer);
	fProducerDamage.SetScreen(buffer);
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
	// Set() replaces the region instead of adding to it, as fDirty may still hold areas from the
	// former screen size.
	fDirty.Set(BRect(0, 0, buffer.width - 1, buffer.height - 1));
	fLoop.RequestRepaint();
}


// #pragma mark - windows


int32
WindowServer::AddWindow(const ServerWindowSetup& setup, const BMessenger& messenger)
{
	int32 token = -1;
	_Change([&](Layout& layout) {
		{
			// _Change() does not hold fLock while it runs this function, so the counter needs it
			// here. Numbers only go up, so the token of a removed window is not given out again.
			std::lock_guard<std::mutex> lock(fLock);
			token = fNextToken++;
		}
		return WindowStack::AddWindow(layout, token, setup, messenger);
	});
	return token;
}


void
WindowServer::RemoveWindow(int32 token)
{
	_Change([&](Layout& layout) { return WindowStack::RemoveWindow(layout, token); });
	// Done after the window has left the layout. Any earlier, a SetMouseGrab() in between could
	// still find the window and give it the grab again.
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
		// A null client makes the window an ordinary one: Invalidate() accepts it again, and
		// _Commit() sends it update messages.
		window->direct = client;
		return B_OK;
	});
}


status_t
WindowServer::ShowWindow(int32 token)
{
	return _Change([&](Layout& layout) { return WindowStack::ShowWindow(layout, token); });
}


status_t
WindowServer::HideWindow(int32 token)
{
	return _ChangeWindow(token, &WindowStack::HideWindow);
}


status_t
WindowServer::MoveWindowTo(int32 token, BPoint where)
{
	return _ChangeWindow(token,
		[&](Layout&, ServerWindow* window) { return WindowStack::MoveWindowTo(window, where); });
}


status_t
WindowServer::ResizeWindowTo(int32 token, float width, float height)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		return WindowStack::ResizeWindowTo(window, width, height);
	});
}


status_t
WindowServer::SetTitle(int32 token, const char* title)
{
	return _ChangeWindow(token, [&](Layout&, ServerWindow* window) {
		// A null title counts as an empty one. Setting the field is enough to have the tab
		// redrawn, as _Commit() compares old and new titles.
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
		// Checked with the new feel in place. If that takes the active window off the current
		// workspace, the activation is passed on instead of staying with a window that is not
		// there.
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
		return WindowStack::SetWorkspaces(layout, window, workspaces);
	});
}


status_t
WindowServer::SetAlignment(int32 token, const window_alignment_rule& rule)
{
	return _ChangeWindow(token,
		[&](Layout&, ServerWindow* window) { return WindowStack::SetAlignment(window, rule); });
}


status_t
WindowServer::Activate(int32 token, bool active)
{
	return _Change([&](Layout& layout) { return WindowStack::Activate(layout, token, active); });
}


void
WindowServer::ActivateApplication()
{
	_Change([](Layout& layout) { return WindowStack::ActivateApplication(layout); });
	if (fBackend)
		fBackend->Raise();
}


status_t
WindowServer::Minimize(int32 token, bool minimize)
{
	return _ChangeWindow(token, [&](Layout& layout, ServerWindow* window) {
		return WindowStack::Minimize(layout, window, minimize);
	});
}


BRect
WindowServer::WindowFrame(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr ? window->frame : BRect();
}


BRect
WindowServer::DecoratorFrame(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	ServerWindow* window = _Find(token);
	return window != nullptr ? window->decorator.WindowRegion().Frame() : BRect();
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


uint32
WindowServer::Modifiers()
{
	return fInput.Modifiers();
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
	// The list runs front to back, so the first window that is shown and is not a menu decides. An
	// open menu therefore does not stop the window below it from being the front one.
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
	// Needs no lock: fModes is filled in _Init(), before sServer makes the server known, and is
	// only read after that.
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
	// Valid numbers are 0 to 31, one for each bit of a window's 32-bit workspaces mask.
	if (workspace < 0 || workspace >= kWorkspaceCount)
		return B_BAD_VALUE;
	return _Change(
		[&](Layout& layout) { return WindowStack::ActivateWorkspace(layout, workspace); });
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
	// Position and buttons are read under one lock, so they belong to the same moment. Either
	// pointer may be null.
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
	// An unknown token leaves the present grab alone; a known one takes it over from whichever
	// window had it.
	if (_Find(token) != nullptr)
		fMouse.grabWindow = token;
}


void
WindowServer::EndMouseGrab(int32 token)
{
	std::lock_guard<std::mutex> lock(fLock);
	// If window 3 held the grab and window 5 has taken it over, a late call for 3 changes nothing.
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
	return fLoop.WaitForIdle(timeout);
}


// The windows that WaitForIdle waits to answer: those that have a looper
// running.
std::vector<BMessenger>
WindowServer::_WindowsToSync()
{
	std::vector<BMessenger> windows;
	std::lock_guard<std::mutex> lock(fLock);
	for (const ServerWindow& window : fLayout.windows) {
		// A window that was never shown has no thread to answer, and waiting for it would use up
		// the whole timeout.
		if (window.everShown)
			windows.push_back(window.messenger);
	}
	return windows;
}


status_t
WindowServer::ReadPixel(int32 x, int32 y, rgb_color* color)
{
	// Held during the read, so that a mode change cannot replace the buffer in the middle of it.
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
