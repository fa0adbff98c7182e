#ifndef _VIDEO_FRAME_CONVERTER_H
#define _VIDEO_FRAME_CONVERTER_H

#include <stddef.h>
#include <vector>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include "CodecLibrary.h"
#include "PictureFit.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;
struct AVBufferRef;
struct SwsContext;

namespace BPrivate {
class ClipRuns;
}

// Where a converted frame goes: `lineCount` lines of `lineWidth` pixels in
// `space`, `bytesPerRow` apart from `base`, of which only `sizeAvailable`
// bytes may be touched; with clip runs, only the pixels they name.
struct VideoFrameTarget {
	void* base = nullptr;
	size_t sizeAvailable = 0;
	uint32 lineWidth = 0;
	uint32 lineCount = 0;
	uint32 bytesPerRow = 0;
	color_space space = B_NO_COLOR_SPACE;
	const BPrivate::ClipRuns* clip = nullptr;
};

// Converts and scales decoded video frames into a producer's buffer in one
// of the screen's colour spaces, with libswscale, in the colours the
// frame's matrix and range tags mean. The picture keeps the frame's display
// aspect (its size and sample aspect ratio), fitted and centred in the
// target, with black where it does not reach; or, asked to, fills the
// target.
//
// Lines of the picture that are wholly visible are written by the scaler
// straight into the target, when a trial conversion has shown that the
// scaler writes nothing past their pixels and all of them for these
// formats, sizes and stride. Lines that are only partly visible, and every
// line in B_CMAP8 (for which the scaler has no output), are scaled into a
// scratch frame of the picture's size, and only their visible runs are
// copied on; no other line of the scratch frame is ever converted. One
// converter belongs to one thread.
class VideoFrameConverter {
public:
	VideoFrameConverter();
	~VideoFrameConverter();

	VideoFrameConverter(const VideoFrameConverter&) = delete;
	VideoFrameConverter& operator=(const VideoFrameConverter&) = delete;

	// `source` is a frame as libavutil describes one (format, width,
	// height, planes and their strides); it need not be reference counted.
	// B_BAD_VALUE for a target the converter cannot write (unknown space,
	// rows shorter than a line, no base), B_MEDIA_BAD_FORMAT for a source
	// the scaler refuses.
	status_t Convert(const AVFrame* source, const VideoFrameTarget& target);

	// Paints the target black: its runs, or all of it without any. The
	// same refusals as Convert().
	static status_t PaintBlack(const VideoFrameTarget& target);

	void SetKeepAspect(bool keep) { fKeepAspect = keep; }
	bool KeepsAspect() const { return fKeepAspect; }

	// The lines that the last conversion wrote straight into the target.
	int32 DirectLines() const { return fDirectLines; }
	// Where in the target the last conversion put the picture.
	const PictureFit& Picture() const { return fPicture; }

private:
	struct Band {
		int32 top;
		int32 count;
	};

	struct Scaler {
		SwsContext* context = nullptr;
		AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
		int32 sourceWidth = 0;
		int32 sourceHeight = 0;
		AVColorSpace sourceMatrix = AVCOL_SPC_UNSPECIFIED;
		AVColorRange sourceRange = AVCOL_RANGE_UNSPECIFIED;
		AVPixelFormat targetFormat = AV_PIX_FMT_NONE;
		int32 targetWidth = 0;
		int32 targetHeight = 0;
		int32 bytesPerRow = 0;
		// Whether a trial showed the scaler writing exactly the lines' pixels.
		bool staysInside = false;
	};

	status_t _Prepare(Scaler& scaler, const AVFrame* source, AVPixelFormat targetFormat,
		int32 width, int32 height, int32 bytesPerRow, int32 trialPixelSize);
	void _KeepDirectBandsSafe(int32 height);
	status_t _Scale(
		Scaler& scaler, const AVFrame* source, AVFrame* target, const std::vector<Band>& bands);
	void _PlanBands(const VideoFrameTarget& target, int32 fullLines, int32 lastLine);
	void _AddBand(std::vector<Band>& bands, int32 top, int32 count);
	status_t _ConvertPartial(const AVFrame* source, const VideoFrameTarget& target, int32 lastLine);
	void _PaintBorder(const VideoFrameTarget& target, int32 lastLine) const;
	static void _FillRun(
		const VideoFrameTarget& target, int32 y, int32 left, int32 right, uint32 pixel);
	void _CopyRun(const VideoFrameTarget& target, const uint8* pixels, int32 y, int32 left,
		int32 right) const;

	bool fKeepAspect;
	PictureFit fPicture;
	Scaler fDirect;
	Scaler fScratch;
	std::vector<uint8> fScratchPixels;
	int32 fScratchRowBytes;
	int32 fDirectLines;
	std::vector<Band> fDirectBands;
	std::vector<Band> fPartialBands;
	// Kept from frame to frame, so that converting one allocates nothing
	// of the converter's own: the frames handed to the scaler (a source
	// that is not reference-counted, referenced while a conversion lasts;
	// the target and the scratch frame, described for as long as they stay
	// where they are), and room for a list of bands.
	AVFrame* fSource;
	AVFrame* fOutput;
	AVFrame* fScratchOutput;
	std::vector<Band> fSpareBands;
};

#endif
