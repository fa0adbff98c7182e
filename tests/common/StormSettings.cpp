#include "StormSettings.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <OS.h>


namespace {

// Longer than any storm runs, and within what the counters hold.
const uint64 kMaxSteps = 100000000;


// An empty value counts as unset, as for every other setting.
const char*
Setting(const char* name)
{
	const char* text = getenv(name);
	return text != nullptr && text[0] != '\0' ? text : nullptr;
}


// The whole number the setting holds, from 0 to maximum; anything else ends
// the run at once with one line, as the program's own settings do, rather
// than running a storm other than the one asked for.
uint64
Number(const char* name, const char* text, uint64 minimum, uint64 maximum)
{
	bool digits = text[0] != '\0';
	for (const char* character = text; *character != '\0'; character++)
		digits = digits && *character >= '0' && *character <= '9';
	errno = 0;
	unsigned long long value = digits ? strtoull(text, nullptr, 10) : 0;
	if (!digits || errno == ERANGE || value < minimum || value > maximum) {
		fprintf(stderr, "%s: \"%s\" is not a whole number from %llu to %llu\n", name, text,
			(unsigned long long)minimum, (unsigned long long)maximum);
		exit(2);
	}
	return value;
}

}


namespace StormSettings {

uint32
Seed()
{
	const char* text = Setting("VIX2_STORM_SEED");
	return text != nullptr ? uint32(Number("VIX2_STORM_SEED", text, 0, UINT32_MAX))
						   : (uint32)system_time();
}


int32
Steps(int32 ciSteps)
{
	const char* text = Setting("VIX2_STORM_STEPS");
	return text != nullptr ? int32(Number("VIX2_STORM_STEPS", text, 1, kMaxSteps)) : ciSteps;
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
