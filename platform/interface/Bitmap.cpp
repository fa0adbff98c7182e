/*
 * Keeps pixels in a memory area of their own, with each row padded to four bytes. The constructor
 * does all the checking and leaves its result in fInitStatus. If it fails, the bounds stay invalid
 * and the bits null, and BitsLength and SetBits test for this first.
 */
#include <Bitmap.h>

#include <math.h>
#include <string.h>


BBitmap::BBitmap(BRect bounds, color_space space, bool, bool)
	: fBounds(0, 0, -1, -1),
	  fSpace(space),
	  fBytesPerRow(0),
	  fArea(-1),
	  fBits(nullptr),
	  fInitStatus(B_BAD_VALUE)
{
	size_t pixelChunk = 0;
	size_t rowAlignment = 0;
	size_t pixelsPerChunk = 0;
	// The edges of a BRect are inclusive, so bounds from 0 to 9 are ten pixels wide.
	int64 width = (int64)floorf(bounds.Width()) + 1;
	int64 height = (int64)floorf(bounds.Height()) + 1;
	if (!bounds.IsValid() || width <= 0 || height <= 0 || width > 65536 || height > 65536
		|| get_pixel_size_for(space, &pixelChunk, &rowAlignment, &pixelsPerChunk) != B_OK
		|| pixelsPerChunk == 0) {
		return;
	}
	// Rounds up to whole pixel chunks, then to a multiple of four bytes. Five pixels of three
	// bytes each take 15 bytes, and the row becomes 16.
	int64 rowBytes = (width + (int64)pixelsPerChunk - 1) / (int64)pixelsPerChunk * pixelChunk;
	fBytesPerRow = (int32)((rowBytes + 3) / 4 * 4);
	size_t size = (size_t)fBytesPerRow * (size_t)height;
	// Areas are made of whole pages. BitsLength leaves this padding out.
	size_t areaSize = (size + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE;
	fArea = create_area(
		"bitmap", &fBits, B_ANY_ADDRESS, areaSize, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	if (fArea < 0) {
		fBits = nullptr;
		fInitStatus = B_NO_MEMORY;
		return;
	}
	// Only the size of the given bounds is kept; the origin moves to 0, 0.
	fBounds = BRect(0, 0, width - 1, height - 1);
	fInitStatus = B_OK;
}


BBitmap::~BBitmap()
{
	if (fArea >= 0)
		delete_area(fArea);
}


status_t
BBitmap::InitCheck() const
{
	return fInitStatus;
}


bool
BBitmap::IsValid() const
{
	return fInitStatus == B_OK;
}


void*
BBitmap::Bits() const
{
	return fBits;
}


int32
BBitmap::BitsLength() const
{
	return IsValid() ? fBytesPerRow * (int32)(fBounds.Height() + 1) : 0;
}


int32
BBitmap::BytesPerRow() const
{
	return fBytesPerRow;
}


color_space
BBitmap::ColorSpace() const
{
	return fSpace;
}


BRect
BBitmap::Bounds() const
{
	return fBounds;
}


area_id
BBitmap::Area() const
{
	return fArea;
}


void
BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space)
{
	if (!IsValid() || data == nullptr || length <= 0 || offset < 0 || space != fSpace)
		return;
	// The offset is in bytes, and data running past the end is cut: with 100 bytes of bits, 20
	// bytes at offset 90 copy only 10.
	int32 room = BitsLength() - offset;
	if (room <= 0)
		return;
	memcpy((uint8*)fBits + offset, data, (size_t)(length < room ? length : room));
}
