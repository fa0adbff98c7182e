#ifndef DISPLAY_BACKEND_H
#define DISPLAY_BACKEND_H

#include <condition_variable>
#include <memory>
#include <mutex>

#include <Point.h>
#include <Region.h>
#include <SupportDefs.h>

#include "DisplayClient.h"
#include "HostCursor.h"
#include "PixelBuffer.h"
#include "ScreenDamage.h"

// Presents the simulated screen somewhere: in memory only, or in a host
// window. Every call may be made from any thread; SetScreen, Invalidate and
// SetCursor may be called with the client's screen lock held, Start and
// Stop must not be.
//
// Presentation follows damage, as a graphics card's scan-out shows what is
// in its memory at no cost to anyone: whoever writes into the screen says
// where, and a presentation copies only that, under the client's lock, and
// lays the cursor over it afterwards without the lock.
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

	// Brings the host window, if there is one, in front of the host's other
	// windows.
	virtual void Raise();

	// The current screen as a PNG file, read under the client's lock, with
	// the cursor as the host shows it.
	status_t WriteScreenShot(const char* path);

	// These pixels of the screen were drawn anew.
	void Invalidate(const BRegion& region);
	void Invalidate(const clipping_rect& rect);
	// Where the pointer's hot spot is and whether the pointer shows.
	void SetCursor(BPoint where, bool visible);
	void GetCursor(BPoint* where, bool* visible) const;

	// Presentations so far, and a wait for the count to reach count
	// (B_TIMED_OUT).
	int64 CountPresents() const;
	status_t WaitForPresents(int64 count, bigtime_t timeout);
	// What the host shows at a pixel of the screen: B_NO_INIT before the
	// first presentation, B_BAD_VALUE outside the picture.
	status_t PresentedColorAt(int32 x, int32 y, rgb_color* color) const;
	// Waits until the host shows color at that pixel (B_TIMED_OUT).
	virtual status_t WaitForPresentedColor(int32 x, int32 y, rgb_color color, bigtime_t timeout);

	// VIX2_DISPLAY: "headless", "sdl", or unset for SDL where a display is
	// available (DISPLAY or WAYLAND_DISPLAY set and SDL starts), headless
	// otherwise. A backend that cannot start falls back to headless.
	static std::unique_ptr<DisplayBackend> Create(
		const char* setting, DisplayClient* client, const PixelBuffer& screen);

protected:
	DisplayBackend();

	// Damage arrived while there was none: a presenter asleep should wake.
	virtual void _DamageArrived() { }

	// With fPresentLock held: copies what changed since the last call from
	// the screen onto picture, which shows the screen at its size, and lays
	// the cursor over it. presented receives what changed on picture; false
	// when nothing did. since, when given, is when the oldest change came.
	bool _PresentOnto(const PixelBuffer& picture, BRegion* presented, bigtime_t* since = nullptr);
	// With fPresentLock held, after the host has been given picture.
	void _Presented(const PixelBuffer& picture);
	void _ForgetPicture();
	bool _HasDamage() const { return !fDamage.IsEmpty(); }
	bool _IsDamaged(int32 x, int32 y) const { return fDamage.Contains(x, y); }

	// For a host that shows the frame buffer itself. With fPresentLock
	// held: what changed since the last call, cut to the screen; false
	// when nothing did.
	bool _TakeDamage(BRegion* damage, bigtime_t* since = nullptr);
	// Where the pointer shows: its whole frame, and in onScreen the part
	// of it on the screen; false when it does not show there.
	bool _PointerFrame(clipping_rect* frame, clipping_rect* onScreen) const;
	// The screen's pixels under frame with the pointer over them, onto
	// picture, whose top-left pixel is frame's.
	void _ComposePointer(const PixelBuffer& picture, const clipping_rect& frame);
	// What the screen itself holds at a pixel (read under the client's
	// lock); false outside it.
	bool _ScreenColorAt(int32 x, int32 y, rgb_color* color) const;
	// With fPresentLock held: what the host shows at a pixel, B_NO_INIT
	// before the first presentation, B_BAD_VALUE outside the picture.
	virtual status_t _ShownColorAt(int32 x, int32 y, rgb_color* color) const;

	DisplayClient* fClient;
	// Guards fScreen; taken after the client's screen lock, never before.
	mutable std::mutex fScreenLock;
	PixelBuffer fScreen;

	// Guards what the host was last given; taken before the client's lock.
	mutable std::mutex fPresentLock;
	std::condition_variable fPresentChanged;

private:
	void _Damaged(bool began);

	ScreenDamage fDamage;
	HostCursor fCursorImage;
	mutable std::mutex fCursorLock;
	BPoint fCursorWhere;
	bool fCursorVisible;
	// What the host was last given, under fPresentLock.
	PixelBuffer fPicture;
	int64 fPresents;
};

#endif
