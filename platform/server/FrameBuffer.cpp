/*
 * Allocates the screen's memory and describes it in fBuffer for those who draw. SetMode() finishes
 * everything that can fail before Release() drops the old area, so pointers from Bits() stay good
 * after a failure but not after a success.
 */
#include "FrameBuffer.h"

#include <string.h>

#include "AreaPrivate.h"

#include "PixelFormat.h"


FrameBuffer::FrameBuffer()
	: fArea(-1)
{
	memset(&fMode, 0, sizeof(fMode));
}


FrameBuffer::~FrameBuffer()
{
	Release();
}


status_t
FrameBuffer::SetMode(const display_mode& mode, int32 rowAlignment)
{
	color_space space = (color_space)mode.space;
	if (!PixelFormat::IsScreenSpace(space) || mode.virtual_width == 0 || mode.virtual_height == 0)
		return B_BAD_VALUE;
	// The painter and pixman want rows on four-byte boundaries.
	if (rowAlignment < 4 || rowAlignment % 4 != 0)
		return B_BAD_VALUE;

	int32 bytesPerRow = DisplayModes::BytesPerRow(mode, rowAlignment);
	size_t size = (size_t)bytesPerRow * mode.virtual_height;
	void* address = nullptr;
	area_id area = create_guarded_area("vix2 frame buffer", &address, size);
	if (area < 0)
		return area;
	area_info info;
	status_t status = get_area_info(area, &info);
	if (status != B_OK) {
		delete_area(area);
		return status;
	}

	Release();
	fArea = area;
	fMode = mode;
	// Moves the start forward so that the pixels end with the area: 499200 bytes in an area of
	// 499712 start 512 bytes in.
	fBuffer.bits = (uint8*)info.address + (info.size - size);
	fBuffer.bytesPerRow = bytesPerRow;
	fBuffer.width = mode.virtual_width;
	fBuffer.height = mode.virtual_height;
	fBuffer.space = space;
	return B_OK;
}


void
FrameBuffer::Release()
{
	if (fArea >= 0)
		delete_area(fArea);
	fArea = -1;
	fBuffer = PixelBuffer();
}
