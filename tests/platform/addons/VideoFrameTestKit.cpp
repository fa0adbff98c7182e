/*
 * Makes pictures whose colours are known in advance and recognises those colours again after a
 * conversion. MakeQuadrants paints in RGB24 and lets swscale turn the result into the wanted
 * format; WriteClip encodes one such picture over and over into a clip. On the way back ReadPixel
 * turns a target's bytes into a colour, and NearestOf finds the entry it came from, with room for
 * rounding and lossy formats.
 */
#include "VideoFrameTestKit.h"

#include <stdlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
#include <libswscale/swscale.h>
}


namespace VideoFrameTestKit {

const rgb_color kQuadrants[4] = {
	{ 220, 30, 30, 255 },
	{ 30, 200, 30, 255 },
	{ 30, 30, 220, 255 },
	{ 235, 235, 235, 255 },
};

const rgb_color kGreyQuadrants[4] = {
	{ 40, 40, 40, 255 },
	{ 100, 100, 100, 255 },
	{ 160, 160, 160, 255 },
	{ 230, 230, 230, 255 },
};


Frame
MakeQuadrants(AVPixelFormat format, int32 width, int32 height)
{
	bool grey = format == AV_PIX_FMT_GRAY8;
	Frame rgb(av_frame_alloc());
	rgb->format = AV_PIX_FMT_RGB24;
	rgb->width = width;
	rgb->height = height;
	if (av_frame_get_buffer(rgb.get(), 0) < 0)
		return Frame();
	for (int32 y = 0; y < height; y++) {
		uint8* row = rgb->data[0] + size_t(y) * rgb->linesize[0];
		for (int32 x = 0; x < width; x++) {
			// The division comes before the doubling so that the row half is 0 or 1: in a 64 by 48
			// picture, pixel (40, 10) gives 0 * 2 + 1 = 1, the top right.
			int32 quadrant = (y * 2 / height) * 2 + x * 2 / width;
			const rgb_color& color = grey ? kGreyQuadrants[quadrant] : kQuadrants[quadrant];
			row[x * 3] = color.red;
			row[x * 3 + 1] = color.green;
			row[x * 3 + 2] = color.blue;
		}
	}
	if (format == AV_PIX_FMT_RGB24)
		return rgb;

	Frame frame(av_frame_alloc());
	frame->format = format;
	frame->width = width;
	frame->height = height;
	if (av_frame_get_buffer(frame.get(), 0) < 0)
		return Frame();
	SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
		SWS_POINT, nullptr, nullptr, nullptr);
	if (context == nullptr)
		return Frame();
	sws_scale(context, rgb->data, rgb->linesize, 0, height, frame->data, frame->linesize);
	sws_freeContext(context);
	return frame;
}


std::vector<uint8>
PackedBytes(const AVFrame* frame)
{
	AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
	// An alignment of 1 leaves out the padding that linesize may include.
	int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
	std::vector<uint8> bytes(size > 0 ? size : 0);
	av_image_copy_to_buffer(
		bytes.data(), size, frame->data, frame->linesize, format, frame->width, frame->height, 1);
	return bytes;
}


status_t
WriteClip(const char* url, const char* container, int32 width, int32 height, int32 rate,
	int32 frames, bool realTime, const std::atomic<bool>* stop)
{
	AVFormatContext* output = nullptr;
	if (avformat_alloc_output_context2(&output, nullptr, container, url) < 0)
		return B_ERROR;
	const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
	AVStream* stream = avformat_new_stream(output, nullptr);
	AVCodecContext* encoder = avcodec_alloc_context3(codec);
	encoder->width = width;
	encoder->height = height;
	encoder->pix_fmt = AV_PIX_FMT_YUV420P;
	encoder->time_base = { 1, rate };
	encoder->framerate = { rate, 1 };
	encoder->gop_size = 5;
	encoder->bit_rate = 400000;
	// Has to be set before the encoder opens, since such containers want the codec's headers once,
	// in their own header, rather than in the stream.
	if (output->oformat->flags & AVFMT_GLOBALHEADER)
		encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	status_t status = B_ERROR;
	Frame picture = MakeQuadrants(AV_PIX_FMT_YUV420P, width, height);
	AVPacket* packet = av_packet_alloc();
	if (avcodec_open2(encoder, codec, nullptr) >= 0
		&& avcodec_parameters_from_context(stream->codecpar, encoder) >= 0) {
		stream->time_base = encoder->time_base;
		bool opened = (output->oformat->flags & AVFMT_NOFILE) != 0
			|| avio_open(&output->pb, url, AVIO_FLAG_WRITE) >= 0;
		if (opened && avformat_write_header(output, nullptr) >= 0) {
			status = B_OK;
			int64_t begin = av_gettime_relative();
			auto drain = [&]() {
				while (avcodec_receive_packet(encoder, packet) >= 0) {
					// Writing the header may change the stream's time base, so the packets' times
					// are converted from the encoder's.
					av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
					packet->stream_index = stream->index;
					if (av_interleaved_write_frame(output, packet) < 0)
						status = B_ERROR;
				}
			};
			// A negative count goes on until stop is set or something fails.
			for (int32 i = 0; (frames < 0 || i < frames) && status == B_OK; i++) {
				if (stop != nullptr && *stop)
					break;
				// The encoder may still hold a reference to the buffers it was last sent; in that
				// case this gives the picture a copy of its own.
				av_frame_make_writable(picture.get());
				picture->pts = i;
				if (avcodec_send_frame(encoder, picture.get()) < 0)
					status = B_ERROR;
				drain();
				if (realTime) {
					// Reckoned from the start, not from the previous frame, so that delays don't
					// add up: at 25 frames per second the first wait ends after 40000
					// microseconds, the 25th after 1000000.
					int64_t due = begin + int64_t(i + 1) * 1000000 / rate;
					int64_t wait = due - av_gettime_relative();
					if (wait > 0)
						av_usleep(static_cast<unsigned>(wait));
				}
			}
			// A null frame tells the encoder to give out what it has held back. Those packets have
			// to be written before the trailer.
			avcodec_send_frame(encoder, nullptr);
			drain();
			av_write_trailer(output);
		}
		if (opened && (output->oformat->flags & AVFMT_NOFILE) == 0)
			avio_closep(&output->pb);
	}
	av_packet_free(&packet);
	avcodec_free_context(&encoder);
	avformat_free_context(output);
	return status;
}


rgb_color
ReadPixel(const uint8* pixel, color_space space)
{
	switch (space) {
		case B_RGB32:
			return make_color(pixel[2], pixel[1], pixel[0]);
		case B_RGB16: {
			// The low byte comes first. The shifts leave the lost low bits at zero, so full red,
			// 31, reads as 248 rather than 255.
			uint16 value = pixel[0] | pixel[1] << 8;
			return make_color(
				(value >> 11 & 0x1f) << 3, (value >> 5 & 0x3f) << 2, (value & 0x1f) << 3);
		}
		case B_RGB15: {
			uint16 value = pixel[0] | pixel[1] << 8;
			return make_color(
				(value >> 10 & 0x1f) << 3, (value >> 5 & 0x1f) << 3, (value & 0x1f) << 3);
		}
		case B_CMAP8:
			return system_colors()->color_list[pixel[0]];
		default:
			return make_color(0, 0, 0);
	}
}


int32
NearestQuadrant(rgb_color color, bool grey)
{
	return NearestOf(color, grey ? kGreyQuadrants : kQuadrants, 4);
}


int32
NearestOf(rgb_color color, const rgb_color* colors, int32 count)
{
	int32 nearest = -1;
	// The squared distance has to stay below 10800: a colour 60 off in all three channels is
	// already too far and gives -1. On a tie the earlier entry wins.
	int32 best = 60 * 60 * 3;
	for (int32 i = 0; i < count; i++) {
		int32 red = color.red - colors[i].red;
		int32 green = color.green - colors[i].green;
		int32 blue = color.blue - colors[i].blue;
		int32 distance = red * red + green * green + blue * blue;
		if (distance < best) {
			best = distance;
			nearest = i;
		}
	}
	return nearest;
}

} // namespace VideoFrameTestKit
