#ifndef PIXEL_BUFFER_H
#define PIXEL_BUFFER_H

#include <GraphicsDefs.h>
#include <Region.h>

// Where pixels live: the first byte, the stride from one row to the next
// (never assumed to be width times pixel size), the size in pixels and the
// colour space. Describes memory it does not own.
struct PixelBuffer {
	void* bits = nullptr;
	int32 bytesPerRow = 0;
	int32 width = 0;
	int32 height = 0;
	color_space space = B_NO_COLOR_SPACE;

	bool IsValid() const;
	clipping_rect Bounds() const { return clipping_rect { 0, 0, width - 1, height - 1 }; }
	uint8* RowAt(int32 y) const { return (uint8*)bits + (ptrdiff_t)y * bytesPerRow; }
};

#endif
