#ifndef MEMORY_SCREEN_H
#define MEMORY_SCREEN_H

#include <vector>

#include "PixelBuffer.h"
#include "PixelFormat.h"

// A screen-sized buffer in memory, cleared to zero, with a stride wider
// than its rows so that code assuming width times pixel size goes wrong.
class MemoryScreen {
public:
	MemoryScreen(int32 width, int32 height, color_space space)
	{
		fBuffer.width = width;
		fBuffer.height = height;
		fBuffer.space = space;
		fBuffer.bytesPerRow = (width * PixelFormat::BytesPerPixel(space) + 64 + 63) / 64 * 64;
		fMemory.assign((size_t)fBuffer.bytesPerRow * height, 0);
		fBuffer.bits = fMemory.data();
	}

	const PixelBuffer& Buffer() const { return fBuffer; }
	rgb_color ColorAt(int32 x, int32 y) const
	{
		return PixelFormat::ColorAt(
			fBuffer.space, fBuffer.RowAt(y) + x * PixelFormat::BytesPerPixel(fBuffer.space));
	}

private:
	std::vector<uint8> fMemory;
	PixelBuffer fBuffer;
};

#endif
