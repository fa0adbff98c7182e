#ifndef _BUFFER_GROUP_H
#define _BUFFER_GROUP_H

#include <atomic>
#include <memory>

#include <MediaDefs.h>

class BBuffer;

namespace BPrivate {
class BufferPool;
}

// A set of buffers handed out one at a time and given back with
// BBuffer::Recycle(). Every call may come from any thread.
//
// Deleting the group deletes every buffer it holds at that moment. A
// buffer that is handed out at that moment stays valid, data included,
// until its holder recycles it; then it goes too. Nothing waits.
class BBufferGroup {
public:
	// `count` buffers of `size` bytes each, in one area the group makes.
	BBufferGroup(
		size_t size, int32 count = 3, uint32 placement = B_ANY_ADDRESS, uint32 lock = B_FULL_LOCK);
	// No buffers: AddBuffer() brings them.
	BBufferGroup();
	// Clones of the buffers with these ids, which other groups hold: the
	// same memory under the same ids. InitCheck() tells of an id that
	// names no buffer.
	BBufferGroup(int32 count, const media_buffer_id* buffers);
	virtual ~BBufferGroup();

	status_t InitCheck();

	// A new buffer cut from info.area as the clone information says, cut
	// shorter where it would run past the area's end; B_BAD_VALUE when the
	// offset lies outside the area or nothing is left of it. With
	// info.buffer other than 0, a clone of the buffer with that id (the rest
	// of info is not read), B_BAD_VALUE when there is none.
	status_t AddBuffer(const buffer_clone_info& info, BBuffer** _buffer = nullptr);

	// A free buffer of at least `size` bytes, waiting up to `timeout` for one
	// to be recycled; null on failure, with the reason in RequestError():
	// B_TIMED_OUT, or B_BAD_VALUE when no buffer of the group is that big.
	BBuffer* RequestBuffer(size_t size, bigtime_t timeout = B_INFINITE_TIMEOUT);
	// Waits for that very buffer to be free and hands it out.
	status_t RequestBuffer(BBuffer* buffer, bigtime_t timeout = B_INFINITE_TIMEOUT);
	// The failure of this group's last RequestBuffer(size, timeout).
	status_t RequestError();

	status_t CountBuffers(int32* _count);
	// Up to listCount of the group's buffers, handed out or not.
	status_t GetBufferList(int32 listCount, BBuffer** _buffers);

	// Wait until every buffer is back: at once with B_OK, or B_TIMED_OUT.
	status_t WaitForBuffers(bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t ReclaimAllBuffers(bigtime_t timeout = B_INFINITE_TIMEOUT);

	BBufferGroup(const BBufferGroup&) = delete;
	BBufferGroup& operator=(const BBufferGroup&) = delete;

private:
	status_t _AddClone(media_buffer_id id, BBuffer** _buffer);
	// Enters a new buffer, free to be requested.
	status_t _Take(BBuffer* buffer, BBuffer** _buffer);

	std::shared_ptr<BPrivate::BufferPool> fPool;
	status_t fInitStatus;
	std::atomic<status_t> fRequestError;
};

#endif
