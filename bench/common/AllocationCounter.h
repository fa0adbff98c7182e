#ifndef VIX2_BENCH_ALLOCATION_COUNTER_H
#define VIX2_BENCH_ALLOCATION_COUNTER_H

#include <atomic>

#include <SupportDefs.h>

// Every operator new of the process, counted. A benchmark that links
// AllocationCounter.cpp reads the count before and after what it measures.
extern std::atomic<int64> gAllocations;
// Every allocation from the C heap (malloc and its kin, which operator new
// and the libraries' own allocators use), counted the same way.
extern std::atomic<int64> gHeapAllocations;

#endif
