// The window server's core against baselines timed alternately with it in
// one loop (see common/Interleaved.h): visible regions against copying the
// regions they are made of, filling the screen against memset. The ratio
// holds on a shared machine where absolute times drift.

#include <random>
#include <string.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Decorator.h"
#include "Painter.h"
#include "PixelFormat.h"
#include "VisibleRegions.h"
#include "common/Interleaved.h"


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


// Visible regions against what any answer costs at least: one copy of every
// window's regions and a subtraction from the full screen.
void
VisibleRegionsAgainstCopies(benchmark::State& state)
{
	std::vector<WindowShape> windows = MakeWindows((int32)state.range(0));
	std::vector<WindowVisibility> visible;
	std::vector<WindowVisibility> copies(windows.size());
	BRegion desktop;
	RunInterleaved(
		state,
		[&] {
			VisibleRegions::Compute(kScreen, windows, 0, &visible, &desktop);
			benchmark::DoNotOptimize(visible.data());
		},
		[&] {
			BRegion remaining(kScreen);
			for (size_t i = 0; i < windows.size(); i++) {
				copies[i].content = windows[i].content;
				copies[i].decoration = windows[i].decoration;
			}
			remaining.Exclude(&windows.front().content);
			benchmark::DoNotOptimize(copies.data());
			benchmark::DoNotOptimize(remaining.CountRects());
		},
		16);
}
BENCHMARK(VisibleRegionsAgainstCopies)
	->ArgName("windows")
	->Arg(2)
	->Arg(10)
	->Arg(100)
	->UseManualTime();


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


// The painter filling the whole screen against memset of the same bytes.
void
FillScreenAgainstMemset(benchmark::State& state)
{
	Screen screen((color_space)state.range(0));
	Painter painter(screen.buffer);
	size_t size = (size_t)screen.buffer.bytesPerRow * screen.buffer.height;
	RunInterleaved(
		state,
		[&] {
			painter.FillRect(BRect(0, 0, 1023, 767), make_color(51, 102, 152));
			benchmark::DoNotOptimize(screen.memory.data());
		},
		[&] {
			memset(screen.buffer.bits, 0x33, size);
			benchmark::DoNotOptimize(screen.memory.data());
		},
		4);
}
BENCHMARK(FillScreenAgainstMemset)
	->ArgName("color_space")
	->Arg(B_RGB32)
	->Arg(B_CMAP8)
	->UseManualTime()
	->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
