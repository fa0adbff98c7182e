#ifndef VIX2_BENCH_INTERLEAVED_H
#define VIX2_BENCH_INTERLEAVED_H

#include <chrono>

#include <benchmark/benchmark.h>

// Times a subject and its baseline alternately in one loop, a batch of
// each per iteration, so that both see the same machine from moment to
// moment; reports the subject's time per call (as manual time) and the
// ratio of the two as the counter "ratio". Register with UseManualTime().
template <typename Subject, typename Baseline>
void
RunInterleaved(benchmark::State& state, Subject subject, Baseline baseline, int batch = 64)
{
	typedef std::chrono::steady_clock Clock;
	double subjectTime = 0;
	double baselineTime = 0;
	for (auto _ : state) {
		Clock::time_point start = Clock::now();
		for (int i = 0; i < batch; i++)
			subject();
		Clock::time_point middle = Clock::now();
		for (int i = 0; i < batch; i++)
			baseline();
		Clock::time_point end = Clock::now();
		double subjectPart = std::chrono::duration<double>(middle - start).count();
		subjectTime += subjectPart;
		baselineTime += std::chrono::duration<double>(end - middle).count();
		state.SetIterationTime(subjectPart / batch);
	}
	state.counters["ratio"] = baselineTime > 0 ? subjectTime / baselineTime : 0;
}

#endif
