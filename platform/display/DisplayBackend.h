#ifndef DISPLAY_BACKEND_H
#define DISPLAY_BACKEND_H

#include <memory>
#include <mutex>

#include <SupportDefs.h>

#include "DisplayClient.h"
#include "PixelBuffer.h"

// Presents the simulated screen somewhere: in memory only, or in a host
// window. Every call may be made from any thread; SetScreen may be called
// with the client's screen lock held, Start and Stop must not be.
class DisplayBackend {
public:
	virtual ~DisplayBackend();

	virtual const char* Name() const = 0;
	// client may be null (nothing to tell); it must outlive Stop().
	virtual status_t Start(DisplayClient* client);
	virtual void Stop();

	// The frame buffer to show from now on (after a mode change); the old
	// one is no longer read once this returns.
	virtual status_t SetScreen(const PixelBuffer& screen);
	PixelBuffer Screen() const;

	// The current screen as a PNG file, read under the client's lock.
	status_t WriteScreenShot(const char* path);

	// VIX2_DISPLAY: "headless", "sdl", or unset for SDL where a display is
	// available (DISPLAY or WAYLAND_DISPLAY set and SDL starts), headless
	// otherwise. A backend that cannot start falls back to headless.
	static std::unique_ptr<DisplayBackend> Create(
		const char* setting, DisplayClient* client, const PixelBuffer& screen);

protected:
	DisplayBackend();

	DisplayClient* fClient;
	// Guards fScreen; taken after the client's screen lock, never before.
	mutable std::mutex fScreenLock;
	PixelBuffer fScreen;
};

#endif
