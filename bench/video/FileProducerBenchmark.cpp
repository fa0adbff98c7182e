// The file producer's work per frame (decoding on its reader thread,
// converting and painting into the frame buffer) for a 640x480 and a
// 1920x1080 clip, against libavcodec decoding the same clip with no output,
// with as many threads as the reader gives its decoder. Subject and
// baseline each play the whole clip, alternately in one run; both are timed
// in CPU time of the whole process, since the producer decodes on a thread
// of its own. The clips: still quadrants in MPEG-4 part 2, 50 frames, and a
// moving picture in H.264 (where libavcodec has libx264), 150 frames. The
// decoding of the same clip with the library's own choice of threads (one
// a processor) is printed beside, for what the reader's choice saves.

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "VideoFileReader.h"
#include "VideoFrameConverter.h"
#include "VideoFrameTestKit.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}


namespace {

const int32 kFrames = 50;
const int32 kMovingFrames = 150;
const int32 kSettleFrames = 25;


double
ProcessSeconds()
{
	timespec now;
	clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}


// Every frame of the clip decoded and dropped by a decoder of `threads`
// threads (0: the library's choice); the number of frames.
int32
DecodeOnly(const char* path, int threads)
{
	AVFormatContext* format = nullptr;
	if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
		return 0;
	avformat_find_stream_info(format, nullptr);
	const AVCodec* codec = nullptr;
	int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
	AVCodecContext* decoder = avcodec_alloc_context3(codec);
	avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar);
	decoder->thread_count = threads;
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
// into a window of the frame buffer. steadyAllocations counts the heap
// allocations of the whole process after the first second (the first 25
// frames), and steadyFrames the frames they came with.
int32
Produce(const char* path, std::vector<uint8>& screen, uint32 screenBytesPerRow, int32 width,
	int32 height, int64* steadyAllocations, int64* steadyFrames)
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
	int64 settled = 0;
	for (;;) {
		double seconds;
		AVFrame* frame = reader.TakeFrame(&seconds);
		if (frame == nullptr) {
			if (reader.Ended(nullptr))
				break;
			usleep(2000);
			continue;
		}
		converter.Convert(frame, target);
		reader.Recycle(frame);
		frames++;
		if (frames == kSettleFrames)
			settled = gHeapAllocations.load(std::memory_order_relaxed);
	}
	if (frames > kSettleFrames) {
		*steadyAllocations += gHeapAllocations.load(std::memory_order_relaxed) - settled;
		*steadyFrames += frames - kSettleFrames;
	}
	reader.Stop();
	return frames;
}


// A picture that moves every frame, in H.264: a diagonal ramp that
// scrolls, with colours that drift. B_UNSUPPORTED without libx264.
status_t
WriteMovingClip(const char* path, int32 width, int32 height, int32 rate, int32 frames)
{
	const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
	if (codec == nullptr)
		return B_UNSUPPORTED;
	AVFormatContext* output = nullptr;
	if (avformat_alloc_output_context2(&output, nullptr, "matroska", path) < 0)
		return B_ERROR;
	AVStream* stream = avformat_new_stream(output, nullptr);
	AVCodecContext* encoder = avcodec_alloc_context3(codec);
	encoder->width = width;
	encoder->height = height;
	encoder->pix_fmt = AV_PIX_FMT_YUV420P;
	encoder->time_base = { 1, rate };
	encoder->framerate = { rate, 1 };
	encoder->gop_size = rate * 2;
	encoder->bit_rate = int64_t(width) * height * rate / 10;
	encoder->thread_count = 3;
	if (output->oformat->flags & AVFMT_GLOBALHEADER)
		encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	AVDictionary* options = nullptr;
	av_dict_set(&options, "preset", "fast", 0);
	status_t status = B_ERROR;
	AVFrame* picture = av_frame_alloc();
	picture->format = AV_PIX_FMT_YUV420P;
	picture->width = width;
	picture->height = height;
	AVPacket* packet = av_packet_alloc();
	if (av_frame_get_buffer(picture, 0) >= 0 && avcodec_open2(encoder, codec, &options) >= 0
		&& avcodec_parameters_from_context(stream->codecpar, encoder) >= 0
		&& avio_open(&output->pb, path, AVIO_FLAG_WRITE) >= 0
		&& avformat_write_header(output, nullptr) >= 0) {
		status = B_OK;
		stream->time_base = encoder->time_base;
		auto drain = [&]() {
			while (avcodec_receive_packet(encoder, packet) >= 0) {
				av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
				packet->stream_index = stream->index;
				if (av_interleaved_write_frame(output, packet) < 0)
					status = B_ERROR;
			}
		};
		for (int32 i = 0; i < frames && status == B_OK; i++) {
			av_frame_make_writable(picture);
			for (int32 y = 0; y < height; y++) {
				uint8* row = picture->data[0] + size_t(y) * picture->linesize[0];
				for (int32 x = 0; x < width; x++)
					row[x] = uint8((x + y + i * 6) * 255 / (width + height));
			}
			for (int32 plane = 1; plane < 3; plane++) {
				for (int32 y = 0; y < height / 2; y++) {
					uint8* row = picture->data[plane] + size_t(y) * picture->linesize[plane];
					for (int32 x = 0; x < width / 2; x++)
						row[x] = uint8(plane == 1 ? x * 2 + i : y * 2 - i);
				}
			}
			picture->pts = i;
			if (avcodec_send_frame(encoder, picture) < 0)
				status = B_ERROR;
			drain();
		}
		avcodec_send_frame(encoder, nullptr);
		drain();
		av_write_trailer(output);
		avio_closep(&output->pb);
	}
	av_dict_free(&options);
	av_packet_free(&packet);
	av_frame_free(&picture);
	avcodec_free_context(&encoder);
	avformat_free_context(output);
	return status;
}


void
ProducerAgainstDecoding(benchmark::State& state)
{
	int32 width = int32(state.range(0));
	int32 height = int32(state.range(1));
	bool moving = state.range(2) != 0;
	std::string path = "/tmp/vix2-bench-" + std::to_string(getpid()) + "-" + std::to_string(width)
		+ (moving ? "-h264" : "") + ".mkv";
	status_t made = moving
		? WriteMovingClip(path.c_str(), width, height, 25, kMovingFrames)
		: VideoFrameTestKit::WriteClip(path.c_str(), "matroska", width, height, 25, kFrames);
	if (made == B_UNSUPPORTED) {
		state.SkipWithError("libavcodec has no H.264 encoder");
		return;
	}
	if (made != B_OK) {
		state.SkipWithError("the clip could not be made");
		return;
	}
	int threads = VideoFileReader::DecoderThreadsFor(width, height, 25);
	uint32 screenBytesPerRow = uint32(width + 256) * 4;
	std::vector<uint8> screen(size_t(screenBytesPerRow) * (height + 64));

	double producerTime = 0;
	double decodingTime = 0;
	double libraryTime = 0;
	int64 producerFrames = 0;
	int64 decodedFrames = 0;
	int64 libraryFrames = 0;
	int64 steadyAllocations = 0;
	int64 steadyFrames = 0;
	std::vector<double> ratios;
	for (auto _ : state) {
		double start = ProcessSeconds();
		int32 produced = Produce(path.c_str(), screen, screenBytesPerRow, width, height,
			&steadyAllocations, &steadyFrames);
		double middle = ProcessSeconds();
		int32 decoded = DecodeOnly(path.c_str(), threads);
		double end = ProcessSeconds();
		libraryFrames += DecodeOnly(path.c_str(), 0);
		producerFrames += produced;
		decodedFrames += decoded;
		producerTime += middle - start;
		decodingTime += end - middle;
		libraryTime += ProcessSeconds() - end;
		if (produced > 0 && decoded > 0)
			ratios.push_back((middle - start) / produced / ((end - middle) / decoded));
		state.SetIterationTime(middle - start);
	}
	unlink(path.c_str());
	if (producerFrames > 0 && decodedFrames > 0 && libraryFrames > 0) {
		double producerPerFrame = producerTime / double(producerFrames);
		double decodingPerFrame = decodingTime / double(decodedFrames);
		state.counters["decoder_threads"] = threads;
		state.counters["producer_us_per_frame"] = producerPerFrame * 1e6;
		state.counters["decoding_us_per_frame"] = decodingPerFrame * 1e6;
		state.counters["library_threads_us_per_frame"] = libraryTime / double(libraryFrames) * 1e6;
		// The median of the rounds' ratios, with their spread.
		std::sort(ratios.begin(), ratios.end());
		state.counters["ratio_producer_vs_decoding"] = ratios[ratios.size() / 2];
		state.counters["ratio_min"] = ratios.front();
		state.counters["ratio_max"] = ratios.back();
		if (steadyFrames > 0) {
			state.counters["heap_allocations_per_frame"]
				= double(steadyAllocations) / double(steadyFrames);
		}
	}
}

} // namespace


BENCHMARK(ProducerAgainstDecoding)
	->ArgNames({ "width", "height", "h264" })
	->Args({ 640, 480, 0 })
	->Args({ 1920, 1080, 0 })
	->Args({ 640, 480, 1 })
	->Args({ 1920, 1080, 1 })
	->Iterations(7)
	->UseManualTime()
	->Unit(benchmark::kMillisecond);
