/*
 * Collects damage to a frame buffer and copies just the damaged parts to a picture for the host,
 * with the cursor drawn on top. Writers report through Invalidate(), SetScreen() or SetCursor(),
 * which feed fDamage and wake a sleeping presenter. A presenter holds fPresentLock, calls
 * _PresentOnto(), gives the picture to the host and then calls _Presented(), which wakes those
 * waiting for a count or a color. Locks are taken in the order fPresentLock, the client's screen
 * lock, fScreenLock.
 */
#include "DisplayBackend.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "HeadlessDisplay.h"
#include "Painter.h"
#include "PixelFormat.h"
#include "PngWriter.h"
#include "SdlDisplay.h"


DisplayBackend::DisplayBackend()
	: fClient(nullptr),
	  fCursorVisible(false),
	  fPresents(0)
{
}


DisplayBackend::~DisplayBackend()
{
}


status_t
DisplayBackend::Start(DisplayClient* client)
{
	fClient = client;
	return B_OK;
}


void
DisplayBackend::Stop()
{
}


status_t
DisplayBackend::SetScreen(const PixelBuffer& screen)
{
	// Null bits are accepted and mean that there is no screen to show; other buffers must be
	// valid.
	if (screen.bits != nullptr && !screen.IsValid())
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		fScreen = screen;
	}
	// Reported after the swap and outside fScreenLock, so a presenter woken by this damage finds
	// the new buffer and can take the lock.
	Invalidate(screen.Bounds());
	return B_OK;
}


void
DisplayBackend::Raise()
{
}


PixelBuffer
DisplayBackend::Screen() const
{
	std::lock_guard<std::mutex> lock(fScreenLock);
	return fScreen;
}


status_t
DisplayBackend::WriteScreenShot(const char* path)
{
	// Copy out under the locks, encode without them.
	std::vector<uint32> pixels;
	PixelBuffer picture;
	// The client's lock keeps the pixels still during the copy, and fScreenLock keeps SetScreen()
	// from replacing the buffer. The client's lock comes first here as everywhere.
	if (fClient != nullptr)
		fClient->LockScreen();
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		if (fScreen.IsValid()) {
			pixels.resize((size_t)fScreen.width * fScreen.height);
			picture = PixelBuffer { pixels.data(), fScreen.width * 4, fScreen.width, fScreen.height,
				B_RGB32 };
			// BRect edges are inclusive, so a screen 640 wide ends at 639.
			Painter(picture).DrawPixels(
				fScreen, BRect(0, 0, fScreen.width - 1, fScreen.height - 1), BPoint(0, 0));
		}
	}
	if (fClient != nullptr)
		fClient->UnlockScreen();
	if (pixels.empty())
		return B_NO_INIT;

	BPoint where;
	bool visible;
	GetCursor(&where, &visible);
	// The cursor is not part of the frame buffer; it is drawn onto the private copy, which needs
	// no lock.
	if (visible)
		fCursorImage.Draw(picture, where, BRegion(picture.Bounds()));
	std::vector<uint8> rgb((size_t)picture.width * picture.height * 3);
	for (int32 y = 0; y < picture.height; y++) {
		PixelFormat::RowToRgb(
			B_RGB32, picture.RowAt(y), &rgb[(size_t)y * picture.width * 3], picture.width);
	}
	return PngWriter::WriteRgb(path, rgb.data(), picture.width, picture.height);
}


void
DisplayBackend::Invalidate(const BRegion& region)
{
	_Damaged(fDamage.Include(region));
}


void
DisplayBackend::Invalidate(const clipping_rect& rect)
{
	_Damaged(fDamage.Include(rect));
}


// Only the first damage after an empty state wakes the presenter; later damage joins what is
// pending. The caller may hold the client's screen lock, so an override of _DamageArrived() must
// not take fPresentLock, which would reverse the lock order.
void
DisplayBackend::_Damaged(bool began)
{
	if (began)
		_DamageArrived();
}


void
DisplayBackend::SetCursor(BPoint where, bool visible)
{
	BRegion moved;
	{
		std::lock_guard<std::mutex> lock(fCursorLock);
		// A pointer that stays hidden changes nothing on the screen, so its new position is not
		// stored either.
		if (visible == fCursorVisible && (!visible || where == fCursorWhere))
			return;
		// Where it was is shown from the screen again, where it goes gets it.
		if (fCursorVisible)
			moved.Include(HostCursor::FrameAt(fCursorWhere));
		if (visible)
			moved.Include(HostCursor::FrameAt(where));
		fCursorWhere = where;
		fCursorVisible = visible;
	}
	// fCursorLock is released by now, so a presenter that this wakes can call GetCursor() without
	// waiting for it.
	Invalidate(moved);
}


void
DisplayBackend::GetCursor(BPoint* where, bool* visible) const
{
	std::lock_guard<std::mutex> lock(fCursorLock);
	*where = fCursorWhere;
	*visible = fCursorVisible;
}


bool
DisplayBackend::_PresentOnto(const PixelBuffer& picture, BRegion* presented, bigtime_t* since)
{
	BRegion damage;
	if (fClient != nullptr)
		fClient->LockScreen();
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		if (fDamage.Take(&damage, since)) {
			// Damage may reach past the screen, or past a picture of another size after a mode
			// change; only what both have is copied.
			damage.IntersectWith(fScreen.Bounds());
			damage.IntersectWith(picture.Bounds());
			if (damage.CountRects() > 0 && fScreen.IsValid()) {
				Painter painter(picture);
				painter.SetClipping(damage);
				painter.DrawPixels(
					fScreen, BRect(0, 0, fScreen.width - 1, fScreen.height - 1), BPoint(0, 0));
			}
		}
	}
	if (fClient != nullptr)
		fClient->UnlockScreen();
	if (damage.CountRects() == 0)
		return false;

	BPoint where;
	bool visible;
	GetCursor(&where, &visible);
	// Clipped to the damage, because outside it the picture still holds the cursor drawn by an
	// earlier call.
	if (visible)
		fCursorImage.Draw(picture, where, damage);
	*presented = damage;
	return true;
}


void
DisplayBackend::_Presented(const PixelBuffer& picture)
{
	fPicture = picture;
	fPresents++;
	// Waiters have different conditions, a count or a color at some pixel, so all of them must
	// wake and test their own.
	fPresentChanged.notify_all();
}


void
DisplayBackend::_ForgetPicture()
{
	fPicture = PixelBuffer();
}


int64
DisplayBackend::CountPresents() const
{
	std::lock_guard<std::mutex> lock(fPresentLock);
	return fPresents;
}


// count is a total since construction, not a number of further presentations. To wait for the next
// one, read CountPresents() first: after 5, pass 6.
status_t
DisplayBackend::WaitForPresents(int64 count, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fPresentLock);
	bool reached = fPresentChanged.wait_for(
		lock, std::chrono::microseconds(timeout), [&] { return fPresents >= count; });
	return reached ? B_OK : B_TIMED_OUT;
}


status_t
DisplayBackend::PresentedColorAt(int32 x, int32 y, rgb_color* color) const
{
	std::lock_guard<std::mutex> lock(fPresentLock);
	return _ShownColorAt(x, y, color);
}


// Expects fPresentLock to be held and does not take it, so that the wait in
// WaitForPresentedColor() can call it; locking the mutex twice in one thread would hang.
status_t
DisplayBackend::_ShownColorAt(int32 x, int32 y, rgb_color* color) const
{
	if (!fPicture.IsValid())
		return B_NO_INIT;
	if (x < 0 || y < 0 || x >= fPicture.width || y >= fPicture.height)
		return B_BAD_VALUE;
	*color = PixelFormat::ColorAt(
		fPicture.space, fPicture.RowAt(y) + x * PixelFormat::BytesPerPixel(fPicture.space));
	return B_OK;
}


status_t
DisplayBackend::WaitForPresentedColor(int32 x, int32 y, rgb_color color, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fPresentLock);
	// Runs once before waiting and again after each wake-up, so a color already shown returns at
	// once. B_NO_INIT and B_BAD_VALUE count as not shown yet and end in B_TIMED_OUT. Alpha is not
	// compared.
	bool shown = fPresentChanged.wait_for(lock, std::chrono::microseconds(timeout), [&] {
		rgb_color shownColor;
		return _ShownColorAt(x, y, &shownColor) == B_OK && shownColor.red == color.red
			&& shownColor.green == color.green && shownColor.blue == color.blue;
	});
	return shown ? B_OK : B_TIMED_OUT;
}


bool
DisplayBackend::_TakeDamage(BRegion* damage, bigtime_t* since)
{
	// The damage is taken even if all of it lies outside the screen; it is then dropped and the
	// result is false.
	if (!fDamage.Take(damage, since))
		return false;
	std::lock_guard<std::mutex> lock(fScreenLock);
	damage->IntersectWith(fScreen.Bounds());
	return damage->CountRects() > 0;
}


bool
DisplayBackend::_PointerFrame(clipping_rect* frame, clipping_rect* onScreen) const
{
	BPoint where;
	bool visible;
	GetCursor(&where, &visible);
	if (!visible)
		return false;
	*frame = HostCursor::FrameAt(where);
	clipping_rect bounds;
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		bounds = fScreen.Bounds();
	}
	// Intersects the two with inclusive edges. On a screen with right edge 639, a frame from 630
	// to 645 is cut to 630 to 639; one starting at 640 gives left 640 above right 639, hence
	// false.
	onScreen->left = std::max(frame->left, bounds.left);
	onScreen->top = std::max(frame->top, bounds.top);
	onScreen->right = std::min(frame->right, bounds.right);
	onScreen->bottom = std::min(frame->bottom, bounds.bottom);
	return onScreen->left <= onScreen->right && onScreen->top <= onScreen->bottom;
}


void
DisplayBackend::_ComposePointer(const PixelBuffer& picture, const clipping_rect& frame)
{
	BPoint where;
	bool visible;
	GetCursor(&where, &visible);
	if (fClient != nullptr)
		fClient->LockScreen();
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		if (fScreen.IsValid()) {
			// The source rectangle takes its size from the picture: frame.left 100 and a width of
			// 16 read columns 100 to 115.
			Painter(picture).DrawPixels(fScreen,
				BRect(frame.left, frame.top, frame.left + picture.width - 1,
					frame.top + picture.height - 1),
				BPoint(0, 0));
		}
	}
	if (fClient != nullptr)
		fClient->UnlockScreen();
	// Moves the hot spot into the picture's coordinates: x 105 with frame.left 100 becomes 5.
	fCursorImage.Draw(picture, where - BPoint(frame.left, frame.top), BRegion(picture.Bounds()));
}


// The frame buffer is read as the host reads it, while producers may be
// writing into it: what a read meets then is a scan-out's tearing, and
// their damage brings the whole of it soon after.
__attribute__((no_sanitize("thread"))) bool
DisplayBackend::_ScreenColorAt(int32 x, int32 y, rgb_color* color) const
{
	bool inside = false;
	if (fClient != nullptr)
		fClient->LockScreen();
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		inside = fScreen.IsValid() && x >= 0 && y >= 0 && x < fScreen.width && y < fScreen.height;
		if (inside) {
			int32 pixelSize = PixelFormat::BytesPerPixel(fScreen.space);
			const uint8* pixel = fScreen.RowAt(y) + x * pixelSize;
			// The shared bytes are read in this function because the attribute above covers it
			// alone; ColorAt() sees only the local copy. Bytes beyond a smaller pixel stay zero.
			uint8 copy[4] = {};
			for (int32 i = 0; i < pixelSize && i < 4; i++)
				copy[i] = pixel[i];
			*color = PixelFormat::ColorAt(fScreen.space, copy);
		}
	}
	if (fClient != nullptr)
		fClient->UnlockScreen();
	return inside;
}


std::unique_ptr<DisplayBackend>
DisplayBackend::Create(const char* setting, DisplayClient* client, const PixelBuffer& screen)
{
	bool wantSdl;
	// An empty setting counts as unset. Either display variable with a value is enough to try SDL.
	if (setting == nullptr || setting[0] == '\0') {
		const char* x11 = getenv("DISPLAY");
		const char* wayland = getenv("WAYLAND_DISPLAY");
		wantSdl = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
	} else if (strcmp(setting, "sdl") == 0) {
		wantSdl = true;
	} else {
		if (strcmp(setting, "headless") != 0)
			fprintf(
				stderr, "vix2: VIX2_DISPLAY: unknown display \"%s\", using headless\n", setting);
		wantSdl = false;
	}

	if (wantSdl) {
		std::unique_ptr<DisplayBackend> sdl = std::make_unique<SdlDisplay>();
		// The screen is set before Start(), so the backend has a frame buffer from its first
		// moment.
		sdl->SetScreen(screen);
		status_t status = sdl->Start(client);
		if (status == B_OK)
			return sdl;
		// Falling back is reported only to a user who asked for SDL by name; with no setting it is
		// a normal outcome.
		if (setting != nullptr && setting[0] != '\0')
			fprintf(stderr, "vix2: VIX2_DISPLAY: SDL display unavailable, using headless\n");
	}

	std::unique_ptr<DisplayBackend> headless = std::make_unique<HeadlessDisplay>();
	headless->SetScreen(screen);
	headless->Start(client);
	return headless;
}
