#ifndef _PICTURE_FIT_H
#define _PICTURE_FIT_H

#include <SupportDefs.h>

extern "C" {
#include <libavutil/rational.h>
}

// Where a source's picture lies in a frame of the output: as large as the
// frame allows at the source's display aspect and centred, or, when the
// aspect is not kept, the whole frame. Everything of the frame outside it
// is black.
struct PictureFit {
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 height = 0;

	// `sampleAspect` is the width of one of the source's pixels over its
	// height; an unknown (0) or absurd one counts as square.
	static PictureFit For(int32 sourceWidth, int32 sourceHeight, AVRational sampleAspect,
		int32 frameWidth, int32 frameHeight, bool keepAspect);

	bool Fills(int32 frameWidth, int32 frameHeight) const
	{
		return left == 0 && top == 0 && width == frameWidth && height == frameHeight;
	}
	bool operator==(const PictureFit& other) const
	{
		return left == other.left && top == other.top && width == other.width
			&& height == other.height;
	}
};

#endif
