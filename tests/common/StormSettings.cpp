/*
 * Reads the storm settings from the environment at each call and keeps nothing. A test should take
 * Seed() once and pass that value on, since without a set seed a second call reads the clock
 * again.
 */
#include "StormSettings.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <OS.h>


namespace {

// An empty value counts as unset, as for every other setting.
const char*
Setting(const char* name)
{
	const char* text = getenv(name);
	return text != nullptr && text[0] != '\0' ? text : nullptr;
}

}


namespace StormSettings {

uint32
Seed()
{
	const char* text = Setting("VIX2_STORM_SEED");
	return text != nullptr ? (uint32)strtoul(text, nullptr, 10) : (uint32)system_time();
}


int32
Steps(int32 ciSteps)
{
	const char* text = Setting("VIX2_STORM_STEPS");
	if (text == nullptr)
		return ciSteps;
	long steps = strtol(text, nullptr, 10);
	// Text without digits parses as 0, so "abc" falls back to ciSteps just as "-5" does.
	return steps > 0 ? (int32)steps : ciSteps;
}


long
PeakMemoryMegabytes()
{
	struct rusage usage;
	getrusage(RUSAGE_SELF, &usage);
	// Linux counts ru_maxrss in kilobytes: 204800 gives 200.
	return usage.ru_maxrss / 1024;
}


void
PrintStart(const char* name, uint32 seed, int32 steps)
{
	printf("%s storm: seed %u, %d steps (VIX2_STORM_SEED, VIX2_STORM_STEPS)\n", name, seed,
		(int)steps);
	// Flushed at once, so that the seed is already out if the run crashes.
	fflush(stdout);
}


void
PrintEnd(const char* name, uint32 seed, int32 steps, bigtime_t elapsed)
{
	printf("%s storm: seed %u, %d steps in %.1f s, peak memory %ld MB\n", name, seed, (int)steps,
		elapsed / 1e6, PeakMemoryMegabytes());
	fflush(stdout);
}

}
