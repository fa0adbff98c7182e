#ifndef FRAME_BUFFER_WATCH_H
#define FRAME_BUFFER_WATCH_H

#include <GraphicsDefs.h>
#include <Region.h>

#include "PixelBuffer.h"

// Looks at the screen's memory while a producer paints into it from its own
// thread. Like a display scanning the frame buffer out, these reads race
// with the producer's writes by design; they are kept out of the thread
// sanitizer's view, and nothing here copies the pixels it reads.
namespace FrameBufferWatch {

// A sum over the bytes of the region's pixels: it changes when a frame is
// painted there.
uint64 Checksum(const PixelBuffer& screen, const BRegion& region);

// Fills every pixel of the region with pattern.
void Fill(const PixelBuffer& screen, const BRegion& region, uint8 pattern);
// Fills every pixel of the screen outside the region with pattern.
void FillOutside(const PixelBuffer& screen, const BRegion& inside, uint8 pattern);

// How many bytes outside the region no longer hold pattern.
int64 CountChangedOutside(const PixelBuffer& screen, const BRegion& inside, uint8 pattern);

// How many rows from top to bottom differ, within the region, from the row
// above them: none where the picture is the same on every row (a vertical
// ramp), some where it was painted with another row stride than the
// screen's.
int32 CountRowsUnlikeTheOneAbove(
	const PixelBuffer& screen, const BRegion& region, int32 top, int32 bottom);

// The colour of one pixel of the screen, read while the producer paints.
rgb_color ColorAt(const PixelBuffer& screen, int32 x, int32 y);

// How many pixels of the region are not of that colour.
int64 CountPixelsUnlike(const PixelBuffer& screen, const BRegion& region, rgb_color color);

}

#endif
