/*
 * Has the X server read the screen's area and a small pointer buffer as shared segments, and turns
 * damage into put requests on the window. Attach comes first: it finds the xcb connection behind
 * the SDL window, checks that window and frame buffer lay out pixels alike, then shares the memory
 * and makes two graphics contexts. For a frame, Put queues the frame buffer's rectangles,
 * NextOverlay hands out a buffer to draw in, and PutOverlay queues part of that same buffer.
 * Requests may wait in xcb's output buffer until Flush. Detach clears what it releases, so it can
 * be repeated.
 */
#include "X11SharedScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib-xcb.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <memory>

#include <OS.h>

#include "AreaPrivate.h"
#include "HostCursor.h"
#include "PixelFormat.h"


namespace {

// Replies come in memory that the caller frees.
template <typename Reply> struct ReplyDeleter {
	void operator()(Reply* reply) const { free(reply); }
};


// The screen's colour space whose pixels a visual's are, or
// B_NO_COLOR_SPACE.
color_space
SpaceOfVisual(const xcb_visualtype_t& visual, uint8 depth, int32 bitsPerPixel)
{
	// In the other visual classes a pixel is not split into channels by masks, so comparing masks
	// would say nothing.
	if (visual._class != XCB_VISUAL_CLASS_TRUE_COLOR
		&& visual._class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
		return B_NO_COLOR_SPACE;
	}
	if (bitsPerPixel == 32 && (depth == 24 || depth == 32) && visual.red_mask == 0xff0000
		&& visual.green_mask == 0x00ff00 && visual.blue_mask == 0x0000ff) {
		return B_RGB32;
	}
	if (bitsPerPixel == 16 && depth == 16 && visual.red_mask == 0xf800
		&& visual.green_mask == 0x07e0 && visual.blue_mask == 0x001f) {
		return B_RGB16;
	}
	if (bitsPerPixel == 16 && depth == 15 && visual.red_mask == 0x7c00
		&& visual.green_mask == 0x03e0 && visual.blue_mask == 0x001f) {
		return B_RGB15;
	}
	return B_NO_COLOR_SPACE;
}


// The result points into the connection's setup data, which xcb owns: it must not be freed and
// lasts as long as the connection.
const xcb_visualtype_t*
FindVisual(const xcb_setup_t* setup, xcb_visualid_t id)
{
	for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup); screen.rem;
		 xcb_screen_next(&screen)) {
		for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen.data);
			 depth.rem; xcb_depth_next(&depth)) {
			for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
				 visual.rem; xcb_visualtype_next(&visual)) {
				if (visual.data->visual_id == id)
					return visual.data;
			}
		}
	}
	return nullptr;
}


// Passing a file descriptor needs a local connection: over TCP it would
// break the connection.
bool
IsLocal(xcb_connection_t* connection)
{
	sockaddr_storage address;
	socklen_t length = sizeof(address);
	if (getsockname(xcb_get_file_descriptor(connection), (sockaddr*)&address, &length) != 0)
		return false;
	return address.ss_family == AF_UNIX;
}

// The rectangles of one put's clip at most: a request of 2 KB.
const int32 kMaximumClipRects = 256;

} // namespace


X11SharedScreen::X11SharedScreen()
	: fConnection(nullptr),
	  fWindow(0),
	  fContext(0),
	  fClippedContext(0),
	  fDepth(0),
	  fBitsPerPixel(0),
	  fScanlinePad(0),
	  fScreenSegment(0),
	  fScreenOffset(0),
	  fOverlaySegment(0),
	  fOverlayMemory(nullptr),
	  fOverlayMemorySize(0),
	  fOverlayBytesPerRow(0),
	  fOverlayIndex(0)
{
}


X11SharedScreen::~X11SharedScreen()
{
	// The display detaches while the host is there; memory of our own
	// goes in any case.
	if (fOverlayMemory != nullptr)
		munmap(fOverlayMemory, fOverlayMemorySize);
}


bool
X11SharedScreen::Attach(SDL_Window* window, const PixelBuffer& screen)
{
	// Starting from nothing lets a new screen replace the old one, and leaves IsAttached() false
	// on each early return below.
	Detach();
	if (!screen.IsValid() || !_Connect(window) || !_MatchesScreen(screen))
		return false;

	area_info info;
	area_id area = area_for(screen.bits);
	if (area < 0 || get_area_info(area, &info) != B_OK)
		return false;
	// The descriptor is given away by _AttachMemory, so it is not closed here afterwards.
	int file = dup_area_memory(area);
	if (file < 0)
		return false;
	fScreenSegment = _AttachMemory(file);
	if (fScreenSegment == 0)
		return false;
	// The segment covers the area from its start, while the pixels may begin further in: bits 4096
	// bytes past the area's address give an offset of 4096.
	fScreenOffset = (uint32)((uint8*)screen.bits - (uint8*)info.address);
	fScreen = screen;

	// The screen's segment is attached by now, so a failure here has to let go of it again.
	if (!_MakeOverlays()) {
		Detach();
		return false;
	}
	uint32 noExposures = 0;
	fContext = xcb_generate_id(fConnection);
	xcb_create_gc(fConnection, fContext, fWindow, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
	// A clip stays with its context. The pointer is put through the unclipped one, or it would be
	// cut to the damage of the last Put.
	fClippedContext = xcb_generate_id(fConnection);
	xcb_create_gc(fConnection, fClippedContext, fWindow, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
	return true;
}


void
X11SharedScreen::Detach()
{
	if (fConnection != nullptr) {
		if (fScreenSegment != 0)
			xcb_shm_detach(fConnection, fScreenSegment);
		if (fOverlaySegment != 0)
			xcb_shm_detach(fConnection, fOverlaySegment);
		if (fContext != 0)
			xcb_free_gc(fConnection, fContext);
		if (fClippedContext != 0)
			xcb_free_gc(fConnection, fClippedContext);
		xcb_flush(fConnection);
	}
	// This drops only our own view of the pages; the server's mapping lasts until it handles the
	// detach request.
	if (fOverlayMemory != nullptr)
		munmap(fOverlayMemory, fOverlayMemorySize);
	fScreenSegment = 0;
	fOverlaySegment = 0;
	fContext = 0;
	fClippedContext = 0;
	fOverlayMemory = nullptr;
	fOverlayMemorySize = 0;
	fScreen = PixelBuffer();
}


bool
X11SharedScreen::_Connect(SDL_Window* window)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)
		|| info.subsystem != SDL_SYSWM_X11) {
		return false;
	}
	xcb_connection_t* connection = XGetXCBConnection(info.info.x11.display);
	if (connection == nullptr || !IsLocal(connection))
		return false;
	const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
	if (extension == nullptr || !extension->present)
		return false;
	std::unique_ptr<xcb_shm_query_version_reply_t, ReplyDeleter<xcb_shm_query_version_reply_t>>
		version(
			xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
	// Attaching by file descriptor came with version 1.2, so 1.1 is refused while 1.2 and 2.0
	// pass.
	if (!version || version->major_version < 1
		|| (version->major_version == 1 && version->minor_version < 2)) {
		return false;
	}
	// Set only once every check has passed. The connection belongs to Xlib, so nothing here closes
	// it.
	fConnection = connection;
	fWindow = (uint32)info.info.x11.window;
	return true;
}


// Leaves the depth, bits per pixel and scanline pad behind for _MakeOverlays and the puts, so it
// has to run before them. It waits for the server's replies.
bool
X11SharedScreen::_MatchesScreen(const PixelBuffer& screen)
{
	std::unique_ptr<xcb_get_geometry_reply_t, ReplyDeleter<xcb_get_geometry_reply_t>> geometry(
		xcb_get_geometry_reply(fConnection, xcb_get_geometry(fConnection, fWindow), nullptr));
	std::unique_ptr<xcb_get_window_attributes_reply_t,
		ReplyDeleter<xcb_get_window_attributes_reply_t>>
		attributes(xcb_get_window_attributes_reply(
			fConnection, xcb_get_window_attributes(fConnection, fWindow), nullptr));
	if (!geometry || !attributes)
		return false;
	const xcb_setup_t* setup = xcb_get_setup(fConnection);
	if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
		return false;
	const xcb_visualtype_t* visual = FindVisual(setup, attributes->visual);
	if (visual == nullptr)
		return false;

	fDepth = geometry->depth;
	fBitsPerPixel = 0;
	for (xcb_format_iterator_t format = xcb_setup_pixmap_formats_iterator(setup); format.rem;
		 xcb_format_next(&format)) {
		if (format.data->depth == fDepth) {
			fBitsPerPixel = format.data->bits_per_pixel;
			fScanlinePad = format.data->scanline_pad;
		}
	}
	if (fBitsPerPixel == 0 || SpaceOfVisual(*visual, fDepth, fBitsPerPixel) != screen.space)
		return false;

	// The server finds a row's start from the image's width in pixels: the
	// frame buffer's stride must be what it computes.
	int32 bytesPerPixel = fBitsPerPixel / 8;
	if (screen.bytesPerRow % bytesPerPixel != 0 || screen.bytesPerRow / bytesPerPixel > 0xffff
		|| screen.height > 0xffff) {
		return false;
	}
	// Rows are rounded up to the scanline pad. With 16 bits per pixel and a pad of 32, a stride of
	// 2732 bytes is 1366 pixels and comes out as 2732 again; a stride of 2730 is 1365 pixels, also
	// comes out as 2732, and is refused.
	int32 totalWidth = screen.bytesPerRow / bytesPerPixel;
	int32 serverStride
		= (totalWidth * fBitsPerPixel + fScanlinePad - 1) / fScanlinePad * fScanlinePad / 8;
	return serverStride == screen.bytesPerRow;
}


// Hands file to the server (which closes it once sent); the segment, or 0
// when the server refused it.
uint32
X11SharedScreen::_AttachMemory(int file)
{
	uint32 segment = xcb_generate_id(fConnection);
	// The checked request waits for the server's verdict, so a refusal is returned here instead of
	// surfacing later as an error event. The last argument makes the segment read-only for the
	// server.
	xcb_generic_error_t* error
		= xcb_request_check(fConnection, xcb_shm_attach_fd_checked(fConnection, segment, file, 1));
	if (error != nullptr) {
		free(error);
		return 0;
	}
	return segment;
}


bool
X11SharedScreen::_MakeOverlays()
{
	fOverlayBytesPerRow
		= (HostCursor::kWidth * fBitsPerPixel + fScanlinePad - 1) / fScanlinePad * fScanlinePad / 8;
	// Both pictures lie one after the other in a single segment, rounded up to whole pages.
	size_t size = (size_t)fOverlayBytesPerRow * HostCursor::kHeight * 2;
	size = (size + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE;
	int file = memfd_create("vix2 pointer", MFD_CLOEXEC);
	if (file < 0)
		return false;
	void* memory = MAP_FAILED;
	// A new memfd is empty, and touching mapped pages beyond its end would raise SIGBUS, so it
	// gets its size first.
	if (ftruncate(file, (off_t)size) == 0)
		memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
	if (memory == MAP_FAILED) {
		close(file);
		return false;
	}
	// Recorded before the server is asked, so that Detach unmaps the memory if the segment is
	// refused.
	fOverlayMemory = (uint8*)memory;
	fOverlayMemorySize = size;
	fOverlaySegment = _AttachMemory(file);
	return fOverlaySegment != 0;
}


void
X11SharedScreen::Put(const BRegion& region)
{
	if (!IsAttached() || region.CountRects() == 0)
		return;
	// A put of the damaged lines whole, clipped to the damage: the server
	// copies an image line by line at its fastest only where the put is as
	// wide as the image (else it blits it as a pixmap, a third slower), and
	// the clip keeps it to the damaged pixels. One put, and a request for
	// the clip, for up to kMaximumClipRects rectangles.
	uint16 totalWidth = (uint16)(fScreen.bytesPerRow / (fBitsPerPixel / 8));
	// 600 rectangles go out as batches of 256, 256 and 88, each with its own clip and put. The
	// server takes requests in order, so a new clip does not touch earlier puts.
	for (int32 first = 0; first < region.CountRects(); first += kMaximumClipRects) {
		int32 end = std::min(region.CountRects(), first + kMaximumClipRects);
		fClip.clear();
		int32 top = B_INT32_MAX;
		int32 bottom = B_INT32_MIN;
		for (int32 i = first; i < end; i++) {
			clipping_rect rect = region.RectAtInt(i);
			// Right and bottom are inclusive: left 10 and right 19 make a width of 10.
			fClip.push_back(xcb_rectangle_t { (int16)rect.left, (int16)rect.top,
				(uint16)(rect.right - rect.left + 1), (uint16)(rect.bottom - rect.top + 1) });
			top = std::min(top, rect.top);
			bottom = std::max(bottom, rect.bottom);
		}
		xcb_set_clip_rectangles(fConnection, XCB_CLIP_ORDERING_UNSORTED, fClippedContext, 0, 0,
			(uint32)fClip.size(), fClip.data());
		// Source and destination start at the same row, as window and screen match pixel for
		// pixel. Rectangles on rows 5 to 8 and 20 to 29 give a put from row 5, 25 rows high, with
		// the clip leaving out rows 9 to 19.
		xcb_shm_put_image(fConnection, fWindow, fClippedContext, totalWidth, (uint16)fScreen.height,
			0, (uint16)top, totalWidth, (uint16)(bottom - top + 1), 0, (int16)top, fDepth,
			XCB_IMAGE_FORMAT_Z_PIXMAP, 0, fScreenSegment, fScreenOffset);
	}
}


// Needs an attached screen, since the bits are reckoned from fOverlayMemory. Each call switches
// halves, so call it once per picture, before its PutOverlay.
PixelBuffer
X11SharedScreen::NextOverlay()
{
	fOverlayIndex = 1 - fOverlayIndex;
	uint8* bits
		= fOverlayMemory + (size_t)fOverlayIndex * fOverlayBytesPerRow * HostCursor::kHeight;
	return PixelBuffer { bits, fOverlayBytesPerRow, HostCursor::kWidth, HostCursor::kHeight,
		fScreen.space };
}


void
X11SharedScreen::PutOverlay(const clipping_rect& frame, const clipping_rect& part)
{
	// An empty part, or one reaching outside the frame, is dropped whole: its source rectangle
	// would not lie within the picture.
	if (!IsAttached() || part.right < part.left || part.bottom < part.top || part.left < frame.left
		|| part.top < frame.top || part.right - frame.left >= HostCursor::kWidth
		|| part.bottom - frame.top >= HostCursor::kHeight) {
		return;
	}
	uint32 offset = (uint32)fOverlayIndex * fOverlayBytesPerRow * HostCursor::kHeight;
	uint16 totalWidth = (uint16)(fOverlayBytesPerRow / (fBitsPerPixel / 8));
	// The frame may hang over the screen's edge while the part does not: with frame.left at -3 and
	// part.left at 0, reading starts at the picture's column 3.
	xcb_shm_put_image(fConnection, fWindow, fContext, totalWidth, HostCursor::kHeight,
		(uint16)(part.left - frame.left), (uint16)(part.top - frame.top),
		(uint16)(part.right - part.left + 1), (uint16)(part.bottom - part.top + 1),
		(int16)part.left, (int16)part.top, fDepth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, fOverlaySegment,
		offset);
}


void
X11SharedScreen::Flush()
{
	if (fConnection != nullptr)
		xcb_flush(fConnection);
}
