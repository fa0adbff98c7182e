#ifndef VIX2_APP_FRAME_READER_H
#define VIX2_APP_FRAME_READER_H

#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

// Cuts the byte stream of a connection between applications into frames:
// each is a little-endian uint32 length followed by that many bytes. A
// length over the bound is refused as soon as its four bytes are in, before
// anything is set aside for it, and so is an empty frame; memory only ever
// grows with bytes that actually arrived.
class FrameReader {
public:
	// Frames carry one message each; scripting replies and the program's own
	// messages stay far below this.
	static const uint32 kMaxFrameSize = 4 * 1024 * 1024;
	static const size_t kLengthSize = 4;

	explicit FrameReader(uint32 maxFrameSize = kMaxFrameSize);

	void Append(const void* data, size_t size);

	// B_OK with the next whole frame's bytes (without the length) in frame;
	// B_WOULD_BLOCK while it is incomplete; B_BAD_DATA for a length that is
	// refused, after which the stream cannot be read on.
	status_t Next(std::vector<char>* frame);

	// Some of a frame has arrived but not all of it.
	bool IsInFrame() const { return fBuffer.size() > fStart; }
	uint32 RefusedLength() const { return fRefusedLength; }
	size_t BufferedCapacity() const { return fBuffer.capacity(); }

private:
	void _Compact();

	std::vector<char> fBuffer;
	size_t fStart;
	uint32 fMaxFrameSize;
	uint32 fRefusedLength;
	bool fBroken;
};

}

#endif
