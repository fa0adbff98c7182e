/*
 * Counts callbacks from one watch spanning every row's full stride.
 */
#include "SentFrameCounter.h"

#include "WriteWatch.h"


SentFrameCounter::SentFrameCounter(const PixelBuffer& screen)
	: fCount(0),
	  fWatch(BPrivate::WriteWatch::Watch(screen.bits, (size_t)screen.bytesPerRow * screen.height,
		  [this](const uint8*, size_t) { fCount++; }))
{
}


SentFrameCounter::~SentFrameCounter()
{
	// The callback captures this, so the watch must end first.
	BPrivate::WriteWatch::Unwatch(fWatch);
}
