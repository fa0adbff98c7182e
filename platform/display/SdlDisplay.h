#ifndef SDL_DISPLAY_H
#define SDL_DISPLAY_H

#include <atomic>
#include <condition_variable>

#include <OS.h>

#include "DisplayBackend.h"
#include "X11HostWatch.h"

union SDL_Event;

// The screen in an SDL2 host window of exactly its size, one host pixel per
// screen pixel. One thread of its own owns everything SDL: it refreshes
// the window from the frame buffer at the host's refresh rate, resizes it
// after a mode change, and turns host input into display events.
class SdlDisplay : public DisplayBackend {
public:
	SdlDisplay();
	~SdlDisplay() override;

	const char* Name() const override { return "sdl"; }
	// B_ERROR when SDL cannot open a window (no display).
	status_t Start(DisplayClient* client) override;
	void Stop() override;
	status_t SetScreen(const PixelBuffer& screen) override;

	// The host window's size as last set; 0 by 0 before Start.
	void GetHostWindowSize(int32* width, int32* height) const;
	// Frames presented so far, and a wait for the next one (B_TIMED_OUT).
	int64 CountFrames() const { return fFrames.load(); }
	status_t WaitForFrame(int64 frame, bigtime_t timeout);

	// The display event for a host event; false for host events that mean
	// nothing to the screen.
	static bool ConvertEvent(const SDL_Event& event, display_event* result);

private:
	static int32 _ThreadEntry(void* data);
	void _Run();
	bool _Initialize();
	static bool _IsCloseRequest(const SDL_Event& event);
	void _WaitOutHostLoss();

	thread_id fThread;
	std::atomic<bool> fQuitting;
	std::atomic<int64> fFrames;
	std::atomic<bool> fScreenChanged;
	X11HostWatch fHostWatch;

	// Start waits for the thread to report how SDL came up.
	mutable std::mutex fStateLock;
	std::condition_variable fStateChanged;
	int32 fStartState;
	int32 fHostWidth;
	int32 fHostHeight;
};

#endif
