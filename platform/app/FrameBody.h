#ifndef VIX2_APP_FRAME_BODY_H
#define VIX2_APP_FRAME_BODY_H

#include <stddef.h>

#include <SupportDefs.h>

namespace BPrivate {

// The bytes of one frame from a peer, set aside as they arrive. A long
// frame's memory is mapped for its whole length up front, but only the
// pages its bytes reach are used, so that a peer that announces much and
// sends little costs little; and all of it goes back to the system when the
// body goes, whatever the allocator would keep.
class FrameBody {
public:
	// Bodies up to this length come from the heap; longer ones are mapped.
	static constexpr size_t kMappedLength = 64 * 1024;

	FrameBody();
	~FrameBody();

	FrameBody(FrameBody&& other);
	FrameBody& operator=(FrameBody&& other);
	FrameBody(const FrameBody&) = delete;
	FrameBody& operator=(const FrameBody&) = delete;

	// Sets aside room for length bytes, giving back what was held before.
	status_t Allocate(size_t length);
	void Release();

	// Takes as many of the bytes as the body still lacks; returns how many.
	size_t Append(const void* data, size_t size);

	const char* Data() const { return fData; }
	size_t Size() const { return fFilled; }
	size_t Length() const { return fLength; }
	bool IsComplete() const { return fData != nullptr && fFilled == fLength; }
	// The memory the body takes now: all of a short one, the pages that its
	// bytes reached of a long one.
	size_t MemoryInUse() const;

private:
	char* fData;
	size_t fLength;
	size_t fFilled;
	bool fMapped;
};

}

#endif
