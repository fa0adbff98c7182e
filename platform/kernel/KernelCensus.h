#ifndef VIX2_KERNEL_CENSUS_H
#define VIX2_KERNEL_CENSUS_H

#include <SupportDefs.h>

namespace BPrivate {

// How many kernel objects are alive right now, for checks that a run of
// work gives back everything it took.
int32 count_live_threads();
int32 count_live_ports();
int32 count_live_areas();
// Areas, and the mappings of deleted ones that something still holds
// (see hold_area()).
int32 count_live_area_mappings();
int32 count_live_semaphores();

struct KernelCensus {
	int32 threads = 0;
	int32 ports = 0;
	int32 areas = 0;
	int32 mappings = 0;
	int32 semaphores = 0;

	static KernelCensus Take()
	{
		KernelCensus census;
		census.threads = count_live_threads();
		census.ports = count_live_ports();
		census.areas = count_live_areas();
		census.mappings = count_live_area_mappings();
		census.semaphores = count_live_semaphores();
		return census;
	}

	bool operator==(const KernelCensus& other) const = default;
};

}

#endif
