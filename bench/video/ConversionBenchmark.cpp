// A 1280 by 720 YUYV capture frame converted by the capture producer's
// converter straight into the frame buffer (the whole window visible, and
// half of it covered), against libswscale converting the same frame into a
// private buffer, as a producer without direct access would. Both are
// timed alternately in one run, in CPU time of this thread.

#include <vector>

#include <benchmark/benchmark.h>

#include "ClipData.h"
#include "CoveredClipping.h"
#include "VideoFrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}


namespace {

const int32 kScreenWidth = 1920;
const int32 kScreenHeight = 1080;
const int32 kWindowLeft = 128;
const int32 kWindowTop = 64;


void
ConverterAgainstPrivateBuffer(benchmark::State& state)
{
	const int32 width = 1280;
	const int32 height = 720;
	bool covered = state.range(0) != 0;

	AVFrame* source = av_frame_alloc();
	source->format = AV_PIX_FMT_YUYV422;
	source->width = width;
	source->height = height;
	av_frame_get_buffer(source, 0);
	// A gradient, so that the scaler has real work.
	for (int32 y = 0; y < height; y++) {
		uint8* row = source->data[0] + size_t(y) * source->linesize[0];
		for (int32 x = 0; x < width * 2; x++)
			row[x] = static_cast<uint8>(x + y);
	}

	uint32 screenBytesPerRow = kScreenWidth * 4;
	std::vector<uint8> screen(size_t(screenBytesPerRow) * kScreenHeight);
	size_t windowOffset = size_t(kWindowTop) * screenBytesPerRow + kWindowLeft * 4;
	BPrivate::ClipRuns runs;
	CoveredClipping(width, height, covered, &runs);
	VideoFrameTarget target;
	target.base = screen.data() + windowOffset;
	target.sizeAvailable = screen.size() - windowOffset;
	target.lineWidth = width;
	target.lineCount = height;
	target.bytesPerRow = screenBytesPerRow;
	target.space = B_RGB32;
	target.clip = covered ? &runs : nullptr;
	VideoFrameConverter converter;

	std::vector<uint8> privateFrame(size_t(width) * height * 4);
	SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_YUYV422, width, height,
		AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
	uint8* privateData[4] = { privateFrame.data() };
	int privateLines[4] = { width * 4 };

	double converterTime = 0;
	double privateTime = 0;
	int64 directLines = 0;
	for (auto _ : state) {
		double start = ThreadSeconds();
		converter.Convert(source, target);
		benchmark::ClobberMemory();
		double middle = ThreadSeconds();
		sws_scale(scaler, source->data, source->linesize, 0, height, privateData, privateLines);
		benchmark::ClobberMemory();
		double end = ThreadSeconds();
		converterTime += middle - start;
		privateTime += end - middle;
		directLines += converter.DirectLines();
		state.SetIterationTime(middle - start);
	}
	double iterations = double(state.iterations());
	if (iterations > 0) {
		state.counters["converter_us_per_frame"] = converterTime / iterations * 1e6;
		state.counters["private_us_per_frame"] = privateTime / iterations * 1e6;
		state.counters["direct_lines"] = double(directLines) / iterations;
	}
	state.counters["ratio_converter_vs_private"]
		= privateTime > 0 ? converterTime / privateTime : 0;
	state.counters["visible_pixels"] = double(runs.CountPixels(width, height));
	sws_freeContext(scaler);
	av_frame_free(&source);
}

} // namespace


BENCHMARK(ConverterAgainstPrivateBuffer)
	->ArgNames({ "covered" })
	->Args({ 0 })
	->Args({ 1 })
	->UseManualTime()
	->Unit(benchmark::kMicrosecond);
