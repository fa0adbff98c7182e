#ifndef SENT_FRAME_COUNTER_H
#define SENT_FRAME_COUNTER_H

#include <atomic>

#include <SupportDefs.h>

#include "PixelBuffer.h"

// Counts the buffers producers send out of the screen's frame buffer while
// it lives. A producer sends a buffer once it has painted the whole frame,
// so each count is a frame finished, where a change of the pixels may be a
// frame still being painted over what was there before.
class SentFrameCounter {
public:
	explicit SentFrameCounter(const PixelBuffer& screen);
	~SentFrameCounter();

	int32 Count() const { return fCount.load(); }

	SentFrameCounter(const SentFrameCounter&) = delete;
	SentFrameCounter& operator=(const SentFrameCounter&) = delete;

private:
	std::atomic<int32> fCount;
	int32 fWatch;
};

#endif
