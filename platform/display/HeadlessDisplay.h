#ifndef HEADLESS_DISPLAY_H
#define HEADLESS_DISPLAY_H

#include <vector>

#include "DisplayBackend.h"

// The screen in memory only: tests read its pixels and inject input
// through the window server themselves. Nothing is presented unless a
// test asks: then the picture a host would show is made in memory, from
// the damage as a host window's is.
class HeadlessDisplay : public DisplayBackend {
public:
	const char* Name() const override { return "headless"; }

	// Brings the picture up to date with the damage so far; false when
	// nothing changed.
	bool Present();
	status_t WaitForPresentedColor(int32 x, int32 y, rgb_color color, bigtime_t timeout) override;

private:
	std::vector<uint32> fPixels;
	PixelBuffer fPicture;
};

#endif
