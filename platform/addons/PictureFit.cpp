#include "PictureFit.h"

#include <algorithm>
#include <math.h>


namespace {

// Pixels wider or taller than this are a broken tag, not a picture.
const double kMaximumSampleAspect = 16;

} // namespace


PictureFit
PictureFit::For(int32 sourceWidth, int32 sourceHeight, AVRational sampleAspect, int32 frameWidth,
	int32 frameHeight, bool keepAspect)
{
	PictureFit fit;
	fit.width = std::max<int32>(frameWidth, 0);
	fit.height = std::max<int32>(frameHeight, 0);
	if (!keepAspect || sourceWidth <= 0 || sourceHeight <= 0 || frameWidth <= 0
		|| frameHeight <= 0) {
		return fit;
	}
	double pixelAspect = 1;
	if (sampleAspect.num > 0 && sampleAspect.den > 0) {
		double aspect = av_q2d(sampleAspect);
		if (aspect <= kMaximumSampleAspect && aspect >= 1 / kMaximumSampleAspect)
			pixelAspect = aspect;
	}
	double displayAspect = double(sourceWidth) * pixelAspect / sourceHeight;
	double frameAspect = double(frameWidth) / frameHeight;
	if (displayAspect > frameAspect) {
		fit.height = std::clamp<int32>(
			static_cast<int32>(lround(frameWidth / displayAspect)), 1, frameHeight);
	} else {
		fit.width = std::clamp<int32>(
			static_cast<int32>(lround(frameHeight * displayAspect)), 1, frameWidth);
	}
	// A line or column short of the frame is rounding, not a border.
	if (frameWidth - fit.width <= 1)
		fit.width = frameWidth;
	if (frameHeight - fit.height <= 1)
		fit.height = frameHeight;
	fit.left = (frameWidth - fit.width) / 2;
	fit.top = (frameHeight - fit.height) / 2;
	return fit;
}
