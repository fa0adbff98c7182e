/*
 * A buffer describes a span of an area's memory, carries its media header and goes back to its
 * pool when recycled. The constructor enters its clone info in the registry under its id and the
 * destructor takes it out, so the entry lasts no longer than the object.
 */
#include <Buffer.h>

#include <atomic>
#include <string.h>

#include "BufferPool.h"
#include "BufferRegistry.h"


namespace {

std::atomic<media_buffer_id> gNextBufferID(1);

} // namespace


// An id of 0 draws the next number from the counter, which starts at 1; any other id is kept. With
// no memoryOwner the pool stands in, read from fPool because the pool argument has been moved from
// by then, so fPool must stay declared before fMemoryOwner.
BBuffer::BBuffer(std::shared_ptr<BPrivate::BufferPool> pool, area_id area, uint8* data,
	size_t offset, size_t size, uint32 flags, media_buffer_id id,
	std::shared_ptr<BPrivate::BufferPool> memoryOwner)
	: fPool(std::move(pool)),
	  fMemoryOwner(memoryOwner != nullptr ? std::move(memoryOwner) : fPool),
	  fHeader(),
	  fData(data),
	  fOffset(offset),
	  fSize(size),
	  fArea(area),
	  fFlags(flags),
	  fID(id != 0 ? id : gNextBufferID.fetch_add(1, std::memory_order_relaxed)),
	  fHandedOut(false)
{
	fHeader.buffer = fID;
	fHeader.owner = area;
	BPrivate::BufferRegistry::Add(fID, CloneInfo(), fMemoryOwner);
}


BBuffer::~BBuffer()
{
	BPrivate::BufferRegistry::Remove(fID);
}


void*
BBuffer::Data()
{
	return fData;
}


size_t
BBuffer::SizeAvailable()
{
	return fSize;
}


size_t
BBuffer::SizeUsed()
{
	return fHeader.size_used;
}


void
BBuffer::SetSizeUsed(size_t sizeUsed)
{
	// Cut to the capacity: with fSize 4096, asking for 5000 stores 4096.
	fHeader.size_used = static_cast<uint32>(sizeUsed < fSize ? sizeUsed : fSize);
}


uint32
BBuffer::Flags()
{
	return fFlags;
}


void
BBuffer::Recycle()
{
	// The pool may delete this buffer, and with it the last hold on the
	// pool: keep the pool alive until the call is over.
	std::shared_ptr<BPrivate::BufferPool> pool = fPool;
	pool->Recycle(this);
}


buffer_clone_info
BBuffer::CloneInfo() const
{
	buffer_clone_info info;
	info.buffer = fID;
	info.area = fArea;
	info.offset = fOffset;
	info.size = fSize;
	info.flags = static_cast<int32>(fFlags);
	return info;
}


media_buffer_id
BBuffer::ID()
{
	return fID;
}


media_type
BBuffer::Type()
{
	return fHeader.type;
}


media_header*
BBuffer::Header()
{
	return &fHeader;
}


media_audio_header*
BBuffer::AudioHeader()
{
	return &fHeader.u.raw_audio;
}


media_video_header*
BBuffer::VideoHeader()
{
	return &fHeader.u.raw_video;
}


area_id
BBuffer::Area() const
{
	return fArea;
}


size_t
BBuffer::Offset() const
{
	return fOffset;
}


size_t
BBuffer::Size()
{
	return fSize;
}
