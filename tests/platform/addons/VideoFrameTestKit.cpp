#include "VideoFrameTestKit.h"

#include <stdlib.h>

extern "C" {
#include <libavutil/imgutils.h>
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
	int size = av_image_get_buffer_size(format, frame->width, frame->height, 1);
	std::vector<uint8> bytes(size > 0 ? size : 0);
	av_image_copy_to_buffer(
	    bytes.data(), size, frame->data, frame->linesize, format, frame->width, frame->height, 1);
	return bytes;
}


rgb_color
ReadPixel(const uint8* pixel, color_space space)
{
	switch (space) {
		case B_RGB32:
			return make_color(pixel[2], pixel[1], pixel[0]);
		case B_RGB16: {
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
