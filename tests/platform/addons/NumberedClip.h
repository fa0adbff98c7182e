#ifndef _NUMBERED_CLIP_H
#define _NUMBERED_CLIP_H

#include <functional>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

// Clips whose every frame shows its own number, for tests that must know
// which frame a picture is: along the top, eight blocks give the number in
// binary (white for a one, most significant first), and a ninth, always
// white, tells a numbered picture from any other.
namespace NumberedClip {

const int32 kWidth = 72;
const int32 kHeight = 48;
const int32 kLargestNumber = 255;

// Encodes `frames` frames (at most kLargestNumber + 1) at `rate` frames a
// second into `path`, MPEG-4 part 2 with a key frame only every
// `keyInterval` frames, in `container` ("matroska", or "mp4" with its index
// before the pictures). B_OK when every frame went out.
status_t Write(
	const char* path, const char* container, int32 rate, int32 frames, int32 keyInterval);

// The number of the picture whose pixel (x, y), in the clip's own
// coordinates, `colorAt` gives; -1 for a picture that shows none.
int32 Read(const std::function<rgb_color(int32 x, int32 y)>& colorAt);

// The key frames of the video of the file at `path`.
int32 CountKeyFrames(const char* path);

// Where the video of the file at `path` really ends, in seconds from its
// start: the end of the last frame that decodes, as a player finds it by
// playing the file to its end; -1 when nothing decodes.
double DecodedEnd(const char* path);

} // namespace NumberedClip

#endif
