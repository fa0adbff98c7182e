#ifndef DIRECT_ACCESS_CLIENT_H
#define DIRECT_ACCESS_CLIENT_H

#include <GraphicsDefs.h>
#include <OS.h>
#include <Region.h>

// One direct-access notice as the window server hands it over: the mode
// and change flags of direct_buffer_state, the content rectangle and the
// visible part of it in screen coordinates, and the frame buffer.
struct DirectNotice {
	uint32 state = 0;
	bool modeChanged = false;
	clipping_rect bounds = { 0, 0, -1, -1 };
	BRegion clip;
	void* bits = nullptr;
	int32 bytesPerRow = 0;
	int32 bitsPerPixel = 0;
	color_space space = B_NO_COLOR_SPACE;
};

// What the window server needs of a direct-access window: the game kit
// implements it with the window's direct-access thread.
class DirectAccessClient {
public:
	virtual ~DirectAccessClient() { }

	// Has the window's direct-access thread handle the notice and waits for
	// it, at most timeout: B_TIMED_OUT then, and the notice is still handled
	// once the thread gets to it.
	virtual status_t DeliverNotice(const DirectNotice& notice, bigtime_t timeout) = 0;
};

#endif
