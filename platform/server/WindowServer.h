#ifndef WINDOW_SERVER_H
#define WINDOW_SERVER_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Accelerant.h>
#include <Messenger.h>
#include <OS.h>
#include <Rect.h>
#include <Region.h>

#include "CursorSprite.h"
#include "DeskbarPanel.h"
#include "DirectAccessClient.h"
#include "DisplayClient.h"
#include "DisplayModes.h"
#include "FrameBuffer.h"
#include "ServerWindow.h"

class DisplayBackend;
class Painter;
class ScreenShooter;

// How the server starts: the environment's settings unless a test says
// otherwise.
struct ServerSettings {
	// "headless" or "sdl"; empty picks as VIX2_DISPLAY does.
	std::string display;
	// VIX2_SCREEN and VIX2_MODES; empty for the defaults.
	std::string screen;
	std::string modes;
	// VIX2_DESKBAR.
	std::string deskbar;
	// VIX2_SHOT; empty for none.
	std::string shotPath;
	bool showCursor = true;
	// A fixed text for the Deskbar's clock; empty for the time of day.
	std::string clock;

	static ServerSettings FromEnvironment();
};

// The in-process window server: the screen, every window of all 32
// workspaces with its place, look, feel and z-order, what is visible of
// each, direct access, drawing of the desktop, the Deskbar and the
// decorations, and input.
//
// Locks, always taken in this order: fChangeLock serialises every change
// of the layout, including the direct-access notices it causes (no other
// lock is held while a notice runs); fLock guards the state and the
// pixels; fQueueLock the input queue. The backend takes fLock around its
// reads of the screen.
class WindowServer : public DisplayClient {
public:
	// The running server, started with the environment's settings on first
	// use; null only if it cannot start.
	static std::shared_ptr<WindowServer> Get();
	// The running server, or null.
	static std::shared_ptr<WindowServer> Current();
	static status_t Start(const ServerSettings& settings);
	// Waits for the server's threads; windows still registered are
	// forgotten.
	static void Shutdown();

	// A direct-access notice taking longer than this is given up on.
	static constexpr bigtime_t kDirectTimeout = 3000000;
	static constexpr int32 kWorkspaceCount = 32;

	~WindowServer() override;

	// Windows. Tokens name them; a token the server does not know is
	// answered with B_BAD_VALUE or a neutral value.
	int32 AddWindow(const ServerWindowSetup& setup, const BMessenger& messenger);
	void RemoveWindow(int32 token);
	void SetDirectClient(int32 token, DirectAccessClient* client);
	status_t ShowWindow(int32 token);
	status_t HideWindow(int32 token);
	status_t MoveWindowTo(int32 token, BPoint where);
	status_t ResizeWindowTo(int32 token, float width, float height);
	status_t SetTitle(int32 token, const char* title);
	status_t SetLook(int32 token, int32 look);
	status_t SetFeel(int32 token, int32 feel);
	status_t SetFlags(int32 token, uint32 flags);
	status_t SetWorkspaces(int32 token, uint32 workspaces);
	status_t SetAlignment(int32 token, const window_alignment_rule& rule);
	status_t Activate(int32 token, bool active);
	status_t Minimize(int32 token, bool minimize);
	// The program was asked for by another: its front window on this
	// workspace becomes the active one, and the host window is raised.
	void ActivateApplication();

	BRect WindowFrame(int32 token);
	uint32 WindowWorkspaces(int32 token);
	bool IsActive(int32 token);
	bool IsFront(int32 token);
	// The visible part of the content, screen coordinates.
	BRegion VisibleRegion(int32 token);

	// Invalidation: the part of the window to be drawn again, coalesced
	// into one update message while none is pending.
	void Invalidate(int32 token, const BRegion& screenRegion);
	// Takes what is to be drawn (screen coordinates) and clears it.
	BRegion BeginUpdate(int32 token);

	// Draws with the painter clipped to shape (screen coordinates) cut to
	// what is visible of the window. The painter is only valid inside.
	void Draw(int32 token, const BRegion& shape, const std::function<void(Painter&)>& draw);

	// The screen.
	BRect ScreenFrame();
	color_space ScreenColorSpace();
	display_mode CurrentMode();
	std::vector<display_mode> ModeList();
	status_t SetMode(const display_mode& mode);
	status_t SetScreenSpace(uint32 space);

	int32 CurrentWorkspace();
	status_t ActivateWorkspace(int32 workspace);

	BRect DeskbarFrame();
	deskbar_placement DeskbarPlacement();

	// The mouse as last seen.
	void GetMouse(BPoint* where, uint32* buttons);
	// While a window holds the grab, every mouse event anywhere on the
	// screen, and every key, goes to it alone (an open menu tracks the mouse
	// and the keyboard so). Only the holder ends its grab.
	void SetMouseGrab(int32 token);
	void EndMouseGrab(int32 token);
	void ShowCursor();
	void HideCursor();
	void ObscureCursor();

	// Input, from the backend or a test: handled in order on the server's
	// thread.
	void DisplayEvent(const display_event& event) override;
	void DisplayQuitRequested() override;
	void LockScreen() override;
	void UnlockScreen() override;

	// For tests and tools.
	status_t WaitForIdle(bigtime_t timeout);
	status_t ReadPixel(int32 x, int32 y, rgb_color* color);
	// Where the screen's pixels are now; valid until the next mode change.
	PixelBuffer FrameBufferPixels();
	status_t WriteScreenShot(const char* path);
	DisplayBackend* Backend() const { return fBackend.get(); }
	ScreenShooter* Shooter() const { return fShooter.get(); }

	WindowServer(const WindowServer&) = delete;
	WindowServer& operator=(const WindowServer&) = delete;

private:
	struct PendingNotice {
		int32 token;
		DirectAccessClient* client;
		DirectNotice notice;
		std::string title;
	};

	WindowServer();
	status_t _Init(const ServerSettings& settings);
	void _Quit();

	static int32 _ThreadEntry(void* data);
	void _Run();
	void _HandleEvent(const display_event& event);
	void _HandleMouseDown(const display_event& event);
	void _HandleMouseUp(const display_event& event);
	void _HandleMouseMoved(const display_event& event);
	void _PostMouse(int32 token, uint32 what, const display_event& event, int32 clicks);

	// Runs change on a copy of the layout, tells direct windows what
	// changes for them, and puts the copy in place.
	status_t _Change(const std::function<status_t(Layout&)>& change);
	status_t _ChangeWindow(
	    int32 token, const std::function<status_t(Layout&, ServerWindow*)>& change);
	void _Commit(Layout& next);
	void _CollectNotices(const Layout& current, Layout& next, std::vector<PendingNotice>* before,
	    std::vector<PendingNotice>* after);
	void _Deliver(std::vector<PendingNotice>& notices);
	void _FillNotice(const ServerWindow& window, uint32 state, DirectNotice* notice) const;

	void _Arrange(Layout& layout);
	void _ComputeVisibility(Layout& layout);
	void _Align(ServerWindow& window);
	void _UpdateDecorator(ServerWindow& window);
	void _ActivateFrontmost(Layout& layout, int32 except);
	void _SetActive(Layout& layout, int32 token);
	static ServerWindow* _Find(Layout& layout, int32 token);
	ServerWindow* _Find(int32 token) { return _Find(fLayout, token); }
	int32 _WindowAt(BPoint where, bool* inDecoration);

	void _RequestRepaint();
	void _Repaint();
	void _PostToWindow(const ServerWindow& window, BMessage* message);
	void _PostLocked(const BMessenger& messenger, BMessage* message);
	void _UpdateDeskbarEntries();
	void _HideCursorFor(const BRegion& region);
	void _RestoreCursor();

	std::mutex fChangeLock;
	std::mutex fLock;
	ServerSettings fSettings;
	DisplayModes fModes;
	FrameBuffer fFrameBuffer;
	std::unique_ptr<Painter> fPainter;
	std::unique_ptr<DisplayBackend> fBackend;
	std::unique_ptr<ScreenShooter> fShooter;
	DeskbarPanel fDeskbar;
	CursorSprite fCursor;
	Layout fLayout;
	BRegion fDirty;
	int32 fNextToken;
	std::string fClockText;

	// Mouse state, on the server's thread (and read under fLock).
	BPoint fMouse;
	uint32 fButtons;
	int32 fMouseWindow;
	int32 fCaptureWindow;
	int32 fGrabWindow;
	int32 fDragWindow;
	BPoint fDragOffset;
	int32 fBoxWindow;
	int32 fBoxPart;
	bigtime_t fLastClickTime;
	BPoint fLastClickWhere;
	int32 fClicks;
	int32 fCursorHideCount;
	bool fCursorObscured;

	std::mutex fQueueLock;
	std::condition_variable fQueueChanged;
	std::deque<display_event> fEvents;
	bool fRepaintPending;
	bool fBusy;
	bool fQuitting;
	uint64 fWork;
	thread_id fThread;
};

#endif
