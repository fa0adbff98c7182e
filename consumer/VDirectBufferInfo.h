#ifndef V_DIRECT_BUFFER_INFO_H
#define V_DIRECT_BUFFER_INFO_H

#include <atomic>
#include <vector>

#include <DirectWindow.h>
#include <Locker.h>
#include <Rect.h>

// The consumer's own copy of a direct window's state, clip list included,
// kept after the notice that brought it has returned. The object is its own
// lock: the window's direct-access thread holds it for a whole notice and is
// the only writer.
//
// The node's control thread reads the frame buffer's address, row stride,
// depth and the window's content rectangle without the lock; those fields
// are atomics, so that such a read sees one whole value, old or new.
class VDirectBufferInfo : public BLocker {
public:
	VDirectBufferInfo();
	~VDirectBufferInfo() override;

	// Copies a notice in; does nothing unless the calling thread holds the
	// lock.
	virtual void Set(const direct_buffer_info& info);

	direct_buffer_state buffer_state;
	direct_driver_state driver_state;
	std::atomic<void*> bits;
	void* pci_bits;
	std::atomic<int32> bytes_per_row;
	std::atomic<uint32> bits_per_pixel;
	color_space pixel_format;
	buffer_layout layout;
	buffer_orientation orientation;
	std::atomic<clipping_rect> window_bounds;
	BRect window_frame;
	clipping_rect clip_bounds;
	uint32 clip_list_count;
	// Only the first clip_list_count entries mean anything; the storage is
	// reused from one notice to the next and only ever grows.
	std::vector<clipping_rect> clip_list;
};

#endif
