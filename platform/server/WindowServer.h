#ifndef WINDOW_SERVER_H
#define WINDOW_SERVER_H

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

#include "DeskbarClock.h"
#include "DeskbarPanel.h"
#include "DirectAccessClient.h"
#include "DirectNoticeBroker.h"
#include "DisplayClient.h"
#include "DisplayModes.h"
#include "FrameBuffer.h"
#include "InputRouter.h"
#include "ModeChanger.h"
#include "MouseState.h"
#include "ProducerDamage.h"
#include "ScreenCursor.h"
#include "ScreenShots.h"
#include "ServerEventLoop.h"
#include "ServerLink.h"
#include "ServerSettings.h"
#include "ServerWindow.h"
#include "WindowNotifier.h"
#include "WindowStack.h"

class DisplayBackend;
class Painter;

// The in-process window server: the screen, every window of all 32
// workspaces with its place, look, feel and z-order, what is visible of
// each, direct access, drawing of the desktop, the Deskbar and the
// decorations, and input. The state is here; each job is a part of its
// own (ServerEventLoop, WindowStack, WindowNotifier, DirectNoticeBroker,
// InputRouter, ScreenCursor, ModeChanger, ScreenShots) that this facade
// wires up and hands calls to.
//
// Locks, always taken in this order: fChangeLock serialises every change
// of the layout, including the direct-access notices it causes (no other
// lock is held while a notice runs); fLock guards the state and the
// pixels; the event loop's lock its queue. The backend takes fLock around its
// reads of the screen.
class WindowServer : public DisplayClient, public ServerLink {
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

	~WindowServer() override;

	// ServerLink
	int32 AddWindow(const ServerWindowSetup& setup, const BMessenger& messenger) override;
	void RemoveWindow(int32 token) override;
	void SetDirectClient(int32 token, DirectAccessClient* client) override;
	status_t ShowWindow(int32 token) override;
	status_t HideWindow(int32 token) override;
	status_t MoveWindowTo(int32 token, BPoint where) override;
	status_t ResizeWindowTo(int32 token, float width, float height) override;
	status_t SetTitle(int32 token, const char* title) override;
	status_t SetLook(int32 token, int32 look) override;
	status_t SetFeel(int32 token, int32 feel) override;
	status_t SetFlags(int32 token, uint32 flags) override;
	status_t SetWorkspaces(int32 token, uint32 workspaces) override;
	status_t SetAlignment(int32 token, const window_alignment_rule& rule) override;
	status_t Activate(int32 token, bool active) override;
	status_t Minimize(int32 token, bool minimize) override;
	// The program was asked for by another: its front window on this
	// workspace becomes the active one, and the host window is raised.
	void ActivateApplication();

	BRect WindowFrame(int32 token) override;
	BRect DecoratorFrame(int32 token) override;
	uint32 WindowWorkspaces(int32 token) override;
	bool IsActive(int32 token) override;
	bool IsFront(int32 token) override;
	uint32 Modifiers() override;
	BRegion VisibleRegion(int32 token) override;

	void Invalidate(int32 token, const BRegion& screenRegion) override;
	BRegion BeginUpdate(int32 token) override;
	void Draw(
		int32 token, const BRegion& shape, const std::function<void(Painter&)>& draw) override;

	BRect ScreenFrame() override;
	color_space ScreenColorSpace() override;
	display_mode CurrentMode() override;
	std::vector<display_mode> ModeList() override;
	status_t SetMode(const display_mode& mode) override;
	status_t SetScreenSpace(uint32 space) override;

	int32 CurrentWorkspace() override;
	status_t ActivateWorkspace(int32 workspace) override;

	BRect DeskbarFrame() override;
	deskbar_placement DeskbarPlacement() override;

	void GetMouse(BPoint* where, uint32* buttons) override;
	void SetMouseGrab(int32 token) override;
	void EndMouseGrab(int32 token) override;
	void ShowCursor();
	void HideCursor();
	void ObscureCursor();

	// Input, from the backend or a test: handled in order on the server's
	// thread.
	void DisplayEvent(const display_event& event) override;
	void DisplayQuitRequested() override;
	PixelBuffer HostIcon() const override { return fHostIcon; }
	void LockScreen() override;
	void UnlockScreen() override;

	// For tests and tools.
	status_t WaitForIdle(bigtime_t timeout);
	status_t ReadPixel(int32 x, int32 y, rgb_color* color);
	// Where the screen's pixels are now; valid until the next mode change.
	PixelBuffer FrameBufferPixels();
	status_t WriteScreenShot(const char* path);
	int32 DirectStops(int32 token);
	bool IsCursorObscured();
	DisplayBackend* Backend() const { return fBackend.get(); }
	ScreenShooter* Shooter() const { return fShots.Shooter(); }

	WindowServer(const WindowServer&) = delete;
	WindowServer& operator=(const WindowServer&) = delete;

private:
	WindowServer();
	status_t _Init(const ServerSettings& settings);
	void _Quit();

	// Runs change on a copy of the layout, tells direct windows what
	// changes for them, and puts the copy in place.
	status_t _Change(const std::function<status_t(Layout&)>& change);
	status_t _ChangeWindow(
		int32 token, const std::function<status_t(Layout&, ServerWindow*)>& change);
	void _Commit(Layout& next);
	void _MoveContent(const ServerWindow& old, const ServerWindow& window);
	void _ScreenRemade(const PixelBuffer& buffer);
	void _CommitAll(Layout& next);

	ServerWindow* _Find(int32 token) { return WindowStack::Find(fLayout, token); }

	void _Repaint();
	void _LoadIcons();
	void _UpdateDeskbarEntries();
	std::vector<BMessenger> _WindowsToSync();
	// With fLock held: tells the display what was drawn.
	void _Drew(const BRegion& region);

	std::mutex fChangeLock;
	std::mutex fLock;
	ServerSettings fSettings;
	DeskbarClock fClock;
	DisplayModes fModes;
	FrameBuffer fFrameBuffer;
	ProducerDamage fProducerDamage;
	std::unique_ptr<Painter> fPainter;
	std::unique_ptr<DisplayBackend> fBackend;
	ScreenShots fShots;
	DeskbarPanel fDeskbar;
	// The program's 32 by 32 icon for the host window, over its resource data.
	PixelBuffer fHostIcon;
	Layout fLayout;
	BRegion fDirty;
	int32 fNextToken;

	// Mouse state, on the server's thread (and read under fLock).
	MouseState fMouse;
	// The parts, each given the state above that it works on.
	ServerEventLoop fLoop;
	WindowNotifier fNotifier;
	ScreenCursor fCursor;
	InputRouter fInput;
	ModeChanger fModeChanger;
};

#endif
