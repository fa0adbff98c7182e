#ifndef VIX2_TESTS_STORM_SETTINGS_H
#define VIX2_TESTS_STORM_SETTINGS_H

#include <SupportDefs.h>

// What every storm test shares: a seed that VIX2_STORM_SEED replays (the
// time when it is unset or empty), a length that VIX2_STORM_STEPS sets for
// a full run (tools/storm), and the figures each run prints. A value that is
// no whole number in range ends the run with one line naming the setting,
// and exit code 2.
namespace StormSettings {

uint32 Seed();
// ciSteps unless VIX2_STORM_STEPS names a length, from 1 to 100,000,000.
int32 Steps(int32 ciSteps);
// The process's peak resident memory so far.
long PeakMemoryMegabytes();

// "<name> storm: seed S, N steps (VIX2_STORM_SEED, VIX2_STORM_STEPS)"
void PrintStart(const char* name, uint32 seed, int32 steps);
// "<name> storm: seed S, N steps in T s, peak memory M MB"
void PrintEnd(const char* name, uint32 seed, int32 steps, bigtime_t elapsed);

}

#endif
