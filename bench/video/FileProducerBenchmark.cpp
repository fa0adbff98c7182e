// The file producer's work per frame (decoding on its reader thread,
// converting and painting into the frame buffer) for a 640x480 and a
// 1920x1080 clip, against libavcodec decoding the same clip with no output.
// Subject and baseline each play the whole clip, alternately in one run;
// both are timed in CPU time of the whole process, since the producer
// decodes on a thread of its own.

#include <stdlib.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "VideoFileReader.h"
#include "VideoFrameConverter.h"
#include "VideoFrameTestKit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}


namespace {

const int32 kFrames = 50;


double
ProcessSeconds()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}


// Every frame of the clip decoded and dropped; the number of frames.
int32
DecodeOnly(const char* path)
{
	AVFormatContext* format = nullptr;
	if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
		return 0;
	avformat_find_stream_info(format, nullptr);
	const AVCodec* codec = nullptr;
	int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
	AVCodecContext* decoder = avcodec_alloc_context3(codec);
	avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
	decoder->thread_count = 0;
	avcodec_open2(decoder, codec, nullptr);
	AVPacket* packet = av_packet_alloc();
	AVFrame* frame = av_frame_alloc();
	int32 frames = 0;
	while (av_read_frame(format, packet) >= 0) {
		if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) {
			while (avcodec_receive_frame(decoder, frame) >= 0)
				frames++;
		}
		av_packet_unref(packet);
	}
	avcodec_send_packet(decoder, nullptr);
	while (avcodec_receive_frame(decoder, frame) >= 0)
		frames++;
	av_frame_free(&frame);
	av_packet_free(&packet);
	avcodec_free_context(&decoder);
	avformat_close_input(&format);
	return frames;
}


// The producer's path: the reader decodes ahead, every frame is converted
// into a window of the frame buffer.
int32
Produce(const char* path, std::vector<uint8>& screen, uint32 screenBytesPerRow, int32 width,
	int32 height)
{
	VideoFileReader reader;
	if (reader.Open(path, 2000000) != B_OK)
		return 0;
	VideoFrameConverter converter;
	VideoFrameTarget target;
	target.base = screen.data();
	target.sizeAvailable = screen.size();
	target.lineWidth = width;
	target.lineCount = height;
	target.bytesPerRow = screenBytesPerRow;
	target.space = B_RGB32;
	reader.Start();
	int32 frames = 0;
	for (;;) {
		double seconds;
		AVFrame* frame = reader.TakeFrame(&seconds);
		if (frame == nullptr) {
			if (reader.Ended(nullptr))
				break;
			usleep(200);
			continue;
		}
		converter.Convert(frame, target);
		av_frame_free(&frame);
		frames++;
	}
	reader.Stop();
	return frames;
}


void
ProducerAgainstDecoding(benchmark::State& state)
{
	int32 width = int32(state.range(0));
	int32 height = int32(state.range(1));
	std::string path
		= "/tmp/vix2-bench-" + std::to_string(getpid()) + "-" + std::to_string(width) + ".mkv";
	if (VideoFrameTestKit::WriteClip(path.c_str(), "matroska", width, height, 25, kFrames)
		!= B_OK) {
		state.SkipWithError("the clip could not be made");
		return;
	}
	uint32 screenBytesPerRow = uint32(width + 256) * 4;
	std::vector<uint8> screen(size_t(screenBytesPerRow) * (height + 64));

	double producerTime = 0;
	double decodingTime = 0;
	int64 producerFrames = 0;
	int64 decodedFrames = 0;
	for (auto _ : state) {
		double start = ProcessSeconds();
		producerFrames += Produce(path.c_str(), screen, screenBytesPerRow, width, height);
		double middle = ProcessSeconds();
		decodedFrames += DecodeOnly(path.c_str());
		double end = ProcessSeconds();
		producerTime += middle - start;
		decodingTime += end - middle;
		state.SetIterationTime(middle - start);
	}
	unlink(path.c_str());
	if (producerFrames > 0 && decodedFrames > 0) {
		double producerPerFrame = producerTime / double(producerFrames);
		double decodingPerFrame = decodingTime / double(decodedFrames);
		state.counters["producer_us_per_frame"] = producerPerFrame * 1e6;
		state.counters["decoding_us_per_frame"] = decodingPerFrame * 1e6;
		state.counters["ratio_producer_vs_decoding"] = producerPerFrame / decodingPerFrame;
	}
}

} // namespace


BENCHMARK(ProducerAgainstDecoding)
	->ArgNames({ "width", "height" })
	->Args({ 640, 480 })
	->Args({ 1920, 1080 })
	->UseManualTime()
	->Unit(benchmark::kMillisecond);
