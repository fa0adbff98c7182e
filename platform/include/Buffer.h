#ifndef _BUFFER_H
#define _BUFFER_H

#include <memory>

#include <MediaDefs.h>

namespace BPrivate {
class BufferPool;
}

// A piece of an area that a producer fills and a consumer reads. Buffers
// belong to a BBufferGroup, which makes them and hands them out; whoever
// holds a buffer gives it back with Recycle(), exactly once.
//
// A buffer never reaches past the end of its area: its data starts at the
// clone information's offset into the area and SizeAvailable() bytes from
// there lie inside it. The data is the area's own mapping, so a buffer cut
// from a frame buffer keeps that frame buffer's guard pages around it; the
// area must outlive the buffers cut from it unless the group made it.
class BBuffer {
public:
	enum { B_F1_BUFFER = 0x1, B_F2_BUFFER = 0x2, B_SMALL_BUFFER = 0x80000000 };

	void* Data();
	size_t SizeAvailable();
	size_t SizeUsed();
	// Clamped to SizeAvailable().
	void SetSizeUsed(size_t sizeUsed);
	uint32 Flags();

	// Gives the buffer back to its group. Safe after the group has been
	// deleted: the buffer then goes away here. A second Recycle() of a
	// buffer that is not handed out is ignored.
	void Recycle();

	buffer_clone_info CloneInfo() const;
	// Names the buffer's memory in the process for as long as the buffer
	// exists; a clone taken in by another group (BBufferGroup's AddBuffer()
	// with this id) carries the same id.
	media_buffer_id ID();
	media_type Type();
	media_header* Header();
	media_audio_header* AudioHeader();
	media_video_header* VideoHeader();

	area_id Area() const;
	size_t Offset() const;
	// The same as SizeAvailable().
	size_t Size();

	BBuffer(const BBuffer&) = delete;
	BBuffer& operator=(const BBuffer&) = delete;

private:
	friend class BBufferGroup;
	friend class BPrivate::BufferPool;

	// A new id when id is 0, else a clone of the buffer with that id, whose
	// memory memoryOwner keeps.
	BBuffer(std::shared_ptr<BPrivate::BufferPool> pool, area_id area, uint8* data, size_t offset,
		size_t size, uint32 flags, media_buffer_id id = 0,
		std::shared_ptr<BPrivate::BufferPool> memoryOwner = nullptr);
	~BBuffer();

	std::shared_ptr<BPrivate::BufferPool> fPool;
	std::shared_ptr<BPrivate::BufferPool> fMemoryOwner;
	media_header fHeader;
	uint8* fData;
	size_t fOffset;
	size_t fSize;
	area_id fArea;
	uint32 fFlags;
	media_buffer_id fID;
	// Guarded by the pool's lock.
	bool fHandedOut;
};

#endif
