/*
 * Presents a bitmap as a read-only stream: a 32-byte head, whose fields are taken from the bitmap
 * once in the constructor, followed by the bitmap's own bytes. ReadAt() joins the two parts, and
 * Seek() and Position() keep the place for sequential reads. The stream does not delete the
 * bitmap, which must stay alive until it is detached or no longer read.
 */
#include <BitmapStream.h>

#include <string.h>

#include <algorithm>

#include <Bitmap.h>
#include <ByteOrder.h>


namespace {

// The head as it is stored: five big-endian fields, the bounds four floats.
const size_t kHeadSize = 32;


void
StoreHead(const TranslatorBitmap& head, uint8* stored)
{
	uint32 words[8] = {
		B_HOST_TO_BENDIAN_INT32(head.magic),
		0,
		0,
		0,
		0,
		B_HOST_TO_BENDIAN_INT32(head.rowBytes),
		B_HOST_TO_BENDIAN_INT32(static_cast<uint32>(head.colors)),
		B_HOST_TO_BENDIAN_INT32(head.dataSize),
	};
	const float bounds[4]
		= { head.bounds.left, head.bounds.top, head.bounds.right, head.bounds.bottom };
	for (int i = 0; i < 4; i++) {
		uint32 bits;
		// Copies the float's bits, since a cast would convert the value: 1.0 must become
		// 0x3f800000 before the byte swap.
		memcpy(&bits, &bounds[i], sizeof(bits));
		words[1 + i] = B_HOST_TO_BENDIAN_INT32(bits);
	}
	memcpy(stored, words, kHeadSize);
}

} // namespace


BBitmapStream::BBitmapStream(BBitmap* bitmap)
	: fBitmap(bitmap),
	  fHeader(),
	  fPosition(0)
{
	// A bitmap that failed to initialize counts as none: the size is 0 and reads return B_NO_INIT.
	if (fBitmap != nullptr && fBitmap->InitCheck() != B_OK)
		fBitmap = nullptr;
	if (fBitmap != nullptr) {
		fHeader.magic = B_TRANSLATOR_BITMAP;
		fHeader.bounds = fBitmap->Bounds();
		fHeader.rowBytes = static_cast<uint32>(fBitmap->BytesPerRow());
		fHeader.colors = fBitmap->ColorSpace();
		fHeader.dataSize = static_cast<uint32>(fBitmap->BitsLength());
	}
}


BBitmapStream::~BBitmapStream()
{
}


ssize_t
BBitmapStream::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fBitmap == nullptr)
		return B_NO_INIT;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;
	off_t end = Size();
	if (position >= end)
		return 0;
	// A read across the end is shortened rather than refused.
	size = static_cast<size_t>(std::min<off_t>(size, end - position));
	uint8* target = static_cast<uint8*>(buffer);
	size_t done = 0;
	if (position < off_t(kHeadSize)) {
		uint8 head[kHeadSize];
		StoreHead(fHeader, head);
		size_t part = std::min(size, kHeadSize - size_t(position));
		memcpy(target, head + position, part);
		done = part;
	}
	// What the head did not supply comes from the pixels: 10 bytes at position 30 are 2 of the
	// head and 8 from pixel offset 30 + 2 - 32 = 0.
	if (done < size) {
		const uint8* bits = static_cast<const uint8*>(fBitmap->Bits());
		memcpy(target + done, bits + (position + done - kHeadSize), size - done);
	}
	return static_cast<ssize_t>(size);
}


ssize_t
BBitmapStream::WriteAt(off_t, const void*, size_t)
{
	return B_NOT_ALLOWED;
}


off_t
BBitmapStream::Seek(off_t position, uint32 seekMode)
{
	off_t target;
	if (seekMode == SEEK_SET)
		target = position;
	else if (seekMode == SEEK_CUR)
		target = fPosition + position;
	else if (seekMode == SEEK_END)
		target = Size() + position;
	else
		return B_BAD_VALUE;
	// Only a negative target is refused, and the position then stays. One past the end is
	// accepted; ReadAt() returns 0 there.
	if (target < 0)
		return B_BAD_VALUE;
	fPosition = target;
	return fPosition;
}


off_t
BBitmapStream::Position() const
{
	return fPosition;
}


off_t
BBitmapStream::Size() const
{
	return fBitmap != nullptr ? off_t(kHeadSize) + fHeader.dataSize : 0;
}


status_t
BBitmapStream::SetSize(off_t)
{
	return B_NOT_ALLOWED;
}


status_t
BBitmapStream::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = Size();
	return B_OK;
}


status_t
BBitmapStream::DetachBitmap(BBitmap** outBitmap)
{
	if (outBitmap == nullptr)
		return B_BAD_VALUE;
	if (fBitmap == nullptr)
		return B_ERROR;
	*outBitmap = fBitmap;
	// From here on the stream is empty, and a second detach returns B_ERROR.
	fBitmap = nullptr;
	fPosition = 0;
	return B_OK;
}
