/*
 * Starts out as a stopped output with no frame buffer and an empty clip list, then takes over each
 * notice field by field in Set(). The clip rectangles are copied one by one into storage of its
 * own.
 */
#include "VDirectBufferInfo.h"


VDirectBufferInfo::VDirectBufferInfo()
	: BLocker(true),
	  buffer_state(B_DIRECT_STOP),
	  driver_state(direct_driver_state(0)),
	  bits(nullptr),
	  pci_bits(nullptr),
	  bytes_per_row(0),
	  bits_per_pixel(0),
	  pixel_format(B_NO_COLOR_SPACE),
	  layout(buffer_layout(0)),
	  orientation(B_BUFFER_TOP_TO_BOTTOM),
	  window_bounds(clipping_rect { 0, 0, 0, 0 }),
	  window_frame(0, 0, -1, -1),
	  clip_bounds { 0, 0, 0, 0 },
	  clip_list_count(0)
{
}


VDirectBufferInfo::~VDirectBufferInfo()
{
}


void
VDirectBufferInfo::Set(const direct_buffer_info& info)
{
	if (!IsLocked())
		return;

	buffer_state = info.buffer_state;
	driver_state = info.driver_state;
	bits = info.bits;
	pci_bits = info.pci_bits;
	bytes_per_row = info.bytes_per_row;
	bits_per_pixel = info.bits_per_pixel;
	pixel_format = info.pixel_format;
	layout = info.layout;
	orientation = info.orientation;
	window_bounds = info.window_bounds;
	// The same rectangle as window_bounds, in BRect form; until the first notice it is an invalid
	// one, with right and bottom at -1.
	window_frame.Set(info.window_bounds.left, info.window_bounds.top, info.window_bounds.right,
		info.window_bounds.bottom);

	clip_bounds = info.clip_bounds;
	clip_list_count = info.clip_list_count;
	// After a notice with 5 rectangles, one with 3 leaves the size at 5 and the last two entries
	// stale.
	if (clip_list.size() < clip_list_count)
		clip_list.resize(clip_list_count, clipping_rect { 0, 0, 0, 0 });
	for (uint32 i = 0; i < clip_list_count; i++)
		clip_list[i] = info.clip_list[i];
}
