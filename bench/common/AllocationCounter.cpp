#include "AllocationCounter.h"

#include <stdlib.h>

#include <new>


std::atomic<int64> gAllocations(0);


// The counted operator new hands out malloc's memory, which the matching
// deletes give back.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif


void*
operator new(size_t size)
{
	gAllocations.fetch_add(1, std::memory_order_relaxed);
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
