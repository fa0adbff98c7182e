// libavfilter's bwdif, which the producers deinterlace with, against yadif
// on the same woven frames (a zone plate, circles of every spacing and
// direction, that moves between the fields), a picture for every field from
// each. Subject and
// baseline run alternately in one loop, timed in CPU time of the whole
// process (the filters work in slices on threads of their own); each also
// reports how far its pictures stand from the true picture of each field's
// moment, in mean levels of luma.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "ReferenceFilter.h"
#include "VideoFrameTestKit.h"

extern "C" {
#include <libavutil/frame.h>
}

using VideoFrameTestKit::Frame;

namespace {

const int32 kFrames = 12;
// How far the picture moves right in a field.
const double kFieldStep = 3;


// Field `field` of the zone plate, or the whole picture at that moment
// when `field` is negative, in grey.
void
PaintZonePlate(AVFrame* frame, double time, int32 parity)
{
	double shift = time * kFieldStep;
	double scale = M_PI / (frame->width * 2.0);
	for (int32 y = parity < 0 ? 0 : parity; y < frame->height; y += parity < 0 ? 1 : 2) {
		uint8* row = frame->data[0] + size_t(y) * frame->linesize[0];
		double dy = y - frame->height / 2.0;
		for (int32 x = 0; x < frame->width; x++) {
			double dx = x - frame->width / 2.0 - shift;
			row[x] = static_cast<uint8>(lround(126 + 109 * sin((dx * dx + dy * dy) * scale)));
		}
	}
}


Frame
MakePicture(int32 width, int32 height)
{
	Frame frame(av_frame_alloc());
	frame->format = AV_PIX_FMT_YUV420P;
	frame->width = width;
	frame->height = height;
	av_frame_get_buffer(frame.get(), 0);
	for (int32 plane = 1; plane < 3; plane++) {
		for (int32 y = 0; y < height / 2; y++)
			memset(frame->data[plane] + size_t(y) * frame->linesize[plane], 128, width / 2);
	}
	return frame;
}


double
ProcessSeconds()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}


// Every picture `filter` makes of the woven frames, in order.
std::vector<Frame>
Deinterlace(const char* filter, const std::vector<Frame>& woven)
{
	char description[96];
	snprintf(description, sizeof(description), "%s=mode=send_field:parity=auto:deint=all", filter);
	ReferenceFilter deinterlacer(woven[0].get(), { 1, 25 }, description);
	std::vector<Frame> pictures;
	for (size_t i = 0; i < woven.size(); i++) {
		Frame frame(av_frame_clone(woven[i].get()));
		frame->pts = int64_t(i);
		deinterlacer.Add(frame.get(), pictures);
	}
	deinterlacer.Add(nullptr, pictures);
	return pictures;
}


// The mean difference in luma between each picture and the true picture of
// its field's moment.
double
Error(const std::vector<Frame>& pictures, const std::vector<Frame>& truth)
{
	double sum = 0;
	int64 count = 0;
	for (size_t i = 0; i < pictures.size() && i < truth.size(); i++) {
		for (int32 y = 0; y < truth[i]->height; y++) {
			const uint8* made = pictures[i]->data[0] + size_t(y) * pictures[i]->linesize[0];
			const uint8* real = truth[i]->data[0] + size_t(y) * truth[i]->linesize[0];
			for (int32 x = 0; x < truth[i]->width; x++)
				sum += abs(made[x] - real[x]);
			count += truth[i]->width;
		}
	}
	return count > 0 ? sum / double(count) : 0;
}


void
BwdifAgainstYadif(benchmark::State& state)
{
	int32 width = int32(state.range(0));
	int32 height = int32(state.range(1));
	std::vector<Frame> woven;
	std::vector<Frame> truth;
	for (int32 i = 0; i < kFrames; i++) {
		// Top field first.
		woven.push_back(MakePicture(width, height));
		PaintZonePlate(woven.back().get(), 2 * i, 0);
		PaintZonePlate(woven.back().get(), 2 * i + 1, 1);
		woven.back()->interlaced_frame = 1;
		woven.back()->top_field_first = 1;
		// The picture at each field's moment, two to a frame.
		for (int32 field = 0; field < 2; field++) {
			truth.push_back(MakePicture(width, height));
			PaintZonePlate(truth.back().get(), 2 * i + field, -1);
		}
	}

	double bwdifTime = 0;
	double yadifTime = 0;
	double bwdifError = 0;
	double yadifError = 0;
	for (auto _ : state) {
		double start = ProcessSeconds();
		std::vector<Frame> bwdif = Deinterlace("bwdif", woven);
		double middle = ProcessSeconds();
		std::vector<Frame> yadif = Deinterlace("yadif", woven);
		double end = ProcessSeconds();
		bwdifTime += middle - start;
		yadifTime += end - middle;
		state.SetIterationTime(middle - start);
		if (bwdif.size() != truth.size() || yadif.size() != truth.size()) {
			state.SkipWithError("a filter made another number of pictures than there are fields");
			return;
		}
		bwdifError = Error(bwdif, truth);
		yadifError = Error(yadif, truth);
	}
	double pictures = double(state.iterations()) * 2 * kFrames;
	if (pictures > 0) {
		state.counters["bwdif_us_per_picture"] = bwdifTime / pictures * 1e6;
		state.counters["yadif_us_per_picture"] = yadifTime / pictures * 1e6;
		state.counters["ratio_bwdif_vs_yadif"] = bwdifTime / yadifTime;
		state.counters["bwdif_error"] = bwdifError;
		state.counters["yadif_error"] = yadifError;
	}
}

} // namespace


BENCHMARK(BwdifAgainstYadif)
	->Args({ 720, 576 })
	->Args({ 1920, 1080 })
	->UseManualTime()
	->Unit(benchmark::kMillisecond);
