/*
 * Runs decoded frames through an FFmpeg filter graph described by a string and collects the
 * results. The constructor builds the graph between a buffer source and a buffer sink; Add()
 * pushes a frame in at one and empties the other. FramesOf() does this for a whole file, decoding
 * its video and ending with a flush of the decoder, then of the graph.
 */
#include "ReferenceFilter.h"

#include <algorithm>
#include <memory>
#include <stdio.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

using VideoFrameTestKit::Frame;


ReferenceFilter::ReferenceFilter(const AVFrame* like, AVRational timeBase, const char* filters)
	: fGraph(avfilter_graph_alloc()),
	  fSource(nullptr),
	  fSink(nullptr)
{
	if (fGraph == nullptr)
		return;
	char arguments[160];
	// The source needs the frames' properties before the first one arrives. An unknown sample
	// aspect is clamped to a valid fraction, so 0/0 becomes 0/1.
	snprintf(arguments, sizeof(arguments),
		"video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d", like->width, like->height,
		like->format, timeBase.num, timeBase.den, std::max(like->sample_aspect_ratio.num, 0),
		std::max(like->sample_aspect_ratio.den, 1));
	AVFilterContext* source = nullptr;
	AVFilterContext* sink = nullptr;
	AVFilterInOut* sourceEnd = avfilter_inout_alloc();
	AVFilterInOut* sinkEnd = avfilter_inout_alloc();
	bool made = sourceEnd != nullptr && sinkEnd != nullptr
		&& avfilter_graph_create_filter(
			   &source, avfilter_get_by_name("buffer"), "in", arguments, nullptr, fGraph)
			>= 0
		&& avfilter_graph_create_filter(
			   &sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, fGraph)
			>= 0;
	if (made) {
		// The names are duplicated because avfilter_inout_free() frees them along with the ends.
		sourceEnd->name = av_strdup("in");
		sourceEnd->filter_ctx = source;
		sinkEnd->name = av_strdup("out");
		sinkEnd->filter_ctx = sink;
		// The ends are seen from outside the described graph: the source's output feeds its input
		// "in", and its output "out" feeds the sink. Hence the sink goes in as the open input.
		made = avfilter_graph_parse_ptr(fGraph, filters, &sinkEnd, &sourceEnd, nullptr) >= 0
			&& avfilter_graph_config(fGraph, nullptr) >= 0;
	}
	avfilter_inout_free(&sourceEnd);
	avfilter_inout_free(&sinkEnd);
	// Set only once the whole graph is configured, so IsValid() stays false after any failure. The
	// graph owns both contexts, and freeing it frees them.
	if (made) {
		fSource = source;
		fSink = sink;
	}
}


ReferenceFilter::~ReferenceFilter()
{
	avfilter_graph_free(&fGraph);
}


void
ReferenceFilter::Add(AVFrame* frame, std::vector<Frame>& pictures)
{
	if (!IsValid() || av_buffersrc_add_frame(fSource, frame) < 0)
		return;
	// One frame in may give no picture, one or several, so the sink is read until it has nothing
	// more for now or has ended.
	for (;;) {
		Frame picture(av_frame_alloc());
		if (av_buffersink_get_frame(fSink, picture.get()) < 0)
			return;
		pictures.push_back(std::move(picture));
	}
}


std::vector<Frame>
ReferenceFilter::FramesOf(const char* path, const char* filters)
{
	std::vector<Frame> pictures;
	AVFormatContext* format = nullptr;
	if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
		return pictures;
	const AVCodec* codec = nullptr;
	int stream = avformat_find_stream_info(format, nullptr) >= 0
		? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
		: -1;
	AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
	AVPacket* packet = av_packet_alloc();
	Frame frame(av_frame_alloc());
	bool ready = decoder != nullptr && packet != nullptr && frame
		&& avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0
		&& avcodec_open2(decoder, codec, nullptr) >= 0;
	// Made for the first frame, as the ffmpeg tool makes its graph.
	std::unique_ptr<ReferenceFilter> filter;
	auto take = [&]() {
		while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
			// Set before the filter is made, since its constructor reads the aspect from this
			// first frame.
			frame->sample_aspect_ratio
				= av_guess_sample_aspect_ratio(format, format->streams[stream], frame.get());
			// The graph times its pictures by pts, which the decoder may leave unset where it can
			// still estimate a timestamp.
			frame->pts = frame->best_effort_timestamp;
			if (!filter) {
				filter = std::make_unique<ReferenceFilter>(
					frame.get(), format->streams[stream]->time_base, filters);
			}
			filter->Add(frame.get(), pictures);
		}
	};
	while (ready && av_read_frame(format, packet) >= 0) {
		if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0)
			take();
		av_packet_unref(packet);
	}
	// The decoder's delayed frames must reach the filter before the null frame below tells it that
	// the input has ended.
	if (ready && avcodec_send_packet(decoder, nullptr) >= 0)
		take();
	if (filter)
		filter->Add(nullptr, pictures);
	av_packet_free(&packet);
	avcodec_free_context(&decoder);
	avformat_close_input(&format);
	return pictures;
}
