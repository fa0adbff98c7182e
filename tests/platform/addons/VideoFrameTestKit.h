#ifndef _VIDEO_FRAME_TEST_KIT_H
#define _VIDEO_FRAME_TEST_KIT_H

#include <atomic>
#include <memory>
#include <vector>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

extern "C" {
#include <libavutil/frame.h>
}

// Frames of known colours for the video producers' tests, and reading the
// colours back out of a target in any screen colour space.
namespace VideoFrameTestKit {

struct FrameDeleter {
	void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

typedef std::unique_ptr<AVFrame, FrameDeleter> Frame;

// Four quadrants, top-left, top-right, bottom-left, bottom-right: red,
// green, blue and white (four greys from dark to light in AV_PIX_FMT_GRAY8).
extern const rgb_color kQuadrants[4];
extern const rgb_color kGreyQuadrants[4];

Frame MakeQuadrants(AVPixelFormat format, int32 width, int32 height);
// The frame's planes one after another without padding, as a capture
// device lays them out.
std::vector<uint8> PackedBytes(const AVFrame* frame);

// Encodes `frames` frames of quadrants, MPEG-4 part 2 at `rate` frames
// per second, into `url` in the container `container` ("matroska",
// "mpegts", ...); with `realTime`, one frame every 1 / rate seconds, until
// `*stop` when it is given. B_OK when every frame went out.
status_t WriteClip(const char* url, const char* container, int32 width, int32 height, int32 rate,
	int32 frames, bool realTime = false, const std::atomic<bool>* stop = nullptr);

rgb_color ReadPixel(const uint8* pixel, color_space space);
// The index of the quadrant colour nearest to `color`; -1 when none is near.
int32 NearestQuadrant(rgb_color color, bool grey);
// The index of the colour of `colors` nearest to `color`; -1 when none is
// near.
int32 NearestOf(rgb_color color, const rgb_color* colors, int32 count);

} // namespace VideoFrameTestKit

#endif
