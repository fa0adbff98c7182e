// The window server's core against baselines measured in the same run:
// visible regions against copying the regions they are made of, filling the
// screen against memset. Each pair's ratio is printed at the end, since
// absolute times on a shared machine drift.

#include <map>
#include <random>
#include <string.h>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Decorator.h"
#include "Painter.h"
#include "PixelFormat.h"
#include "VisibleRegions.h"


namespace {

const clipping_rect kScreen = { 0, 0, 1023, 767 };


// A stack of decorated windows scattered over the screen, the same for a
// given count on every run.
std::vector<WindowShape>
MakeWindows(int32 count)
{
	std::mt19937 random(1234 + count);
	std::uniform_int_distribution<int32> width(120, 500);
	std::uniform_int_distribution<int32> height(80, 400);
	std::vector<WindowShape> windows(count);
	for (int32 i = 0; i < count; i++) {
		int32 w = width(random);
		int32 h = height(random);
		int32 left = std::uniform_int_distribution<int32>(-40, 1024 - w / 2)(random);
		int32 top = std::uniform_int_distribution<int32>(0, 768 - h / 2)(random);
		Decorator decorator;
		decorator.SetFrame(BRect(left, top, left + w - 1, top + h - 1));
		decorator.SetTitle("Window");
		windows[i].content.Set(decorator.ContentFrame());
		windows[i].decoration = decorator.DecorationRegion();
	}
	return windows;
}


void
BM_VisibleRegions(benchmark::State& state)
{
	std::vector<WindowShape> windows = MakeWindows((int32)state.range(0));
	std::vector<WindowVisibility> visible;
	BRegion desktop;
	for (auto _ : state) {
		VisibleRegions::Compute(kScreen, windows, 0, &visible, &desktop);
		benchmark::DoNotOptimize(visible.data());
	}
}
BENCHMARK(BM_VisibleRegions)->Arg(2)->Arg(10)->Arg(100);


// What any answer costs at least: one copy of every window's regions and a
// subtraction from the full screen.
void
BM_VisibleRegionsBaseline(benchmark::State& state)
{
	std::vector<WindowShape> windows = MakeWindows((int32)state.range(0));
	std::vector<WindowVisibility> visible(windows.size());
	for (auto _ : state) {
		BRegion remaining(kScreen);
		for (size_t i = 0; i < windows.size(); i++) {
			visible[i].content = windows[i].content;
			visible[i].decoration = windows[i].decoration;
		}
		remaining.Exclude(&windows.front().content);
		benchmark::DoNotOptimize(visible.data());
		benchmark::DoNotOptimize(remaining.CountRects());
	}
}
BENCHMARK(BM_VisibleRegionsBaseline)->Arg(2)->Arg(10)->Arg(100);


struct Screen {
	explicit Screen(color_space space)
	{
		buffer.width = 1024;
		buffer.height = 768;
		buffer.space = space;
		buffer.bytesPerRow = 1024 * PixelFormat::BytesPerPixel(space);
		memory.resize((size_t)buffer.bytesPerRow * buffer.height);
		buffer.bits = memory.data();
	}

	std::vector<uint32> memory;
	PixelBuffer buffer;
};


void
BM_FillScreen(benchmark::State& state)
{
	Screen screen((color_space)state.range(0));
	Painter painter(screen.buffer);
	for (auto _ : state) {
		painter.FillRect(BRect(0, 0, 1023, 767), make_color(51, 102, 152));
		benchmark::DoNotOptimize(screen.memory.data());
	}
}
BENCHMARK(BM_FillScreen)->Arg(B_RGB32)->Arg(B_CMAP8);


void
BM_FillScreenBaseline(benchmark::State& state)
{
	Screen screen((color_space)state.range(0));
	size_t size = (size_t)screen.buffer.bytesPerRow * screen.buffer.height;
	for (auto _ : state) {
		memset(screen.buffer.bits, 0x33, size);
		benchmark::DoNotOptimize(screen.memory.data());
	}
}
BENCHMARK(BM_FillScreenBaseline)->Arg(B_RGB32)->Arg(B_CMAP8);


// Keeps every run's time and prints each benchmark against its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run>& runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run& run : runs) {
			if (run.run_type == Run::RT_Iteration && !run.error_occurred)
				fTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
		}
	}

	void Finalize() override
	{
		ConsoleReporter::Finalize();
		printf("\n%-36s %14s %14s %8s\n", "benchmark", "time", "baseline", "ratio");
		for (const auto& [name, time] : fTimes) {
			size_t slash = name.find('/');
			std::string family = name.substr(0, slash);
			std::string argument = slash == std::string::npos ? "" : name.substr(slash);
			if (family.size() > 8 && family.compare(family.size() - 8, 8, "Baseline") == 0)
				continue;
			auto baseline = fTimes.find(family + "Baseline" + argument);
			if (baseline == fTimes.end() || baseline->second <= 0)
				continue;
			printf("%-36s %14.1f %14.1f %8.2f\n", name.c_str(), time, baseline->second,
				time / baseline->second);
		}
	}

private:
	std::map<std::string, double> fTimes;
};

}


int
main(int argc, char** argv)
{
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	return 0;
}
