/*
 * Buffers stream bytes from Append and hands out whole frames through Next, which can be repeated
 * until it returns B_WOULD_BLOCK. Next only advances fStart; the consumed bytes are erased at the
 * next Append, so several frames taken in a row cost a single move.
 */
#include "FrameReader.h"

#include <string.h>

#include <Errors.h>


namespace BPrivate {


FrameReader::FrameReader(uint32 maxFrameSize)
	: fStart(0),
	  fMaxFrameSize(maxFrameSize),
	  fRefusedLength(0),
	  fBroken(false)
{
}


void
FrameReader::Append(const void* data, size_t size)
{
	if (fBroken || size == 0)
		return;
	_Compact();
	const char* bytes = static_cast<const char*>(data);
	fBuffer.insert(fBuffer.end(), bytes, bytes + size);
}


status_t
FrameReader::Next(std::vector<char>* frame)
{
	if (fBroken)
		return B_BAD_DATA;
	size_t available = fBuffer.size() - fStart;
	if (available < kLengthSize)
		return B_WOULD_BLOCK;

	const unsigned char* header = reinterpret_cast<const unsigned char*>(fBuffer.data() + fStart);
	uint32 length = uint32(header[0]) | uint32(header[1]) << 8 | uint32(header[2]) << 16
		| uint32(header[3]) << 24;
	if (length == 0 || length > fMaxFrameSize) {
		fRefusedLength = length;
		fBroken = true;
		fBuffer.clear();
		fBuffer.shrink_to_fit();
		fStart = 0;
		return B_BAD_DATA;
	}
	// With a length of 10 and 12 bytes available, only 8 belong to the body, so fStart stays and
	// the same header is read again later.
	if (available - kLengthSize < length)
		return B_WOULD_BLOCK;

	const char* body = fBuffer.data() + fStart + kLengthSize;
	frame->assign(body, body + length);
	fStart += kLengthSize + length;
	return B_OK;
}


void
FrameReader::_Compact()
{
	if (fStart == 0)
		return;
	fBuffer.erase(fBuffer.begin(), fBuffer.begin() + fStart);
	fStart = 0;
}


}
