#ifndef _CAPTURE_FRAME_DECODER_H
#define _CAPTURE_FRAME_DECODER_H

#include <vector>

#include <SupportDefs.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct CaptureFrame;
struct CaptureMode;

// Turns a filled capture buffer into a frame the converter takes: raw
// formats are described in place (nothing is copied), Motion-JPEG is
// decoded with libavcodec. The frame bears the pixels' shape and, for raw
// formats, the colours the device's tags say (a JPEG says its own). A
// buffer that holds less than its format needs is refused, never read
// past.
class CaptureFrameDecoder {
public:
	CaptureFrameDecoder();
	~CaptureFrameDecoder();

	CaptureFrameDecoder(const CaptureFrameDecoder&) = delete;
	CaptureFrameDecoder& operator=(const CaptureFrameDecoder&) = delete;

	// Whether frames of a V4L2 pixel format can be shown.
	static bool Handles(uint32 pixelFormat);
	// The scaler's name for an uncompressed V4L2 pixel format, or
	// AV_PIX_FMT_NONE.
	static AVPixelFormat RawFormatFor(uint32 pixelFormat);
	// The matrix and range an uncompressed frame of the mode uses, from its
	// colour tags, with the defaults V4L2 gives those left open.
	static void ColoursOf(const CaptureMode& mode, AVColorSpace* outMatrix, AVColorRange* outRange);

	// B_BAD_DATA for a buffer that does not hold a whole frame or does not
	// decode; the frame returned stays valid until the next call.
	status_t Decode(const CaptureFrame& frame, const CaptureMode& mode, const AVFrame** outFrame);

private:
	status_t _DescribeRaw(const CaptureFrame& frame, const CaptureMode& mode, AVPixelFormat format);
	status_t _DecodeJPEG(const CaptureFrame& frame);

	AVFrame* fFrame;
	AVCodecContext* fDecoder;
	AVPacket* fPacket;
	std::vector<uint8> fPacketData;
};

#endif
