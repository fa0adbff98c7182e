#ifndef _REFERENCE_FILTER_H
#define _REFERENCE_FILTER_H

#include <vector>

#include "VideoFrameTestKit.h"

extern "C" {
#include <libavutil/rational.h>
}

struct AVFilterContext;
struct AVFilterGraph;

// FFmpeg's own filters, made and run as the ffmpeg tool runs them: the
// pictures that tests and benchmarks hold the producers' against.
class ReferenceFilter {
public:
	// `filters` is a filter graph's description, for frames of `like`'s
	// format, size and sample aspect, timed in `timeBase`.
	ReferenceFilter(const AVFrame* like, AVRational timeBase, const char* filters);
	~ReferenceFilter();

	ReferenceFilter(const ReferenceFilter&) = delete;
	ReferenceFilter& operator=(const ReferenceFilter&) = delete;

	bool IsValid() const { return fSink != nullptr; }
	// Takes in `frame` (nullptr: the end) and adds the pictures made of it
	// to `pictures`.
	void Add(AVFrame* frame, std::vector<VideoFrameTestKit::Frame>& pictures);

	// Every frame of the video of the file at `path` through `filters`,
	// with the sample aspect the container gives, else the codec.
	static std::vector<VideoFrameTestKit::Frame> FramesOf(const char* path, const char* filters);

private:
	AVFilterGraph* fGraph;
	AVFilterContext* fSource;
	AVFilterContext* fSink;
};

#endif
