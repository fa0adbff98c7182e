/*
 * Makes small test videos whose frames carry their own index as black and white blocks, and
 * measures video files afterwards. Write() has Paint() draw one picture per index, encodes it and
 * muxes the packets. Read() reverses Paint() from sampled colours, so both depend on the same
 * block constants. CountKeyFrames() looks at packet flags alone, while DecodedEnd() runs the
 * decoder to its end. Nothing is kept between calls.
 */
#include "NumberedClip.h"

#include <string.h>

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}


namespace NumberedClip {

namespace {

const int32 kBits = 8;
// One block more than the bits, for the white marker: 72 / 9 gives 8 pixels each.
const int32 kBlockWidth = kWidth / (kBits + 1);
const int32 kBlockHeight = 16;
const uint8 kWhite = 235;
const uint8 kBlack = 16;
const uint8 kGrey = 128;


void
Paint(AVFrame* frame, int32 number)
{
	for (int32 y = 0; y < kHeight; y++) {
		uint8* row = frame->data[0] + size_t(y) * frame->linesize[0];
		for (int32 x = 0; x < kWidth; x++) {
			int32 block = x / kBlockWidth;
			// The marker is tested first, as its shift count would be -1. Number 5 is 00000101, so
			// blocks 5 and 7 turn white, and block 8 with them.
			bool one = block == kBits || (number >> (kBits - 1 - block) & 1) != 0;
			row[x] = y >= kBlockHeight ? kGrey : one ? kWhite : kBlack;
		}
	}
	// Both chroma planes are half size in 4:2:0, and 128 is neutral, so the picture has no colour.
	for (int32 plane = 1; plane < 3; plane++) {
		for (int32 y = 0; y < kHeight / 2; y++)
			memset(frame->data[plane] + size_t(y) * frame->linesize[plane], 128, kWidth / 2);
	}
}

} // namespace


status_t
Write(const char* path, const char* container, int32 rate, int32 frames, int32 keyInterval)
{
	// Frames count from 0, so 256 of them end at 255, the last number eight bits can hold.
	if (frames > kLargestNumber + 1)
		return B_BAD_VALUE;
	AVFormatContext* output = nullptr;
	if (avformat_alloc_output_context2(&output, nullptr, container, path) < 0)
		return B_ERROR;
	const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
	AVStream* stream = avformat_new_stream(output, nullptr);
	AVCodecContext* encoder = avcodec_alloc_context3(codec);
	encoder->width = kWidth;
	encoder->height = kHeight;
	encoder->pix_fmt = AV_PIX_FMT_YUV420P;
	// One tick is one frame, which lets the frame index serve as its pts below.
	encoder->time_base = { 1, rate };
	encoder->framerate = { rate, 1 };
	encoder->gop_size = keyInterval;
	encoder->bit_rate = 400000;
	// Key frames only where asked, never at a change of picture.
	av_opt_set_int(encoder, "sc_threshold", 1000000000, AV_OPT_SEARCH_CHILDREN);
	// Has to be set before the encoder is opened, since that is when it decides where its headers
	// go.
	if (output->oformat->flags & AVFMT_GLOBALHEADER)
		encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

	AVFrame* picture = av_frame_alloc();
	picture->format = AV_PIX_FMT_YUV420P;
	picture->width = kWidth;
	picture->height = kHeight;
	AVPacket* packet = av_packet_alloc();
	AVDictionary* options = nullptr;
	av_dict_set(&options, "movflags", "+faststart", 0);
	status_t status = B_ERROR;
	if (av_frame_get_buffer(picture, 0) >= 0 && avcodec_open2(encoder, codec, nullptr) >= 0
		&& avcodec_parameters_from_context(stream->codecpar, encoder) >= 0
		&& avio_open(&output->pb, path, AVIO_FLAG_WRITE) >= 0) {
		stream->time_base = encoder->time_base;
		// The muxer may replace the stream's time base here, which is why drain() rescales each
		// packet from the encoder's.
		if (avformat_write_header(output, &options) >= 0) {
			status = B_OK;
			auto drain = [&]() {
				while (avcodec_receive_packet(encoder, packet) >= 0) {
					av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
					packet->stream_index = stream->index;
					// Takes over the packet's reference and leaves it blank, ready for the next
					// receive.
					if (av_interleaved_write_frame(output, packet) < 0)
						status = B_ERROR;
				}
			};
			for (int32 i = 0; i < frames && status == B_OK; i++) {
				// The encoder may still hold a reference to the last picture's buffer, so painting
				// needs one of its own.
				av_frame_make_writable(picture);
				Paint(picture, i);
				picture->pts = i;
				if (avcodec_send_frame(encoder, picture) < 0)
					status = B_ERROR;
				drain();
			}
			// A null frame ends the input; the packets the encoder still holds come out in the
			// drain that follows, before the trailer.
			avcodec_send_frame(encoder, nullptr);
			drain();
			if (av_write_trailer(output) < 0)
				status = B_ERROR;
		}
		avio_closep(&output->pb);
	}
	av_dict_free(&options);
	av_packet_free(&packet);
	av_frame_free(&picture);
	avcodec_free_context(&encoder);
	avformat_free_context(output);
	return status;
}


// Samples the middle of each block, at x = 4, 12, ... 68 and y = 8, away from edges blurred by
// coding or scaling. Light above 170 is a one, up to 85 a zero, and anything between means no
// number. The bits shift in from the left: 0, 0, 0, 0, 0, 1, 0, 1 builds 5, returned only if the
// ninth block is white.
int32
Read(const std::function<rgb_color(int32 x, int32 y)>& colorAt)
{
	int32 number = 0;
	for (int32 block = 0; block <= kBits; block++) {
		rgb_color color = colorAt(block * kBlockWidth + kBlockWidth / 2, kBlockHeight / 2);
		int32 light = (color.red + color.green + color.blue) / 3;
		bool one = light > 170;
		if (!one && light > 85)
			return -1;
		if (block == kBits)
			return one ? number : -1;
		number = number << 1 | (one ? 1 : 0);
	}
	return -1;
}


// Counts flagged packets without decoding them. A file that does not open gives -1, one without a
// usable video stream 0.
int32
CountKeyFrames(const char* path)
{
	AVFormatContext* format = nullptr;
	if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
		return -1;
	int32 keys = 0;
	int index = avformat_find_stream_info(format, nullptr) >= 0
		? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
		: -1;
	AVPacket* packet = av_packet_alloc();
	while (index >= 0 && av_read_frame(format, packet) >= 0) {
		if (packet->stream_index == index && (packet->flags & AV_PKT_FLAG_KEY) != 0)
			keys++;
		av_packet_unref(packet);
	}
	av_packet_free(&packet);
	avformat_close_input(&format);
	return keys;
}


double
DecodedEnd(const char* path)
{
	AVFormatContext* format = nullptr;
	if (avformat_open_input(&format, path, nullptr, nullptr) < 0)
		return -1;
	double end = -1;
	const AVCodec* codec = nullptr;
	int index = avformat_find_stream_info(format, nullptr) >= 0
		? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
		: -1;
	AVCodecContext* decoder = index >= 0 ? avcodec_alloc_context3(codec) : nullptr;
	if (decoder != nullptr
		&& avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0
		&& avcodec_open2(decoder, codec, nullptr) >= 0) {
		AVStream* stream = format->streams[index];
		double timeBase = av_q2d(stream->time_base);
		double start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time * timeBase : 0;
		// A timestamp marks where a frame starts, so its length is added to reach its end: at 25
		// frames a second, a last frame at 0.36 s ends at 0.4 s.
		double period = 1 / av_q2d(av_guess_frame_rate(format, stream, nullptr));
		AVPacket* packet = av_packet_alloc();
		AVFrame* frame = av_frame_alloc();
		bool reading = true;
		while (true) {
			if (reading) {
				if (av_read_frame(format, packet) < 0) {
					reading = false;
					// A null packet starts draining, so the receive loop below hands out the
					// delayed frames before the outer loop is left.
					avcodec_send_packet(decoder, nullptr);
				} else {
					if (packet->stream_index == index)
						avcodec_send_packet(decoder, packet);
					av_packet_unref(packet);
				}
			}
			while (avcodec_receive_frame(decoder, frame) >= 0) {
				// Frames without a timestamp cannot move the end; the maximum keeps it from going
				// back.
				if (frame->best_effort_timestamp != AV_NOPTS_VALUE)
					end = std::max(end, frame->best_effort_timestamp * timeBase - start + period);
			}
			// Drained: the decoder gave all it had after the last packet.
			if (!reading)
				break;
		}
		av_frame_free(&frame);
		av_packet_free(&packet);
	}
	avcodec_free_context(&decoder);
	avformat_close_input(&format);
	return end;
}

} // namespace NumberedClip
