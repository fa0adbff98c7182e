#ifndef VIX2_BENCH_RATIO_ROUNDS_H
#define VIX2_BENCH_RATIO_ROUNDS_H

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

// Times a subject against its baseline in rounds, one call of each per
// round, and reports the median of the rounds' ratios with their spread.
// On a machine that others share, a round in which either was preempted or
// found the caches emptied is an outlier the median passes over, where a
// ratio of summed times takes it in whole. The two swap places every
// round, so that neither always runs on what the other left in the caches.
// Register with UseManualTime(): the subject's median time is the time
// per iteration.
class RatioRounds {
public:
	template <typename Subject, typename Baseline>
	void Run(benchmark::State& state, Subject subject, Baseline baseline)
	{
		fRatios.clear();
		bool subjectFirst = true;
		for (auto _ : state) {
			double subjectTime;
			double baselineTime;
			if (subjectFirst) {
				subjectTime = _Time(subject);
				baselineTime = _Time(baseline);
			} else {
				baselineTime = _Time(baseline);
				subjectTime = _Time(subject);
			}
			subjectFirst = !subjectFirst;
			fRatios.push_back(baselineTime > 0 ? subjectTime / baselineTime : 0);
			state.SetIterationTime(subjectTime);
		}
	}

	// The counters name, name_p10 and name_p90: the median ratio and the
	// rounds' 10th and 90th percentiles.
	void Report(benchmark::State& state, const std::string& name)
	{
		if (fRatios.empty())
			return;
		std::sort(fRatios.begin(), fRatios.end());
		state.counters[name] = _Percentile(0.5);
		state.counters[name + "_p10"] = _Percentile(0.1);
		state.counters[name + "_p90"] = _Percentile(0.9);
	}

private:
	template <typename Work> static double _Time(Work& work)
	{
		typedef std::chrono::steady_clock Clock;
		Clock::time_point start = Clock::now();
		work();
		benchmark::ClobberMemory();
		return std::chrono::duration<double>(Clock::now() - start).count();
	}

	double _Percentile(double fraction) const
	{
		size_t index = std::min(fRatios.size() - 1, size_t(fraction * double(fRatios.size())));
		return fRatios[index];
	}

	std::vector<double> fRatios;
};

#endif
