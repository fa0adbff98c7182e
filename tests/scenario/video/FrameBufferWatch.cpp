/*
 * Fills, sums and compares pixels straight in the screen's memory. Sums, fills and counts of
 * changed bytes go through ForEachRun, which cuts a region into runs of bytes, one for each row of
 * each rectangle, and hands them to a small run function. Row comparison and single pixels work
 * out their own addresses. No state is kept between calls, so a caller that looks for a change
 * must fill or sum first and look again later.
 */
#include "FrameBufferWatch.h"

#include "PixelFormat.h"


namespace {

BRegion
Outside(const PixelBuffer& screen, const BRegion& inside)
{
	BRegion outside(screen.Bounds());
	outside.Exclude(&inside);
	return outside;
}


// The run functions go byte by byte through volatile pointers, so each access really happens and
// the loop is not turned into a memset or memcpy, which the thread sanitizer would intercept in
// spite of the attribute.
__attribute__((no_sanitize("thread"))) void
FillRun(volatile uint8* bytes, int32 count, uint8 pattern)
{
	for (int32 i = 0; i < count; i++)
		bytes[i] = pattern;
}


__attribute__((no_sanitize("thread"))) uint64
SumRun(const volatile uint8* bytes, int32 count)
{
	uint64 sum = 0;
	// Multiplying makes the order count: bytes 1, 2 give 33, and 2, 1 give 63. Overflow just
	// wraps, as the sum is unsigned.
	for (int32 i = 0; i < count; i++)
		sum = sum * 31 + bytes[i];
	return sum;
}


__attribute__((no_sanitize("thread"))) int64
CountRun(const volatile uint8* bytes, int32 count, uint8 pattern)
{
	int64 changed = 0;
	for (int32 i = 0; i < count; i++)
		changed += bytes[i] != pattern;
	return changed;
}


__attribute__((no_sanitize("thread"))) bool
SameRun(const volatile uint8* first, const volatile uint8* second, int32 count)
{
	for (int32 i = 0; i < count; i++) {
		if (first[i] != second[i])
			return false;
	}
	return true;
}


__attribute__((no_sanitize("thread"))) void
CopyRun(const volatile uint8* bytes, int32 count, uint8* copy)
{
	for (int32 i = 0; i < count; i++)
		copy[i] = bytes[i];
}


template <typename Visit>
void
ForEachRun(const PixelBuffer& screen, const BRegion& region, Visit visit)
{
	int32 pixelSize = PixelFormat::BytesPerPixel(screen.space);
	BRegion clipped(region);
	// Clipping keeps the runs inside the buffer, so callers may pass a region that reaches beyond
	// the screen.
	clipped.IntersectWith(screen.Bounds());
	for (int32 i = 0; i < clipped.CountRects(); i++) {
		clipping_rect rect = clipped.RectAtInt(i);
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			// Rectangle edges are inclusive: at 4 bytes a pixel, columns 10 to 19 start at byte 40
			// and are 80 bytes long.
			visit(
				screen.RowAt(y) + rect.left * pixelSize, (rect.right - rect.left + 1) * pixelSize);
		}
	}
}

}


uint64
FrameBufferWatch::Checksum(const PixelBuffer& screen, const BRegion& region)
{
	uint64 sum = 0;
	// The sum depends on how the region is divided into rectangles, so only sums of the same
	// region can be compared. An empty region gives 0.
	ForEachRun(screen, region,
		[&](uint8* bytes, int32 count) { sum = sum * 1000003 + SumRun(bytes, count); });
	return sum;
}


void
FrameBufferWatch::Fill(const PixelBuffer& screen, const BRegion& region, uint8 pattern)
{
	ForEachRun(screen, region, [&](uint8* bytes, int32 count) { FillRun(bytes, count, pattern); });
}


void
FrameBufferWatch::FillOutside(const PixelBuffer& screen, const BRegion& inside, uint8 pattern)
{
	Fill(screen, Outside(screen, inside), pattern);
}


int64
FrameBufferWatch::CountChangedOutside(
	const PixelBuffer& screen, const BRegion& inside, uint8 pattern)
{
	int64 changed = 0;
	// Counts bytes, not pixels; a byte painted with the pattern's own value goes unnoticed.
	ForEachRun(screen, Outside(screen, inside),
		[&](uint8* bytes, int32 count) { changed += CountRun(bytes, count, pattern); });
	return changed;
}


int32
FrameBufferWatch::CountRowsUnlikeTheOneAbove(
	const PixelBuffer& screen, const BRegion& region, int32 top, int32 bottom)
{
	// Pairs of rows both inside the region: the region and itself moved
	// down a row.
	BRegion band(region);
	band.IntersectWith(clipping_rect { 0, top, screen.width - 1, bottom });
	BRegion below(band);
	below.OffsetBy(0, 1);
	// For a band of rows 10 to 19, the moved copy covers 11 to 20 and the overlap 11 to 19, so row
	// y - 1 is in the region wherever row y is.
	below.IntersectWith(&band);
	int32 pixelSize = PixelFormat::BytesPerPixel(screen.space);
	int32 unlike = 0;
	int32 lastRow = -1;
	for (int32 i = 0; i < below.CountRects(); i++) {
		clipping_rect rect = below.RectAtInt(i);
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			int32 offset = rect.left * pixelSize;
			int32 count = (rect.right - rect.left + 1) * pixelSize;
			if (y != lastRow
				&& !SameRun(screen.RowAt(y) + offset, screen.RowAt(y - 1) + offset, count)) {
				unlike++;
				lastRow = y;
			}
		}
	}
	return unlike;
}


rgb_color
FrameBufferWatch::ColorAt(const PixelBuffer& screen, int32 x, int32 y)
{
	int32 pixelSize = PixelFormat::BytesPerPixel(screen.space);
	// Formats with fewer than 4 bytes a pixel leave the rest zero. Nothing is clipped here: x and
	// y must lie on the screen.
	uint8 pixel[4] = {};
	CopyRun(screen.RowAt(y) + x * pixelSize, pixelSize, pixel);
	return PixelFormat::ColorAt(screen.space, pixel);
}


int64
FrameBufferWatch::CountPixelsUnlike(
	const PixelBuffer& screen, const BRegion& region, rgb_color color)
{
	int64 unlike = 0;
	for (int32 i = 0; i < region.CountRects(); i++) {
		clipping_rect rect = region.RectAtInt(i);
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			for (int32 x = rect.left; x <= rect.right; x++) {
				rgb_color pixel = ColorAt(screen, x, y);
				// Each pixel adds 0 or 1, however many channels differ; alpha is left out.
				unlike += pixel.red != color.red || pixel.green != color.green
					|| pixel.blue != color.blue;
			}
		}
	}
	return unlike;
}
