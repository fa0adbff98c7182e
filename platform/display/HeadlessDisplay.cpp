/*
 * Makes the picture in its own memory when Present is called, and lets the base class compare
 * colours in it.
 */
#include "HeadlessDisplay.h"


bool
HeadlessDisplay::Present()
{
	std::lock_guard<std::mutex> lock(fPresentLock);
	PixelBuffer screen = Screen();
	if (!screen.IsValid())
		return false;
	if (fPicture.width != screen.width || fPicture.height != screen.height) {
		// The new pixels are all zero, so the whole screen is marked damaged for the copy below to
		// fill them.
		fPixels.assign((size_t)screen.width * screen.height, 0);
		fPicture = PixelBuffer { fPixels.data(), screen.width * 4, screen.width, screen.height,
			B_RGB32 };
		Invalidate(screen.Bounds());
	}
	BRegion presented;
	if (!_PresentOnto(fPicture, &presented))
		return false;
	_Presented(fPicture);
	return true;
}


status_t
HeadlessDisplay::WaitForPresentedColor(int32 x, int32 y, rgb_color color, bigtime_t)
{
	// Nothing presents behind the caller's back: present once, then look.
	Present();
	// Present has released fPresentLock by now; the timeout of 0 tests the colour without waiting.
	return DisplayBackend::WaitForPresentedColor(x, y, color, 0);
}
