#ifndef _BUFFER_POOL_H
#define _BUFFER_POOL_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include <OS.h>

class BBuffer;

namespace BPrivate {

// What a buffer group and its buffers share. It lives as long as the group
// or any of its buffers, so that a buffer recycled after its group is gone
// still finds it, and the area the group made stays mapped until the last
// buffer cut from it has gone.
class BufferPool {
public:
	BufferPool();
	~BufferPool();

	std::mutex fLock;
	// Signalled whenever a buffer comes back.
	std::condition_variable fRecycled;
	// Every buffer of the group; after Close() only those still handed out.
	std::vector<BBuffer*> fBuffers;
	bool fClosed;
	// The area BBufferGroup(size, count) made, or -1.
	area_id fOwnedArea;
	// The mappings of the areas that buffers were cut from, kept for as
	// long as any of those buffers: whoever holds one may still be writing
	// into it after the area's owner has deleted the area (a producer
	// painting into a frame buffer that a mode change has replaced).
	std::vector<std::shared_ptr<const void>> fAreaHolds;

	// Called by the group's destructor: deletes the free buffers and lets
	// the others go when they are recycled.
	void Close();
	// Keeps an area's mapping (see hold_area()) until the pool goes.
	void HoldArea(std::shared_ptr<const void> hold);
	// Called by BBuffer::Recycle(); may delete the buffer.
	void Recycle(BBuffer* buffer);
};

} // namespace BPrivate

#endif
