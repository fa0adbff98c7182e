/*
 * Holds a frame's bytes in heap memory or, for long frames, in an anonymous mapping. Allocate()
 * fixes the length, Append() fills it from the front, and Release() must return the memory the way
 * it was obtained, which fMapped records. Moving hands the memory over and leaves the source
 * empty.
 */
#include "FrameBody.h"

#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include <Errors.h>


namespace BPrivate {


namespace {

size_t
PageSize()
{
	static const size_t sPageSize = size_t(sysconf(_SC_PAGESIZE));
	return sPageSize;
}

}


FrameBody::FrameBody()
	: fData(nullptr),
	  fLength(0),
	  fFilled(0),
	  fMapped(false)
{
}


FrameBody::~FrameBody()
{
	Release();
}


FrameBody::FrameBody(FrameBody&& other)
	: fData(std::exchange(other.fData, nullptr)),
	  fLength(std::exchange(other.fLength, 0)),
	  fFilled(std::exchange(other.fFilled, 0)),
	  fMapped(std::exchange(other.fMapped, false))
{
}


FrameBody&
FrameBody::operator=(FrameBody&& other)
{
	// Without this check, moving a body to itself would release its own bytes.
	if (this != &other) {
		Release();
		fData = std::exchange(other.fData, nullptr);
		fLength = std::exchange(other.fLength, 0);
		fFilled = std::exchange(other.fFilled, 0);
		fMapped = std::exchange(other.fMapped, false);
	}
	return *this;
}


status_t
FrameBody::Allocate(size_t length)
{
	// The old bytes go first, so they are lost even when the call fails.
	Release();
	if (length == 0)
		return B_BAD_VALUE;
	if (length <= kMappedLength) {
		fData = static_cast<char*>(malloc(length));
		fMapped = false;
	} else {
		// Untouched pages of a private anonymous mapping take no memory.
		void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE,
			MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
		fData = mapped == MAP_FAILED ? nullptr : static_cast<char*>(mapped);
		fMapped = true;
	}
	if (fData == nullptr) {
		fMapped = false;
		return B_NO_MEMORY;
	}
	fLength = length;
	fFilled = 0;
	return B_OK;
}


void
FrameBody::Release()
{
	if (fData != nullptr) {
		if (fMapped)
			munmap(fData, fLength);
		else
			free(fData);
	}
	fData = nullptr;
	fLength = 0;
	fFilled = 0;
	fMapped = false;
}


size_t
FrameBody::Append(const void* data, size_t size)
{
	// With 8 of 10 bytes filled and 5 offered, 2 are taken; an empty body takes none.
	size_t taken = std::min(size, fLength - fFilled);
	if (taken > 0) {
		memcpy(fData + fFilled, data, taken);
		fFilled += taken;
	}
	return taken;
}


size_t
FrameBody::MemoryInUse() const
{
	if (fData == nullptr)
		return 0;
	if (!fMapped)
		return fLength;
	size_t page = PageSize();
	// Rounds up to whole pages: with 4096-byte pages, 5000 bytes count as 8192.
	return (fFilled + page - 1) / page * page;
}


}
