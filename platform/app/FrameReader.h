#ifndef VIX2_APP_FRAME_READER_H
#define VIX2_APP_FRAME_READER_H

#include <deque>

#include <SupportDefs.h>

#include "FrameBody.h"

namespace BPrivate {

class FrameBudget;

// Cuts the byte stream of a connection between applications into frames:
// each is a little-endian uint32 length followed by that many bytes. A
// length over the bound is refused as soon as its four bytes are in, and so
// is an empty frame. Each frame's bytes go into memory of that frame alone
// as they arrive; with a budget, what an unfinished long frame holds is
// taken from it, and given back once the frame is whole or the reader is
// reset.
class FrameReader {
public:
	// Frames carry one message each; scripting replies and the program's own
	// messages stay far below this.
	static constexpr uint32 kMaxFrameSize = 4 * 1024 * 1024;
	static constexpr size_t kLengthSize = 4;

	explicit FrameReader(uint32 maxFrameSize = kMaxFrameSize, FrameBudget* budget = nullptr);
	~FrameReader();

	// B_BAD_DATA once a length was refused, B_NO_MEMORY when the bytes
	// would take the budget past its limit (or no memory is left); in both
	// cases the stream cannot be read on.
	status_t Append(const void* data, size_t size);

	// B_OK with the next whole frame's bytes (without the length) in frame;
	// B_WOULD_BLOCK while it is incomplete; the error that broke the stream.
	status_t Next(FrameBody* frame);

	// Gives back all memory and forgets the stream.
	void Reset();

	// Some of a frame has arrived but not all of it.
	bool IsInFrame() const { return fHeaderFilled > 0; }
	uint32 RefusedLength() const { return fRefusedLength; }
	// What the unfinished frame holds.
	size_t MemoryInUse() const { return fCharged; }

private:
	size_t _TakeHeader(const unsigned char* bytes, size_t size);
	status_t _Charge();
	void _Break(status_t status);

	unsigned char fHeader[kLengthSize];
	size_t fHeaderFilled;
	FrameBody fBody;
	std::deque<FrameBody> fWhole;
	FrameBudget* fBudget;
	size_t fCharged;
	uint32 fMaxFrameSize;
	uint32 fRefusedLength;
	status_t fBroken;
};

}

#endif
