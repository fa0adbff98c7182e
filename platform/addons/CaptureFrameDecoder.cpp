/*
 * Turns one filled capture buffer into an AVFrame that the weaver, filter or scaler can take.
 * Decode() picks the path by the mode's pixel format: uncompressed pictures are described where
 * they lie, Motion-JPEG goes through a libavcodec decoder. Both paths fill the same fFrame, so
 * each call drops the previous picture. A raw picture's planes point into the device's buffer, so
 * its user must be done with it before the buffer is requeued.
 */
#include "CaptureFrameDecoder.h"

#include <linux/videodev2.h>
#include <string.h>

#include "CaptureDevice.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}


CaptureFrameDecoder::CaptureFrameDecoder()
	: fFrame(av_frame_alloc()),
	  fDecoder(nullptr),
	  fPacket(av_packet_alloc())
{
}


CaptureFrameDecoder::~CaptureFrameDecoder()
{
	av_frame_free(&fFrame);
	avcodec_free_context(&fDecoder);
	av_packet_free(&fPacket);
}


AVPixelFormat
CaptureFrameDecoder::RawFormatFor(uint32 pixelFormat)
{
	switch (pixelFormat) {
		case V4L2_PIX_FMT_YUYV:
			return AV_PIX_FMT_YUYV422;
		case V4L2_PIX_FMT_UYVY:
			return AV_PIX_FMT_UYVY422;
		case V4L2_PIX_FMT_NV12:
			return AV_PIX_FMT_NV12;
		case V4L2_PIX_FMT_YUV420:
			return AV_PIX_FMT_YUV420P;
		case V4L2_PIX_FMT_RGB24:
			return AV_PIX_FMT_RGB24;
		case V4L2_PIX_FMT_BGR24:
			return AV_PIX_FMT_BGR24;
		case V4L2_PIX_FMT_XRGB32:
			return AV_PIX_FMT_BGR0;
		case V4L2_PIX_FMT_GREY:
			return AV_PIX_FMT_GRAY8;
		default:
			return AV_PIX_FMT_NONE;
	}
}


void
CaptureFrameDecoder::ColoursOf(
	const CaptureMode& mode, AVColorSpace* outMatrix, AVColorRange* outRange)
{
	AVPixelFormat format = RawFormatFor(mode.pixelFormat);
	const AVPixFmtDescriptor* description = av_pix_fmt_desc_get(format);
	// AV_PIX_FMT_NONE has no descriptor, so a compressed mode is treated here as YCbCr.
	bool rgb = description != nullptr && (description->flags & AV_PIX_FMT_FLAG_RGB) != 0;
	uint32 encoding = mode.ycbcrEncoding;
	if (encoding == V4L2_YCBCR_ENC_DEFAULT)
		encoding = V4L2_MAP_YCBCR_ENC_DEFAULT(mode.colorspace);
	uint32 quantization = mode.quantization;
	// The encoding must be settled first, since this default takes it as an argument. With
	// V4L2_COLORSPACE_REC709 and all else left open, a YUYV mode becomes BT.709 in limited range;
	// V4L2_COLORSPACE_JPEG gives full range.
	if (quantization == V4L2_QUANTIZATION_DEFAULT)
		quantization = V4L2_MAP_QUANTIZATION_DEFAULT(rgb, mode.colorspace, encoding);
	switch (encoding) {
		case V4L2_YCBCR_ENC_709:
		case V4L2_YCBCR_ENC_XV709:
			*outMatrix = AVCOL_SPC_BT709;
			break;
		case V4L2_YCBCR_ENC_BT2020:
			*outMatrix = AVCOL_SPC_BT2020_NCL;
			break;
		case V4L2_YCBCR_ENC_BT2020_CONST_LUM:
			*outMatrix = AVCOL_SPC_BT2020_CL;
			break;
		case V4L2_YCBCR_ENC_SMPTE240M:
			*outMatrix = AVCOL_SPC_SMPTE240M;
			break;
		// BT.601 encodings land here, and so does a value not listed above.
		default:
			*outMatrix = AVCOL_SPC_SMPTE170M;
			break;
	}
	// RGB has no matrix, and its range is the scaler's to know.
	if (rgb) {
		*outMatrix = AVCOL_SPC_RGB;
		*outRange = AVCOL_RANGE_UNSPECIFIED;
		return;
	}
	*outRange = quantization == V4L2_QUANTIZATION_FULL_RANGE ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}


bool
CaptureFrameDecoder::Handles(uint32 pixelFormat)
{
	// Must accept just what Decode() has a path for, because CaptureNode chooses and keeps modes
	// by this answer.
	return RawFormatFor(pixelFormat) != AV_PIX_FMT_NONE || pixelFormat == V4L2_PIX_FMT_MJPEG
		|| pixelFormat == V4L2_PIX_FMT_JPEG;
}


status_t
CaptureFrameDecoder::Decode(
	const CaptureFrame& frame, const CaptureMode& mode, const AVFrame** outFrame)
{
	// The constructor cannot report a failed allocation, so it shows up here.
	if (fFrame == nullptr || fPacket == nullptr)
		return B_NO_MEMORY;
	if (frame.data == nullptr || frame.bytesUsed == 0)
		return B_BAD_DATA;
	status_t status;
	AVPixelFormat raw = RawFormatFor(mode.pixelFormat);
	if (raw != AV_PIX_FMT_NONE)
		status = _DescribeRaw(frame, mode, raw);
	else if (mode.pixelFormat == V4L2_PIX_FMT_MJPEG || mode.pixelFormat == V4L2_PIX_FMT_JPEG)
		status = _DecodeJPEG(frame);
	else
		status = B_MEDIA_BAD_FORMAT;
	if (status != B_OK)
		return status;
	// A device shape other than square wins over the JPEG's own. A square one only fills in where
	// the frame names none, which is so for raw frames, as the unref cleared the ratio.
	if (mode.pixelWidth != mode.pixelHeight || fFrame->sample_aspect_ratio.num <= 0) {
		av_reduce(&fFrame->sample_aspect_ratio.num, &fFrame->sample_aspect_ratio.den,
			mode.pixelWidth, mode.pixelHeight, INT32_MAX);
	}
	*outFrame = fFrame;
	return B_OK;
}


status_t
CaptureFrameDecoder::_DescribeRaw(
	const CaptureFrame& frame, const CaptureMode& mode, AVPixelFormat format)
{
	// Releases a picture the JPEG path may have left; a raw one owns no buffer, so the device's
	// memory is untouched.
	av_frame_unref(fFrame);
	int width = static_cast<int>(mode.size.width);
	int height = static_cast<int>(mode.size.height);
	int minimumLine = av_image_get_linesize(format, width, 0);
	if (minimumLine <= 0)
		return B_BAD_DATA;
	// Devices may leave bytesperline open; then lines are packed.
	uint32 bytesPerLine = mode.bytesPerLine != 0 ? mode.bytesPerLine : uint32(minimumLine);
	if (bytesPerLine < uint32(minimumLine) || bytesPerLine > 65536)
		return B_BAD_DATA;

	int lineSizes[4] = {};
	lineSizes[0] = static_cast<int>(bytesPerLine);
	// Only the first plane's line length is reported; the chroma lines follow from it. Zero marks
	// a plane the format lacks.
	if (format == AV_PIX_FMT_YUV420P) {
		lineSizes[1] = lineSizes[0] / 2;
		lineSizes[2] = lineSizes[0] / 2;
	} else if (format == AV_PIX_FMT_NV12)
		lineSizes[1] = lineSizes[0];
	for (int plane = 1; plane < 4 && lineSizes[plane] != 0; plane++) {
		// Halving rounds down while chroma width rounds up: a YUV420 line of 5 bytes for width 5
		// gives 2 where 3 are needed, and is refused.
		if (lineSizes[plane] < av_image_get_linesize(format, width, plane))
			return B_BAD_DATA;
	}
	ptrdiff_t lines[4] = { lineSizes[0], lineSizes[1], lineSizes[2], lineSizes[3] };
	size_t planeSizes[4] = {};
	if (av_image_fill_plane_sizes(planeSizes, format, height, lines) < 0)
		return B_BAD_DATA;
	// For packed 640x480 YUV420 this is 307200 + 76800 + 76800 = 460800 bytes.
	uint64 needed = 0;
	for (size_t size : planeSizes)
		needed += size;
	// A short buffer is never read past its end.
	if (needed > frame.bytesUsed)
		return B_BAD_DATA;

	uint8* base = const_cast<uint8*>(frame.data);
	if (av_image_fill_pointers(fFrame->data, format, height, base, lineSizes) < 0)
		return B_BAD_DATA;
	for (int plane = 0; plane < 4; plane++)
		fFrame->linesize[plane] = lineSizes[plane];
	fFrame->format = format;
	fFrame->width = width;
	fFrame->height = height;
	ColoursOf(mode, &fFrame->colorspace, &fFrame->color_range);
	return B_OK;
}


status_t
CaptureFrameDecoder::_DecodeJPEG(const CaptureFrame& frame)
{
	// Opened at the first JPEG and kept for later ones. A failed open leaves the pointer null, so
	// the next frame tries again.
	if (fDecoder == nullptr) {
		const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
		if (codec == nullptr)
			return B_MEDIA_BAD_FORMAT;
		fDecoder = avcodec_alloc_context3(codec);
		if (fDecoder == nullptr || avcodec_open2(fDecoder, codec, nullptr) < 0) {
			avcodec_free_context(&fDecoder);
			return B_MEDIA_BAD_FORMAT;
		}
	}
	// The decoder reads a little past a packet's end: the buffer is copied
	// into room with the padding it asks for.
	try {
		fPacketData.resize(frame.bytesUsed + AV_INPUT_BUFFER_PADDING_SIZE);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	memcpy(fPacketData.data(), frame.data, frame.bytesUsed);
	memset(fPacketData.data() + frame.bytesUsed, 0, AV_INPUT_BUFFER_PADDING_SIZE);
	av_packet_unref(fPacket);
	// The packet only borrows this memory, so the vector must not change until the packet has been
	// sent.
	fPacket->data = fPacketData.data();
	fPacket->size = static_cast<int>(frame.bytesUsed);
	av_frame_unref(fFrame);
	if (avcodec_send_packet(fDecoder, fPacket) < 0)
		return B_BAD_DATA;
	// Each buffer must give its picture at once; a decoder asking for more input counts as bad
	// data too.
	if (avcodec_receive_frame(fDecoder, fFrame) < 0)
		return B_BAD_DATA;
	return B_OK;
}
