/*
 * Replaces the C heap's allocating functions and operator new with versions that add to a counter,
 * then pass the request to glibc. Because operator new calls the malloc defined here, one new
 * raises both counters by one. free() is not replaced, and it accepts this memory since all of it
 * comes from glibc's own allocator.
 */
#include "AllocationCounter.h"

#include <errno.h>
#include <stdlib.h>

#include <new>


std::atomic<int64> gAllocations(0);
std::atomic<int64> gHeapAllocations(0);

// glibc's own allocator, under the names it keeps for those who replace
// the public ones.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* memory, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}


extern "C" void*
malloc(size_t size)
{
	// Relaxed order is enough: the counter is a plain total and publishes no other data between
	// threads.
	gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_malloc(size);
}


extern "C" void*
calloc(size_t count, size_t size)
{
	gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_calloc(count, size);
}


extern "C" void*
realloc(void* memory, size_t size)
{
	// Counts calls, so a block resized in place adds one as well.
	gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_realloc(memory, size);
}


extern "C" int
posix_memalign(void** memory, size_t alignment, size_t size)
{
	gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
	*memory = __libc_memalign(alignment, size);
	return *memory != nullptr ? 0 : ENOMEM;
}


extern "C" void*
aligned_alloc(size_t alignment, size_t size)
{
	gHeapAllocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_memalign(alignment, size);
}


// The counted operator new hands out malloc's memory, which the matching
// deletes give back.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif


void*
operator new(size_t size)
{
	gAllocations.fetch_add(1, std::memory_order_relaxed);
	// A request for 0 bytes becomes 1, because malloc(0) may return null, which would be taken
	// here for exhausted memory.
	if (void* memory = malloc(size == 0 ? 1 : size))
		return memory;
	throw std::bad_alloc();
}


void
operator delete(void* memory) noexcept
{
	free(memory);
}


void
operator delete(void* memory, size_t) noexcept
{
	free(memory);
}
