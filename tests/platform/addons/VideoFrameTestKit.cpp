/*
 * Paints pictures of four known colours, encodes them into media files or streams with FFmpeg, and
 * matches colours read back from a screen buffer against the same tables. Every picture starts as
 * RGB24 in PaintRgb() and gets its pixel format in ConvertRgb(); an empty Frame reports failure
 * along that path. MakeClipPicture() adds motion and field timing, and WriteClip() feeds its
 * pictures through an encoder into a muxer. ReadPixel() and NearestQuadrant() go the other way,
 * from screen bytes to a quadrant's index.
 */
#include "VideoFrameTestKit.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
#include <libswscale/swscale.h>
}


namespace VideoFrameTestKit {

// Any two of these lie more than twice NearestOf()'s reach apart, so a colour matches at most one
// of them.
const rgb_color kQuadrants[4] = {
	{ 220, 30, 30, 255 },
	{ 30, 200, 30, 255 },
	{ 30, 30, 220, 255 },
	{ 235, 235, 235, 255 },
};

// Close enough together that every neutral grey is within NearestOf()'s reach of one: 195, halfway
// between 160 and 230, is only 35 off per channel.
const rgb_color kGreyQuadrants[4] = {
	{ 40, 40, 40, 255 },
	{ 100, 100, 100, 255 },
	{ 160, 160, 160, 255 },
	{ 230, 230, 230, 255 },
};


namespace {

// Quadrants in RGB24, with a white bar from `barLeft` when it is not
// negative; the rows' padding repeats their last pixel, since the scaler's
// chroma of an odd-sized picture takes in a pixel past it.
Frame
PaintRgb(int32 width, int32 height, bool grey, int32 barLeft)
{
	Frame rgb(av_frame_alloc());
	rgb->format = AV_PIX_FMT_RGB24;
	rgb->width = width;
	rgb->height = height;
	if (av_frame_get_buffer(rgb.get(), 0) < 0)
		return Frame();
	int32 barWidth = std::max(width / 16, 1);
	// The whole pixels that fit in a row with its padding; linesize counts bytes.
	int32 filled = rgb->linesize[0] / 3;
	for (int32 y = 0; y < height; y++) {
		uint8* row = rgb->data[0] + size_t(y) * rgb->linesize[0];
		for (int32 x = 0; x < filled; x++) {
			int32 column = std::min(x, width - 1);
			// Integer division picks the halves: at 64 by 48, x 40 and y 30 give 1 * 2 + 1 = 3,
			// bottom right. With an odd size the middle column and row fall to the left and top.
			int32 quadrant = (y * 2 / height) * 2 + column * 2 / width;
			rgb_color color = grey ? kGreyQuadrants[quadrant] : kQuadrants[quadrant];
			if (barLeft >= 0 && column >= barLeft && column < barLeft + barWidth)
				color = make_color(255, 255, 255);
			row[x * 3] = color.red;
			row[x * 3 + 1] = color.green;
			row[x * 3 + 2] = color.blue;
		}
	}
	return rgb;
}


Frame
ConvertRgb(const Frame& rgb, AVPixelFormat format, AVColorSpace matrix, AVColorRange range)
{
	// The clone shares the pixel buffers of `rgb` by reference, and carries no matrix or range
	// tags.
	if (!rgb || format == AV_PIX_FMT_RGB24)
		return Frame(rgb ? av_frame_clone(rgb.get()) : nullptr);
	int32 width = rgb->width;
	int32 height = rgb->height;
	Frame frame(av_frame_alloc());
	frame->format = format;
	frame->width = width;
	frame->height = height;
	frame->colorspace = matrix;
	frame->color_range = range;
	if (av_frame_get_buffer(frame.get(), 0) < 0)
		return Frame();
	// Same size in and out, and point sampling, so that the quadrants' edges are not blended by a
	// filter.
	SwsContext* context = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, format,
		SWS_POINT, nullptr, nullptr, nullptr);
	if (context == nullptr)
		return Frame();
	int table = matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709
		: matrix == AVCOL_SPC_BT2020_NCL  ? SWS_CS_BT2020
										  : SWS_CS_DEFAULT;
	// The YUVJ formats are full range by definition, whatever `range` says.
	bool full = range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P
		|| format == AV_PIX_FMT_YUVJ422P;
	// The source is full-range RGB; the last three arguments are neutral brightness, contrast and
	// saturation, 1 << 16 being 1.0 in fixed point.
	sws_setColorspaceDetails(context, sws_getCoefficients(SWS_CS_DEFAULT), 1,
		sws_getCoefficients(table), full ? 1 : 0, 0, 1 << 16, 1 << 16);
	sws_scale(context, rgb->data, rgb->linesize, 0, height, frame->data, frame->linesize);
	sws_freeContext(context);
	return frame;
}

} // namespace


Frame
MakeQuadrants(AVPixelFormat format, int32 width, int32 height)
{
	return ConvertRgb(PaintRgb(width, height, format == AV_PIX_FMT_GRAY8, -1), format,
		AVCOL_SPC_UNSPECIFIED, AVCOL_RANGE_UNSPECIFIED);
}


Frame
MakeClipPicture(const ClipSpec& clip, int32 index, AVPixelFormat format)
{
	int32 step = std::max(clip.width / 16, 1);
	bool interlaced = clip.fields == AV_FIELD_TT || clip.fields == AV_FIELD_BB;
	// Time counts fields when interlaced: frame 3 holds times 6 and 7, which at width 64 put the
	// bar at 24 and 28.
	int32 first = interlaced ? index * 2 : index;
	auto barAt = [&](int32 time) { return clip.moving ? time * step % clip.width : -1; };
	Frame picture = PaintRgb(clip.width, clip.height, false, barAt(first));
	if (interlaced && picture) {
		// The second field's lines from a field later.
		Frame later = PaintRgb(clip.width, clip.height, false, barAt(first + 1));
		// With the top field first the later field has the odd lines, otherwise the even ones.
		for (int32 y = clip.fields == AV_FIELD_TT ? 1 : 0; y < clip.height; y += 2) {
			memcpy(picture->data[0] + size_t(y) * picture->linesize[0],
				later->data[0] + size_t(y) * later->linesize[0], size_t(clip.width) * 3);
		}
	}
	return ConvertRgb(picture, format, clip.matrix, clip.range);
}


std::vector<uint8>
PackedBytes(const AVFrame* frame)
{
	AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
	int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
	// A negative size, FFmpeg's error for a bad format or dimensions, gives an empty vector.
	std::vector<uint8> bytes(size > 0 ? size : 0);
	av_image_copy_to_buffer(
		bytes.data(), size, frame->data, frame->linesize, format, frame->width, frame->height, 1);
	return bytes;
}


status_t
WriteClip(const char* url, const char* container, int32 width, int32 height, int32 rate,
	int32 frames, bool realTime, const std::atomic<bool>* stop)
{
	ClipSpec clip;
	clip.container = container;
	clip.width = width;
	clip.height = height;
	clip.rate = rate;
	clip.frames = frames;
	return WriteClip(url, clip, realTime, stop);
}


status_t
WriteClip(const char* url, const ClipSpec& clip, bool realTime, const std::atomic<bool>* stop)
{
	AVFormatContext* output = nullptr;
	if (avformat_alloc_output_context2(&output, nullptr, clip.container, url) < 0)
		return B_ERROR;
	const AVCodec* codec = avcodec_find_encoder(clip.codec);
	AVStream* stream = avformat_new_stream(output, nullptr);
	AVCodecContext* encoder = avcodec_alloc_context3(codec);
	bool interlaced = clip.fields == AV_FIELD_TT || clip.fields == AV_FIELD_BB;
	encoder->width = clip.width;
	encoder->height = clip.height;
	encoder->pix_fmt = clip.codec == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
	encoder->time_base = { 1, clip.rate };
	encoder->framerate = { clip.rate, 1 };
	// Flags, tags and rates have to be set before avcodec_open2(), which fixes them for the whole
	// clip.
	encoder->gop_size = clip.keyInterval;
	// Enough that the colours and edges come through as they were made.
	encoder->bit_rate = std::max<int64_t>(400000, int64_t(clip.width) * clip.height * clip.rate);
	encoder->sample_aspect_ratio = clip.sampleAspect;
	encoder->colorspace = clip.matrix;
	encoder->color_range = clip.range;
	encoder->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
	if (interlaced) {
		encoder->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
		encoder->field_order = clip.fields;
	}
	// The hls muxer asks for headers apart, but its segments are MPEG-TS,
	// which carries them only in the stream: a reader that joins a live
	// playlist finds them there.
	if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0 && strcmp(clip.container, "hls") != 0)
		encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
	stream->sample_aspect_ratio = clip.containerAspect;
	if (clip.rotation != 0 || clip.mirrored) {
		int32_t* matrix = reinterpret_cast<int32_t*>(
			av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9));
		if (matrix != nullptr) {
			av_display_rotation_set(matrix, clip.rotation);
			av_display_matrix_flip(matrix, clip.mirrored ? 1 : 0, 0);
		}
	}
	// Stays an error until the header is written, so each earlier failure falls through to the
	// shared cleanup.
	status_t status = B_ERROR;
	AVPacket* packet = av_packet_alloc();
	if (avcodec_open2(encoder, codec, nullptr) >= 0
		&& avcodec_parameters_from_context(stream->codecpar, encoder) >= 0) {
		stream->time_base = encoder->time_base;
		// Muxers with AVFMT_NOFILE do their own file handling: nothing is opened for them here,
		// nor closed below.
		bool opened = (output->oformat->flags & AVFMT_NOFILE) != 0
			|| avio_open(&output->pb, url, AVIO_FLAG_WRITE) >= 0;
		AVDictionary* options = nullptr;
		if (clip.containerOptions != nullptr)
			av_dict_parse_string(&options, clip.containerOptions, "=", ":", 0);
		// May replace the stream's time base with one the container prefers, hence the rescaling
		// in drain(). Options the muxer does not know are left in the dictionary and dropped
		// without an error.
		int written = opened ? avformat_write_header(output, &options) : -1;
		av_dict_free(&options);
		if (written >= 0) {
			status = B_OK;
			int64_t begin = av_gettime_relative();
			auto drain = [&]() {
				// One frame may yield no packet or several, so this reads until the encoder has no
				// more for now. Writing takes over the packet's data and leaves it blank for
				// reuse.
				while (avcodec_receive_packet(encoder, packet) >= 0) {
					av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
					packet->stream_index = stream->index;
					if (av_interleaved_write_frame(output, packet) < 0)
						status = B_ERROR;
				}
			};
			// A picture that stands still is made once.
			Frame still;
			for (int32 i = 0; (clip.frames < 0 || i < clip.frames) && status == B_OK; i++) {
				// Stopping is not an error: the frames sent so far are still flushed and the
				// trailer written.
				if (stop != nullptr && *stop)
					break;
				Frame picture;
				if (clip.moving || interlaced)
					picture = MakeClipPicture(clip, i, encoder->pix_fmt);
				else {
					if (!still)
						still = MakeClipPicture(clip, 0, encoder->pix_fmt);
					// If the encoder still holds the buffers of an earlier clone, this gives
					// `still` its own copy; otherwise nothing is copied.
					av_frame_make_writable(still.get());
					picture.reset(av_frame_clone(still.get()));
				}
				if (!picture) {
					status = B_ERROR;
					break;
				}
				// In units of 1 / rate: firstFrame 50 at rate 25 starts the clip at 2 seconds.
				picture->pts = clip.firstFrame + i;
				picture->interlaced_frame = interlaced ? 1 : 0;
				picture->top_field_first = clip.fields == AV_FIELD_TT ? 1 : 0;
				if (avcodec_send_frame(encoder, picture.get()) < 0)
					status = B_ERROR;
				drain();
				if (realTime) {
					// Counted from `begin`, not from the previous frame, so delays do not add up;
					// a writer that is late skips the sleep and catches up. At rate 10, frame 0 is
					// followed by a wait until 100000 microseconds.
					int64_t due = begin + int64_t(i + 1) * 1000000 / clip.rate;
					int64_t wait = due - av_gettime_relative();
					if (wait > 0)
						av_usleep(static_cast<unsigned>(wait));
				}
			}
			// A null frame makes the encoder give out what it has held back; those packets must go
			// in before the trailer.
			avcodec_send_frame(encoder, nullptr);
			drain();
			av_write_trailer(output);
		}
		if (opened && (output->oformat->flags & AVFMT_NOFILE) == 0)
			avio_closep(&output->pb);
	}
	av_packet_free(&packet);
	avcodec_free_context(&encoder);
	// Frees the stream too, which belongs to the output.
	avformat_free_context(output);
	return status;
}


rgb_color
ReadPixel(const uint8* pixel, color_space space)
{
	switch (space) {
		// Bytes lie in memory as blue, green, red.
		case B_RGB32:
			return make_color(pixel[2], pixel[1], pixel[0]);
		case B_RGB16: {
			// Low byte first, 5-6-5 bits. The shifts leave the low bits zero, so full white reads
			// as 248, 252, 248.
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
			// Black is out of reach of kQuadrants but matches the darkest of kGreyQuadrants.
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
	// The squared distance of a colour 60 off in every channel, 10800, is the limit and itself too
	// far. Red decoded as 200, 50, 40 is at 900 and matches; 128, 128, 128 matches none of
	// kQuadrants.
	int32 best = 60 * 60 * 3;
	for (int32 i = 0; i < count; i++) {
		int32 red = color.red - colors[i].red;
		int32 green = color.green - colors[i].green;
		int32 blue = color.blue - colors[i].blue;
		int32 distance = red * red + green * green + blue * blue;
		// Strictly less, so of two equally near colours the first wins.
		if (distance < best) {
			best = distance;
			nearest = i;
		}
	}
	return nearest;
}

} // namespace VideoFrameTestKit
