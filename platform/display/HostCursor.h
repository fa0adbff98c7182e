#ifndef HOST_CURSOR_H
#define HOST_CURSOR_H

#include <Point.h>
#include <Region.h>

#include "PixelBuffer.h"

// The mouse pointer as a graphics card's hardware cursor is: laid over the
// picture on its way out, never part of the frame buffer, so that nothing
// drawn into the frame buffer erases it and moving it redraws nothing
// there.
class HostCursor {
public:
	HostCursor();

	// The classic arrow, hot spot at its tip.
	static constexpr int32 kWidth = 12;
	static constexpr int32 kHeight = 19;

	// The pixels the arrow covers with its hot spot at where.
	static clipping_rect FrameAt(BPoint where);

	// Draws the arrow with its hot spot at where onto picture, inside clip
	// only.
	void Draw(const PixelBuffer& picture, BPoint where, const BRegion& clip) const;

private:
	BRegion fBlack;
	BRegion fWhite;
};

#endif
