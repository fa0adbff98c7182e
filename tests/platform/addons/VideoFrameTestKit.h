#ifndef _VIDEO_FRAME_TEST_KIT_H
#define _VIDEO_FRAME_TEST_KIT_H

#include <atomic>
#include <memory>
#include <vector>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavcodec/codec_par.h>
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

// A clip for WriteClip(): quadrants, and how the file describes them.
struct ClipSpec {
	// "matroska", "mpegts", "mp4", ...
	const char* container = "matroska";
	AVCodecID codec = AV_CODEC_ID_MPEG4;
	int32 width = 64;
	int32 height = 48;
	int32 rate = 10;
	// Negative: until the writer is stopped.
	int32 frames = 30;
	// A picture that decodes by itself every this many.
	int32 keyInterval = 5;
	// The first frame's time, in frames: a stream that starts after 0.
	int32 firstFrame = 0;
	// The pixels' shape as the codec and as the container say it; 0:1
	// leaves it unsaid.
	AVRational sampleAspect = { 0, 1 };
	AVRational containerAspect = { 0, 1 };
	// A display matrix av_display_rotation_set() makes of this angle (the
	// picture is shown turned clockwise by it), mirrored left to right when
	// asked; none when both are left.
	double rotation = 0;
	bool mirrored = false;
	// Colour tags, and the matrix and range the pixels are made in.
	AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
	AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
	// A white bar, a sixteenth of the width wide, that moves right by that
	// much every field (every frame, progressive).
	bool moving = false;
	// AV_FIELD_TT or AV_FIELD_BB: every frame is woven from two fields
	// taken a field apart, the first on the top or the bottom lines, coded
	// interlaced (MPEG-2 or another codec that can).
	AVFieldOrder fields = AV_FIELD_PROGRESSIVE;
	// The container's own options, "name=value:name=value".
	const char* containerOptions = nullptr;
};

// The picture of frame `index` of a clip, in `format`.
Frame MakeClipPicture(const ClipSpec& clip, int32 index, AVPixelFormat format);

// Encodes the clip into `url`; with `realTime`, one frame every 1 / rate
// seconds, until `*stop` when it is given. B_OK when every frame went out.
status_t WriteClip(const char* url, const ClipSpec& clip, bool realTime = false,
	const std::atomic<bool>* stop = nullptr);
// `frames` frames of quadrants, MPEG-4 part 2 at `rate` frames per second,
// into `url` in the container `container`.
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
