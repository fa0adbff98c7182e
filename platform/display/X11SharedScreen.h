#ifndef X11_SHARED_SCREEN_H
#define X11_SHARED_SCREEN_H

#include <vector>

#include <Region.h>
#include <SupportDefs.h>

#include "PixelBuffer.h"

struct SDL_Window;
struct xcb_connection_t;
struct xcb_rectangle_t;

// The frame buffer shown in the host's X window straight from its own
// memory, as a graphics card scans out what producers wrote: the memory of
// the screen's area is shared with the X server (MIT-SHM 1.2, handed over
// as a file descriptor, read-only), and presenting the damage is one put
// that has the server read those pixels where they lie, clipped to the
// damaged rectangles however many. Nothing on this side copies them. What a put reads while a
// producer writes is the tearing any scan-out shows; the next frame's damage puts it again.
//
// The pointer goes through a small segment of its own: the screen's pixels
// under it with the pointer drawn over them, put where the frame buffer's
// rectangles leave it out.
//
// Only where the window's pixels are laid out as the screen's (B_RGB32 on a
// 24-bit host, B_RGB16 and B_RGB15 on 16- and 15-bit ones, rows the
// server's stride) and the X server is local and has the extension; the
// display copies otherwise. On the display's thread only, through SDL's
// own connection.
class X11SharedScreen {
public:
	X11SharedScreen();
	~X11SharedScreen();

	// Shares screen's memory with the server of window; false, with
	// nothing attached, when the host cannot show it this way.
	bool Attach(SDL_Window* window, const PixelBuffer& screen);
	// Lets go of the shared memory (not after the host has gone: that
	// would call on a dead connection).
	void Detach();
	bool IsAttached() const { return fScreenSegment != 0; }

	// Puts these rectangles of the frame buffer on the window, and
	// nothing else.
	void Put(const BRegion& region);
	// Memory for the pointer's picture, the size of HostCursor's frame, in
	// the screen's colour space: one of two, in turn, so that the one the
	// server may still be reading is never drawn over.
	PixelBuffer NextOverlay();
	// Puts part of the overlay last returned, whose top-left pixel is
	// frame's; part lies inside frame.
	void PutOverlay(const clipping_rect& frame, const clipping_rect& part);
	// Sends what was put to the server.
	void Flush();

	X11SharedScreen(const X11SharedScreen&) = delete;
	X11SharedScreen& operator=(const X11SharedScreen&) = delete;

private:
	bool _Connect(SDL_Window* window);
	bool _MatchesScreen(const PixelBuffer& screen);
	uint32 _AttachMemory(int file);
	bool _MakeOverlays();

	xcb_connection_t* fConnection;
	uint32 fWindow;
	uint32 fContext;
	// Clipped to the damage of the last put.
	uint32 fClippedContext;
	std::vector<xcb_rectangle_t> fClip;
	uint8 fDepth;
	int32 fBitsPerPixel;
	int32 fScanlinePad;

	uint32 fScreenSegment;
	uint32 fScreenOffset;
	PixelBuffer fScreen;

	uint32 fOverlaySegment;
	uint8* fOverlayMemory;
	size_t fOverlayMemorySize;
	int32 fOverlayBytesPerRow;
	int32 fOverlayIndex;
};

#endif
