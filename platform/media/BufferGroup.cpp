/*
 * Keeps a set of media buffers that are lent out and come back. A BufferPool, shared between the
 * group and its buffers, holds the list, the lock and the condition that waiters sleep on. Buffers
 * enter through AddBuffer(), cut from an area or cloned by id, and both ways end in _Take().
 * RequestBuffer() marks a buffer as handed out under the pool's lock; Recycle() clears the mark
 * and wakes the waiters. Destroying the group closes the pool, after which a buffer still out is
 * deleted when it is recycled.
 */
#include <BufferGroup.h>

#include <algorithm>
#include <chrono>

#include <Buffer.h>

#include "AreaPrivate.h"
#include "BufferPool.h"
#include "BufferRegistry.h"


namespace {

// Buffers of a group made as one area start on cache-line boundaries.
const size_t kBufferAlignment = 64;


// Waits on `condition` until `ready` holds or `timeout` has passed; true
// when ready. B_INFINITE_TIMEOUT waits for as long as it takes.
template <typename Predicate>
bool
WaitFor(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, bigtime_t timeout,
	Predicate ready)
{
	// An infinite wait needs its own call: wait_for() adds the timeout to the current time, and a
	// value that large would overflow.
	if (timeout == B_INFINITE_TIMEOUT) {
		condition.wait(lock, ready);
		return true;
	}
	// A negative timeout counts as 0: the condition is tested without sleeping.
	if (timeout < 0)
		timeout = 0;
	return condition.wait_for(lock, std::chrono::microseconds(timeout), ready);
}

} // namespace


namespace BPrivate {

BufferPool::BufferPool()
	: fClosed(false),
	  fOwnedArea(-1)
{
}


BufferPool::~BufferPool()
{
	// Runs when the last holder of the pool lets go, so no buffer can still point into the area.
	// It is -1 when the group made no area.
	if (fOwnedArea >= 0)
		delete_area(fOwnedArea);
}


void
BufferPool::Close()
{
	std::vector<BBuffer*> freeBuffers;
	{
		std::lock_guard<std::mutex> locker(fLock);
		fClosed = true;
		// Moves the buffers still out to the front, so the tail from handedOut on is what can be
		// deleted now. The order of the list may change.
		auto handedOut = std::partition(
			fBuffers.begin(), fBuffers.end(), [](BBuffer* buffer) { return buffer->fHandedOut; });
		freeBuffers.assign(handedOut, fBuffers.end());
		fBuffers.erase(handedOut, fBuffers.end());
	}
	// Each buffer holds the pool; the caller's hold keeps it alive here.
	for (BBuffer* buffer : freeBuffers)
		delete buffer;
}


void
BufferPool::HoldArea(std::shared_ptr<const void> hold)
{
	std::lock_guard<std::mutex> locker(fLock);
	// Pointers are compared, so several buffers cut from one mapping add a single entry.
	if (std::find(fAreaHolds.begin(), fAreaHolds.end(), hold) == fAreaHolds.end())
		fAreaHolds.push_back(std::move(hold));
}


void
BufferPool::Recycle(BBuffer* buffer)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		// Recycling a buffer that is already free does nothing.
		if (!buffer->fHandedOut)
			return;
		buffer->fHandedOut = false;
		if (!fClosed) {
			// Waiters want different things, such as a size, one certain buffer or all of them
			// back. Waking just one could pick a thread that cannot go on while another could.
			fRecycled.notify_all();
			return;
		}
		fBuffers.erase(std::remove(fBuffers.begin(), fBuffers.end(), buffer), fBuffers.end());
	}
	// Deleted after the lock is released: the buffer may be the pool's last holder, and the mutex
	// would then be destroyed while locked. Nothing may touch the pool after this.
	delete buffer;
}

} // namespace BPrivate


using BPrivate::BufferPool;


BBufferGroup::BBufferGroup(size_t size, int32 count, uint32 placement, uint32 lock)
	: fPool(std::make_shared<BufferPool>()),
	  fInitStatus(B_OK),
	  fRequestError(B_OK)
{
	if (size == 0 || count <= 0) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	// Rounds up to a multiple of 64: a size of 100 gives (100 + 63) / 64 * 64 = 128.
	size_t stride = (size + kBufferAlignment - 1) / kBufferAlignment * kBufferAlignment;
	// The first test catches a size so large that the rounding wrapped around. The second keeps
	// stride * count far enough below SIZE_MAX that rounding up to whole pages cannot wrap either.
	if (stride < size || stride > (SIZE_MAX - B_PAGE_SIZE) / static_cast<size_t>(count)) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	size_t areaSize = (stride * count + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE;

	void* address = nullptr;
	// The address passed is null and names no place, so other placements become B_ANY_ADDRESS.
	if (placement != B_ANY_ADDRESS && placement != B_ANY_KERNEL_ADDRESS)
		placement = B_ANY_ADDRESS;
	area_id area = create_area(
		"buffer group", &address, placement, areaSize, lock, B_READ_AREA | B_WRITE_AREA);
	if (area < 0) {
		fInitStatus = area;
		return;
	}
	// Given to the pool before any buffer is added, so that a failure in the loop below still gets
	// the area deleted with the pool.
	fPool->fOwnedArea = area;

	for (int32 i = 0; i < count; i++) {
		buffer_clone_info info;
		info.area = area;
		info.offset = stride * i;
		info.size = size;
		status_t status = AddBuffer(info);
		if (status != B_OK) {
			fInitStatus = status;
			return;
		}
	}
}


BBufferGroup::BBufferGroup()
	: fPool(std::make_shared<BufferPool>()),
	  fInitStatus(B_OK),
	  fRequestError(B_OK)
{
}


BBufferGroup::BBufferGroup(int32 count, const media_buffer_id* buffers)
	: fPool(std::make_shared<BufferPool>()),
	  fInitStatus(B_OK),
	  fRequestError(B_OK)
{
	if (count < 0 || (count > 0 && buffers == nullptr)) {
		fInitStatus = B_BAD_VALUE;
		return;
	}
	// Unlike the constructor that makes an area, this one goes on after a failure: the group keeps
	// the buffers that could be added, and InitCheck() reports the first error.
	for (int32 i = 0; i < count; i++) {
		buffer_clone_info info;
		info.buffer = buffers[i];
		status_t status = AddBuffer(info);
		if (status != B_OK && fInitStatus == B_OK)
			fInitStatus = status;
	}
}


BBufferGroup::~BBufferGroup()
{
	fPool->Close();
}


status_t
BBufferGroup::InitCheck()
{
	return fInitStatus;
}


status_t
BBufferGroup::AddBuffer(const buffer_clone_info& info, BBuffer** _buffer)
{
	if (_buffer != nullptr)
		*_buffer = nullptr;
	if (info.buffer != 0)
		return _AddClone(info.buffer, _buffer);

	area_info areaInfo;
	std::shared_ptr<const void> hold = hold_area(info.area, &areaInfo);
	if (hold == nullptr)
		return B_BAD_VALUE;
	// The offset is checked first so that the subtraction below cannot wrap. A size reaching past
	// the end is cut: offset 4000 and size 200 in an area of 4096 bytes leave 96.
	if (info.offset >= areaInfo.size || info.size == 0)
		return B_BAD_VALUE;
	size_t size = std::min(info.size, areaInfo.size - info.offset);

	BBuffer* buffer = new (std::nothrow)
		BBuffer(fPool, info.area, static_cast<uint8*>(areaInfo.address) + info.offset, info.offset,
			size, static_cast<uint32>(info.flags));
	if (buffer != nullptr)
		fPool->HoldArea(std::move(hold));
	return _Take(buffer, _buffer);
}


status_t
BBufferGroup::_AddClone(media_buffer_id id, BBuffer** _buffer)
{
	buffer_clone_info info;
	std::shared_ptr<BufferPool> memoryOwner;
	// Find() may succeed with a null owner when the id is still known but its pool has gone.
	// Holding the owner from here on keeps an area it owns from being deleted while the clone is
	// made.
	if (!BPrivate::BufferRegistry::Find(id, &info, &memoryOwner) || memoryOwner == nullptr)
		return B_BAD_VALUE;
	area_info areaInfo;
	status_t status = get_area_info(info.area, &areaInfo);
	if (status != B_OK)
		return status;
	BBuffer* buffer = new (std::nothrow)
		BBuffer(fPool, info.area, static_cast<uint8*>(areaInfo.address) + info.offset, info.offset,
			info.size, static_cast<uint32>(info.flags), id, memoryOwner);
	return _Take(buffer, _buffer);
}


status_t
BBufferGroup::_Take(BBuffer* buffer, BBuffer** _buffer)
{
	// Both callers pass on the result of a non-throwing new, so running out of memory is handled
	// here for both.
	if (buffer == nullptr)
		return B_NO_MEMORY;
	{
		std::lock_guard<std::mutex> locker(fPool->fLock);
		fPool->fBuffers.push_back(buffer);
		// A new buffer is free: a waiting RequestBuffer() may take it.
		fPool->fRecycled.notify_all();
	}
	if (_buffer != nullptr)
		*_buffer = buffer;
	return B_OK;
}


BBuffer*
BBufferGroup::RequestBuffer(size_t size, bigtime_t timeout)
{
	std::unique_lock<std::mutex> locker(fPool->fLock);
	std::vector<BBuffer*>& buffers = fPool->fBuffers;
	// Buffers that are out count too, since they may come back. If none is large enough, as in an
	// empty group, waiting could not help, so the request fails at once even with an infinite
	// timeout.
	bool anyLargeEnough = std::any_of(
		buffers.begin(), buffers.end(), [size](BBuffer* buffer) { return buffer->fSize >= size; });
	if (!anyLargeEnough) {
		fRequestError = B_BAD_VALUE;
		return nullptr;
	}

	// The smallest free buffer that is large enough.
	BBuffer* found = nullptr;
	// Evaluated under the lock on every wake-up, so the search starts afresh each time. With free
	// buffers of 100, 200 and 400 bytes, a request for 150 finds the one of 200.
	auto ready = [&] {
		found = nullptr;
		for (BBuffer* buffer : buffers) {
			if (!buffer->fHandedOut && buffer->fSize >= size
				&& (found == nullptr || buffer->fSize < found->fSize)) {
				found = buffer;
			}
		}
		return found != nullptr;
	};
	if (!WaitFor(fPool->fRecycled, locker, timeout, ready)) {
		fRequestError = B_TIMED_OUT;
		return nullptr;
	}
	// The lock has been held since the search succeeded, so no other request can take the same
	// buffer.
	found->fHandedOut = true;
	media_header& header = found->fHeader;
	// Clears what the previous use left in the header before the buffer's id and area are filled
	// in.
	header = media_header();
	header.buffer = found->fID;
	header.owner = found->fArea;
	fRequestError = B_OK;
	return found;
}


status_t
BBufferGroup::RequestBuffer(BBuffer* buffer, bigtime_t timeout)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	std::unique_lock<std::mutex> locker(fPool->fLock);
	std::vector<BBuffer*>& buffers = fPool->fBuffers;
	// The pointer is only compared until it is found in the list, so one that is not in this group
	// is not dereferenced.
	if (std::find(buffers.begin(), buffers.end(), buffer) == buffers.end())
		return B_BAD_VALUE;
	if (!WaitFor(fPool->fRecycled, locker, timeout, [buffer] { return !buffer->fHandedOut; }))
		return B_TIMED_OUT;
	buffer->fHandedOut = true;
	media_header& header = buffer->fHeader;
	header = media_header();
	header.buffer = buffer->fID;
	header.owner = buffer->fArea;
	return B_OK;
}


status_t
BBufferGroup::RequestError()
{
	return fRequestError;
}


status_t
BBufferGroup::CountBuffers(int32* _count)
{
	if (_count == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> locker(fPool->fLock);
	*_count = static_cast<int32>(fPool->fBuffers.size());
	return B_OK;
}


status_t
BBufferGroup::GetBufferList(int32 listCount, BBuffer** _buffers)
{
	if (listCount < 0 || (_buffers == nullptr && listCount > 0))
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> locker(fPool->fLock);
	// A list longer than the group is filled in part, and the entries beyond the group's size are
	// left untouched.
	int32 count = std::min(listCount, static_cast<int32>(fPool->fBuffers.size()));
	std::copy_n(fPool->fBuffers.begin(), count, _buffers);
	return B_OK;
}


status_t
BBufferGroup::WaitForBuffers(bigtime_t timeout)
{
	std::unique_lock<std::mutex> locker(fPool->fLock);
	std::vector<BBuffer*>& buffers = fPool->fBuffers;
	// All buffers must be back at the same moment. A group without buffers satisfies this at once.
	bool allBack = WaitFor(fPool->fRecycled, locker, timeout, [&buffers] {
		return std::none_of(
			buffers.begin(), buffers.end(), [](BBuffer* buffer) { return buffer->fHandedOut; });
	});
	return allBack ? B_OK : B_TIMED_OUT;
}


status_t
BBufferGroup::ReclaimAllBuffers(bigtime_t timeout)
{
	// Nothing is taken back by force: this waits until the holders have recycled their buffers.
	return WaitForBuffers(timeout);
}
