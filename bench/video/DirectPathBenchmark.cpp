// The producer painting straight into the frame buffer through the visible
// runs, against the path a program without direct access would take: the
// producer paints the whole picture into a buffer of its own, and the
// consumer copies the visible runs from there into the frame buffer.
// Both are timed alternately in one run, in CPU time of this thread.

#include <string.h>

#include <vector>

#include <benchmark/benchmark.h>

#include <Region.h>

#include "ClipData.h"
#include "CoveredClipping.h"
#include "TestPatternPainter.h"


namespace {

// The screen is wider and taller than the picture, as it is when a window
// shows it, so that the rows of the picture are not adjacent in memory.
const int32 kScreenMargin = 256;
const int32 kWindowLeft = 128;
const int32 kWindowTop = 64;


// The copying consumer's half of that path: the visible runs, row by row,
// from the producer's buffer into the frame buffer.
void
CopyVisibleRuns(const BPrivate::ClipRuns& runs, const uint8* source, uint32 sourceBytesPerRow,
	uint8* target, uint32 targetBytesPerRow, int32 pixelSize)
{
	for (int32 i = 0; i < runs.CountGroups(); i++) {
		const BPrivate::ClipLineGroup& group = runs.GroupAt(i);
		const BPrivate::ClipSpan* spans = runs.SpansOf(group);
		for (int32 line = group.top; line < group.top + group.lineCount; line++) {
			const uint8* from = source + size_t(line) * sourceBytesPerRow;
			uint8* to = target + size_t(line) * targetBytesPerRow;
			for (int32 k = 0; k < group.spanCount; k++) {
				size_t offset = size_t(spans[k].left) * pixelSize;
				memcpy(to + offset, from + offset,
					size_t(spans[k].right - spans[k].left + 1) * pixelSize);
			}
		}
	}
}


void
DirectAgainstCopying(benchmark::State& state)
{
	int32 width = int32(state.range(0));
	int32 height = int32(state.range(1));
	bool covered = state.range(2) != 0;
	const int32 pixelSize = 4;

	uint32 screenBytesPerRow = uint32(width + kScreenMargin) * pixelSize;
	std::vector<uint8> screen(size_t(screenBytesPerRow) * (height + kScreenMargin));
	size_t windowOffset = size_t(kWindowTop) * screenBytesPerRow + kWindowLeft * pixelSize;
	uint8* window = screen.data() + windowOffset;
	size_t windowAvailable = screen.size() - windowOffset;

	uint32 privateBytesPerRow = uint32(width) * pixelSize;
	std::vector<uint8> privateFrame(size_t(privateBytesPerRow) * height);

	BPrivate::ClipRuns runs;
	CoveredClipping(width, height, covered, &runs);

	// One painter each, as each path's producer has its own: a painter keeps
	// the rows it prepared for one picture.
	TestPatternPainter directPainter;
	TestPatternPainter copyingPainter;
	uint32 frame = 0;
	double directTime = 0;
	double copyingTime = 0;
	for (auto _ : state) {
		frame++;
		double start = ThreadSeconds();
		directPainter.Paint(
			window, windowAvailable, width, height, screenBytesPerRow, B_RGB32, &runs, frame);
		benchmark::ClobberMemory();
		double middle = ThreadSeconds();
		// The producer knows nothing of the clipping here: only the consumer
		// that copies does.
		copyingPainter.Paint(privateFrame.data(), privateFrame.size(), width, height,
			privateBytesPerRow, B_RGB32, nullptr, frame);
		CopyVisibleRuns(
			runs, privateFrame.data(), privateBytesPerRow, window, screenBytesPerRow, pixelSize);
		benchmark::ClobberMemory();
		double end = ThreadSeconds();

		directTime += middle - start;
		copyingTime += end - middle;
		state.SetIterationTime(middle - start);
	}
	double iterations = double(state.iterations());
	if (iterations > 0) {
		state.counters["direct_us_per_frame"] = directTime / iterations * 1e6;
		state.counters["copying_us_per_frame"] = copyingTime / iterations * 1e6;
	}
	state.counters["ratio_copying_vs_direct"] = directTime > 0 ? copyingTime / directTime : 0;
	state.counters["visible_pixels"] = double(runs.CountPixels(width, height));
}

} // namespace


BENCHMARK(DirectAgainstCopying)
	->ArgNames({ "width", "height", "covered" })
	->Args({ 640, 480, 1 })
	->Args({ 1920, 1080, 1 })
	->Args({ 640, 480, 0 })
	->Args({ 1920, 1080, 0 })
	->UseManualTime()
	->Unit(benchmark::kMicrosecond);
