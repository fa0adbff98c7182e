#ifndef SDL_DISPLAY_H
#define SDL_DISPLAY_H

#include <atomic>
#include <condition_variable>
#include <vector>

#include <OS.h>

#include "DisplayBackend.h"
#include "HostWait.h"
#include "X11HostWatch.h"
#include "X11SharedScreen.h"

union SDL_Event;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// The screen in an SDL2 host window of exactly its size, one host pixel per
// screen pixel. One thread of its own owns everything SDL: it shows what
// changed in the frame buffer, at most once per host refresh and not at
// all while nothing changes, resizes the window after a mode change, and
// turns host input into display events.
//
// Under X11, where the window's pixels are the screen's own, the X server
// is given the frame buffer's memory and shows the changed rectangles
// straight from it (X11SharedScreen): no copy on this side. Otherwise the
// window's own surface is updated by rectangles, which SDL turns into
// shared-memory image puts under X11, with SDL's OpenGL detour for window
// surfaces off (SDL_FRAMEBUFFER_ACCELERATION still decides when set).
// SDL_RENDER_DRIVER naming a renderer other than "software" shows the
// screen through that renderer instead, uploading the changed rectangles
// of a texture; when SDL cannot make that one, one line says so and the
// window's surface is used. Other threads wake this one inside the process
// (HostWait), never through the X server.
class SdlDisplay : public DisplayBackend {
public:
	SdlDisplay();
	~SdlDisplay() override;

	const char* Name() const override { return "sdl"; }
	// B_ERROR when SDL cannot open a window (no display).
	status_t Start(DisplayClient* client) override;
	void Stop() override;
	status_t SetScreen(const PixelBuffer& screen) override;
	void Raise() override;

	// The host window's size as last set; 0 by 0 before Start.
	void GetHostWindowSize(int32* width, int32* height) const;
	// Frames presented so far, and a wait for the next one (B_TIMED_OUT).
	int64 CountFrames() const { return CountPresents(); }
	status_t WaitForFrame(int64 frame, bigtime_t timeout)
	{
		return WaitForPresents(frame, timeout);
	}
	// Whether the screen goes through a renderer's texture rather than the
	// window's surface; valid once Start succeeded.
	bool UsesRenderer() const { return fRenderer != nullptr; }
	// Whether the X server shows the frame buffer from its own memory;
	// valid once the current screen has been shown.
	bool SharesScreen() const { return fSharesScreen; }
	// The host's refresh period, the shortest time between two
	// presentations; valid once Start succeeded.
	bigtime_t RefreshPeriod() const { return fRefreshPeriod; }
	// Whether the host window or its connection has gone; from then on
	// nothing here calls SDL or X.
	bool HostGone() const { return fHostWatch.HostGone(); }

	// The display event for a host event; false for host events that mean
	// nothing to the screen.
	static bool ConvertEvent(const SDL_Event& event, display_event* result);
	// Whether a key-down is reported with the character it types; the text
	// the host sends for it right after is then dropped, as it would act a
	// second time (a command combination such as Alt-F).
	static bool ReportsItsText(const SDL_Event& keyDown);

protected:
	void _DamageArrived() override;
	status_t _ShownColorAt(int32 x, int32 y, rgb_color* color) const override;

private:
	static int32 _ThreadEntry(void* data);
	void _Run();
	bool _OpenWindow();
	// The renderer SDL_RENDER_DRIVER names, or null with one line saying
	// why not.
	SDL_Renderer* _MakeNamedRenderer(const char* name);
	void _CloseWindow();
	void _SetWindowIcon();
	void _HandleEvents(int timeout);
	int _WaitTimeout() const;
	static bool _IsCloseRequest(const SDL_Event& event);
	void _WaitOutHostLoss();
	static void _ConnectionLost(void* data);
	[[noreturn]] void _EndOnLostConnection();
	void _Wake();

	// Presentation, on the display's thread.
	void _FollowScreen();
	bool _AttachSurface();
	bool _AttachTexture(const PixelBuffer& screen);
	bool _MayShareScreen() const;
	void _Present();
	void _PresentShared();
	void _PresentToSurface();
	void _PresentToTexture();

	X11HostWatch fHostWatch;
	HostWait fHostWait;
	thread_id fThread;
	std::atomic<bool> fQuitting;
	std::atomic<bool> fScreenChanged;
	std::atomic<bool> fWakePending;
	std::atomic<bool> fRaiseRequested;
	// Wakes come from any thread through the host's connection: once the
	// display thread has let go of the host under this lock, none begins.
	std::mutex fWakeLock;
	bool fHostReleased;

	SDL_Window* fWindow;
	SDL_Renderer* fRenderer;
	SDL_Texture* fTexture;
	std::vector<uint32> fStaging;
	std::vector<SDL_Rect> fRects;
	// What the host shows: the window's surface, or the texture's copy.
	PixelBuffer fHostPicture;
	// Or the frame buffer itself, with the pointer's overlay last put.
	X11SharedScreen fShared;
	std::atomic<bool> fSharesScreen;
	bool fSharedPresented;
	// Screens set, and the one the host was last made to follow: until it
	// follows, what it shows is not the screen's.
	std::atomic<int64> fScreensSet;
	int64 fScreenFollowed;
	PixelBuffer fOverlay;
	clipping_rect fOverlayFrame;
	clipping_rect fOverlayPart;
	bigtime_t fRefreshPeriod;
	bigtime_t fNextPresent;

	// Start waits for the thread to report how SDL came up.
	mutable std::mutex fStateLock;
	std::condition_variable fStateChanged;
	int32 fStartState;
	int32 fHostWidth;
	int32 fHostHeight;
	// Whether the host event handled last was a key-down reported with its
	// character; on the display's thread.
	bool fTextReported;
};

#endif
