/*
 * Finds which of two video encoders libavcodec has, and runs one of them over the raw pictures of
 * a track. The constructor settles the source and target pixel formats and records whether they
 * can work; Open() then sets up the codec context and, where layout or size differ, a scaler. Each
 * Encode() sends one picture and passes on whatever packets are ready, which may be none, so
 * Drain() has to come last to fetch the rest. Both share _Receive(), and the quality must be set
 * before Open().
 */
#include "TrackEncoder.h"

#include <math.h>
#include <stdio.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}


namespace {

// Used as the codec's time base, so that a bigtime_t goes into a frame's pts unchanged.
const AVRational kMicroseconds = { 1, 1000000 };
// A picture that decodes by itself at least this often, so that a player
// can seek and a cut-off file starts playing soon.
const double kKeyFrameSeconds = 2.0;
const float kDefaultQuality = 0.6f;

// Best first: H.264 plays everywhere; FFV1 is lossless and always there.
const BPrivate::VideoEncoderChoice kChoices[] = {
	{ "h264", "H.264 (x264)", "libx264", AV_PIX_FMT_YUV420P },
	{ "ffv1", "FFV1 (lossless)", "ffv1", AV_PIX_FMT_NONE },
};


const std::vector<const BPrivate::VideoEncoderChoice*>&
Available()
{
	// Built once, on first use, and constant afterwards, so indices stay stable. The pointers lead
	// into kChoices, which lives as long as the program.
	static const std::vector<const BPrivate::VideoEncoderChoice*> sAvailable = [] {
		std::vector<const BPrivate::VideoEncoderChoice*> available;
		for (const BPrivate::VideoEncoderChoice& choice : kChoices) {
			if (avcodec_find_encoder_by_name(choice.libraryName) != nullptr)
				available.push_back(&choice);
		}
		return available;
	}();
	return sAvailable;
}


bool
Takes(const AVCodec* codec, AVPixelFormat format)
{
	if (codec->pix_fmts == nullptr)
		return false;
	// The codec's list has no count; AV_PIX_FMT_NONE ends it.
	for (const AVPixelFormat* each = codec->pix_fmts; *each != AV_PIX_FMT_NONE; each++) {
		if (*each == format)
			return true;
	}
	return false;
}


// Frames of odd sizes lose their last column or row where the encoder's
// chroma is subsampled: the encoder refuses them otherwise.
int
EncodedExtent(int extent, AVPixelFormat format, bool horizontal)
{
	const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
	if (descriptor == nullptr)
		return extent;
	int shift = horizontal ? descriptor->log2_chroma_w : descriptor->log2_chroma_h;
	// Rounds down to a multiple of the chroma block. With 4:2:0 the shift is 1, so 641 becomes
	// 640, and an extent of 1 becomes 0, which the constructor rejects.
	return extent & ~((1 << shift) - 1);
}

} // namespace


namespace BPrivate {

int32
TrackEncoder::CountChoices()
{
	return static_cast<int32>(Available().size());
}


const VideoEncoderChoice*
TrackEncoder::ChoiceAt(int32 index)
{
	if (index < 0 || index >= CountChoices())
		return nullptr;
	return Available()[index];
}


// Each format returned here is packed into a single plane, which Encode() relies on when it fills
// only data[0] and linesize[0].
AVPixelFormat
TrackEncoder::PixelFormatFor(color_space space)
{
	switch (space) {
		case B_RGB32:
			return AV_PIX_FMT_BGR0;
		case B_RGBA32:
			return AV_PIX_FMT_BGRA;
		case B_RGB24:
			return AV_PIX_FMT_BGR24;
		case B_GRAY8:
			return AV_PIX_FMT_GRAY8;
		case B_YCbCr422:
			return AV_PIX_FMT_YUYV422;
		default:
			return AV_PIX_FMT_NONE;
	}
}


TrackEncoder::TrackEncoder(const VideoEncoderChoice& choice, const media_raw_video_format& format)
	: fChoice(choice),
	  fFormat(format),
	  fCodec(avcodec_find_encoder_by_name(choice.libraryName)),
	  fSourceFormat(PixelFormatFor(format.display.format)),
	  fTargetFormat(AV_PIX_FMT_NONE),
	  fContext(nullptr),
	  fScaler(nullptr),
	  fSource(av_frame_alloc()),
	  fFrame(nullptr),
	  fPacket(av_packet_alloc()),
	  fQuality(kDefaultQuality),
	  fDrained(false),
	  fInitStatus(B_MEDIA_BAD_FORMAT)
{
	if (fSource == nullptr || fPacket == nullptr) {
		fInitStatus = B_NO_MEMORY;
		return;
	}
	const media_video_display_info& display = format.display;
	if (fCodec == nullptr || fSourceFormat == AV_PIX_FMT_NONE || display.line_width == 0
		|| display.line_count == 0 || display.line_width > 16384 || display.line_count > 16384) {
		return;
	}
	// Rows may be padded but not shorter than their pixels: 640 pixels of B_RGB32 need 2560 bytes.
	// A smaller bytes_per_row would make the rows overlap.
	int minimumRow = av_image_get_linesize(fSourceFormat, static_cast<int>(display.line_width), 0);
	if (minimumRow <= 0 || display.bytes_per_row < static_cast<uint32>(minimumRow))
		return;
	// A format fixed by the choice wins; otherwise the frames' own format is kept if the codec
	// takes it, and the codec's first one is the last resort.
	if (fChoice.pixelFormat != AV_PIX_FMT_NONE)
		fTargetFormat = fChoice.pixelFormat;
	else if (Takes(fCodec, fSourceFormat))
		fTargetFormat = fSourceFormat;
	else if (fCodec->pix_fmts != nullptr)
		fTargetFormat = fCodec->pix_fmts[0];
	if (fTargetFormat == AV_PIX_FMT_NONE
		|| EncodedExtent(static_cast<int>(display.line_width), fTargetFormat, true) == 0
		|| EncodedExtent(static_cast<int>(display.line_count), fTargetFormat, false) == 0) {
		return;
	}
	fInitStatus = B_OK;
}


TrackEncoder::~TrackEncoder()
{
	avcodec_free_context(&fContext);
	sws_freeContext(fScaler);
	av_frame_free(&fSource);
	av_frame_free(&fFrame);
	av_packet_free(&fPacket);
}


void
TrackEncoder::_SetOptions()
{
	// Out of range values are clamped. For H.264 the scale is inverted, as a lower crf means
	// better pictures: 1 gives 0.0, 0 gives 51.0 and the default 0.6 gives 20.4.
	float quality = fQuality < 0 ? 0 : fQuality > 1 ? 1 : fQuality;
	if (fCodec->id == AV_CODEC_ID_H264) {
		// Fast enough to keep up with live video on one core or two.
		av_opt_set(fContext->priv_data, "preset", "veryfast", 0);
		char factor[16];
		snprintf(factor, sizeof(factor), "%.1f", 51.0 * (1.0 - quality));
		av_opt_set(fContext->priv_data, "crf", factor, 0);
	} else if (fCodec->id == AV_CODEC_ID_FFV1) {
		// Slices that the threads encode at once, each checked on reading.
		av_opt_set_int(fContext->priv_data, "slicecrc", 1, 0);
		fContext->level = 3;
		// Replaces the interval Open() has computed, making every FFV1 picture a key frame;
		// _SetOptions() must therefore run after that assignment.
		fContext->gop_size = 1;
	}
}


status_t
TrackEncoder::Open(bool globalHeader, AVCodecParameters* parameters)
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	if (fContext != nullptr)
		return B_NOT_ALLOWED;
	fContext = avcodec_alloc_context3(fCodec);
	fFrame = av_frame_alloc();
	if (fContext == nullptr || fFrame == nullptr)
		return B_NO_MEMORY;

	const media_video_display_info& display = fFormat.display;
	int width = static_cast<int>(display.line_width);
	int height = static_cast<int>(display.line_count);
	fContext->width = EncodedExtent(width, fTargetFormat, true);
	fContext->height = EncodedExtent(height, fTargetFormat, false);
	fContext->pix_fmt = fTargetFormat;
	fContext->time_base = kMicroseconds;
	// Without a field rate 25 is assumed, which puts key frames at most 50 pictures apart.
	float rate = fFormat.field_rate > 0 ? fFormat.field_rate : 25.0f;
	fContext->framerate = av_d2q(rate, 1001000);
	fContext->gop_size = static_cast<int>(lround(rate * kKeyFrameSeconds));
	if (fFormat.pixel_width_aspect != 0 && fFormat.pixel_height_aspect != 0) {
		fContext->sample_aspect_ratio
			= AVRational { fFormat.pixel_width_aspect, fFormat.pixel_height_aspect };
	}
	fContext->thread_count = 0;
	if (globalHeader)
		fContext->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

	// Pictures of a screen are in full range; turned into YCbCr they are
	// tagged as players expect of their size.
	bool toYCbCr = (av_pix_fmt_desc_get(fSourceFormat)->flags & AV_PIX_FMT_FLAG_RGB) != 0
		&& (av_pix_fmt_desc_get(fTargetFormat)->flags & AV_PIX_FMT_FLAG_RGB) == 0;
	bool highDefinition = fContext->height > 576;
	if (toYCbCr) {
		fContext->color_range = AVCOL_RANGE_MPEG;
		fContext->colorspace = highDefinition ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
		fContext->color_primaries = highDefinition ? AVCOL_PRI_BT709 : AVCOL_PRI_SMPTE170M;
		fContext->color_trc = highDefinition ? AVCOL_TRC_BT709 : AVCOL_TRC_SMPTE170M;
	}
	// Has to precede avcodec_open2(), which reads the private options.
	_SetOptions();
	if (avcodec_open2(fContext, fCodec, nullptr) < 0) {
		// Freeing also sets fContext to null, so IsOpen() is false again and Encode() answers
		// B_NO_INIT.
		avcodec_free_context(&fContext);
		return B_MEDIA_BAD_FORMAT;
	}

	// Both sides of the scaler get the encoded size, so an odd last column or row is cut off and
	// nothing is resized.
	if (fSourceFormat != fTargetFormat || fContext->width != width || fContext->height != height) {
		fScaler = sws_getContext(fContext->width, fContext->height, fSourceFormat, fContext->width,
			fContext->height, fTargetFormat, SWS_BICUBIC, nullptr, nullptr, nullptr);
		if (fScaler == nullptr) {
			avcodec_free_context(&fContext);
			return B_MEDIA_BAD_FORMAT;
		}
		if (toYCbCr) {
			const int* coefficients
				= sws_getCoefficients(highDefinition ? SWS_CS_ITU709 : SWS_CS_ITU601);
			// Converts from full range (1) to limited range (0), with the matrix that matches the
			// colorspace tag above; if the two differed, players would show wrong colours. 1 << 16
			// is a contrast and saturation of 1.0 in fixed point.
			sws_setColorspaceDetails(
				fScaler, coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
		}
		fFrame->format = fTargetFormat;
		fFrame->width = fContext->width;
		fFrame->height = fContext->height;
		if (av_frame_get_buffer(fFrame, 0) < 0) {
			avcodec_free_context(&fContext);
			return B_NO_MEMORY;
		}
	}
	// Comes after opening because the codec creates its global header only then.
	if (avcodec_parameters_from_context(parameters, fContext) < 0)
		return B_NO_MEMORY;
	return B_OK;
}


status_t
TrackEncoder::Encode(const void* data, bigtime_t startTime, bool keyFrame, const PacketSink& sink)
{
	if (fContext == nullptr)
		return B_NO_INIT;
	if (fDrained)
		return B_NOT_ALLOWED;
	if (data == nullptr)
		return B_BAD_VALUE;

	// The buffer is described where it lies; only a conversion copies it.
	av_frame_unref(fSource);
	fSource->format = fSourceFormat;
	fSource->width = fContext->width;
	fSource->height = fContext->height;
	// The frame borrows the caller's memory and holds no reference to it, so data must stay valid
	// until Encode() returns. The cast is only for the field's type; the pixels are just read.
	fSource->data[0] = static_cast<uint8_t*>(const_cast<void*>(data));
	fSource->linesize[0] = static_cast<int>(fFormat.display.bytes_per_row);

	AVFrame* frame = fSource;
	if (fScaler != nullptr) {
		// The encoder may still hold the previous picture.
		if (av_frame_make_writable(fFrame) < 0)
			return B_NO_MEMORY;
		sws_scale(fScaler, fSource->data, fSource->linesize, 0, fContext->height, fFrame->data,
			fFrame->linesize);
		frame = fFrame;
	}
	frame->pts = startTime;
	// Written for every picture, since fFrame is reused and would otherwise keep the key frame
	// request of an earlier one.
	frame->pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
	int result = avcodec_send_frame(fContext, frame);
	if (result < 0)
		return result == AVERROR(ENOMEM) ? B_NO_MEMORY : B_ERROR;
	return _Receive(sink);
}


status_t
TrackEncoder::Drain(const PacketSink& sink)
{
	if (fContext == nullptr)
		return B_NO_INIT;
	// The null frame that starts flushing is sent once. A later call only goes on collecting, for
	// instance after the sink has failed.
	if (!fDrained) {
		fDrained = true;
		avcodec_send_frame(fContext, nullptr);
	}
	return _Receive(sink);
}


status_t
TrackEncoder::_Receive(const PacketSink& sink)
{
	while (true) {
		int result = avcodec_receive_packet(fContext, fPacket);
		// EAGAIN means the encoder wants another picture, EOF that it is fully drained; both end
		// the loop normally.
		if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
			return B_OK;
		if (result < 0)
			return B_ERROR;
		status_t status = sink(fPacket);
		// Released before the status is looked at, so a failing sink leaks nothing. A sink that
		// needs the packet longer must take its own reference.
		av_packet_unref(fPacket);
		if (status != B_OK)
			return status;
	}
}

} // namespace BPrivate
