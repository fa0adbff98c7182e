#include "FieldWeaver.h"

#include <linux/videodev2.h>
#include <string.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}


namespace {

// The rows of `plane` in a picture `height` lines high.
int32
PlaneRows(const AVPixFmtDescriptor* description, int32 plane, int32 height)
{
	bool chroma = plane == 1 || plane == 2;
	return chroma ? AV_CEIL_RSHIFT(height, description->log2_chroma_h) : height;
}

} // namespace


FieldWeaver::FieldWeaver()
	: fView(av_frame_alloc()),
	  fWoven(av_frame_alloc()),
	  fHasField(false),
	  fFieldTop(false),
	  fFieldSequence(0)
{
}


FieldWeaver::~FieldWeaver()
{
	av_frame_free(&fView);
	av_frame_free(&fWoven);
}


bool
FieldWeaver::Handles(uint32 field)
{
	switch (field) {
		case V4L2_FIELD_NONE:
		case V4L2_FIELD_TOP:
		case V4L2_FIELD_BOTTOM:
		case V4L2_FIELD_INTERLACED:
		case V4L2_FIELD_INTERLACED_TB:
		case V4L2_FIELD_INTERLACED_BT:
		case V4L2_FIELD_SEQ_TB:
		case V4L2_FIELD_SEQ_BT:
		case V4L2_FIELD_ALTERNATE:
			return true;
		default:
			return false;
	}
}


void
FieldWeaver::Reset()
{
	fHasField = false;
}


const AVFrame*
FieldWeaver::Weave(
	const AVFrame* frame, uint32 field, uint32 bufferField, uint32 sequence, bool bottomFirst)
{
	if (frame == nullptr || fView == nullptr || fWoven == nullptr)
		return nullptr;
	switch (field) {
		case V4L2_FIELD_INTERLACED:
			return _Describe(frame, true, !bottomFirst);
		case V4L2_FIELD_INTERLACED_TB:
			return _Describe(frame, true, true);
		case V4L2_FIELD_INTERLACED_BT:
			return _Describe(frame, true, false);
		// Sequential fields are stored in the order they were taken.
		case V4L2_FIELD_SEQ_TB:
			return _Interleave(frame, true);
		case V4L2_FIELD_SEQ_BT:
			return _Interleave(frame, false);
		case V4L2_FIELD_ALTERNATE:
			// A buffer that does not say which field it holds is taken as the
			// other one than the last.
			if (bufferField != V4L2_FIELD_TOP && bufferField != V4L2_FIELD_BOTTOM)
				bufferField = fHasField && fFieldTop ? V4L2_FIELD_BOTTOM : V4L2_FIELD_TOP;
			return _Pair(frame, bufferField == V4L2_FIELD_TOP, sequence);
		default:
			return _Describe(frame, false, true);
	}
}


// The frame as it is, with the flags of its lines.
const AVFrame*
FieldWeaver::_Describe(const AVFrame* frame, bool interlaced, bool topFirst)
{
	av_frame_unref(fView);
	if (frame->buf[0] != nullptr) {
		if (av_frame_ref(fView, frame) < 0)
			return nullptr;
	} else {
		// A capture buffer described in place: its memory stays the device's.
		fView->format = frame->format;
		fView->width = frame->width;
		fView->height = frame->height;
		for (int32 plane = 0; plane < AV_NUM_DATA_POINTERS; plane++) {
			fView->data[plane] = frame->data[plane];
			fView->linesize[plane] = frame->linesize[plane];
		}
		fView->colorspace = frame->colorspace;
		fView->color_range = frame->color_range;
		fView->sample_aspect_ratio = frame->sample_aspect_ratio;
	}
	fView->interlaced_frame = interlaced ? 1 : 0;
	fView->top_field_first = topFirst ? 1 : 0;
	return fView;
}


// One field's lines after the other's, made one frame of alternate lines.
const AVFrame*
FieldWeaver::_Interleave(const AVFrame* frame, bool topFirst)
{
	if (frame->height < 2 || !_MakeWoven(frame, frame->height))
		return nullptr;
	const AVPixFmtDescriptor* description
		= av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
	for (int32 plane = 0; plane < 4 && frame->data[plane] != nullptr; plane++) {
		int32 rows = PlaneRows(description, plane, frame->height);
		int32 bytes
			= av_image_get_linesize(static_cast<AVPixelFormat>(frame->format), frame->width, plane);
		for (int32 row = 0; row < rows; row++) {
			// The first half of a plane's rows is the first field's.
			int32 fieldRow = row < (rows + 1) / 2 ? row * 2 : (row - (rows + 1) / 2) * 2 + 1;
			if (!topFirst)
				fieldRow ^= 1;
			if (fieldRow >= rows)
				continue;
			memcpy(fWoven->data[plane] + size_t(fieldRow) * fWoven->linesize[plane],
				frame->data[plane] + size_t(row) * frame->linesize[plane], bytes);
		}
	}
	fWoven->interlaced_frame = 1;
	fWoven->top_field_first = topFirst ? 1 : 0;
	return fWoven;
}


// A field of an alternating pair: the first waits for the second of the
// other parity, the next in sequence.
const AVFrame*
FieldWeaver::_Pair(const AVFrame* frame, bool top, uint32 sequence)
{
	// Both fields of a frame bear its number; a pair that starts with a
	// frame's second field ends with the next frame's first.
	bool next = sequence == fFieldSequence || sequence == fFieldSequence + 1;
	bool pairs = fHasField && fFieldTop != top && next && fWoven->width == frame->width
		&& fWoven->height == frame->height * 2 && fWoven->format == frame->format;
	if (!pairs) {
		// This one starts a pair.
		if (!_MakeWoven(frame, frame->height * 2))
			return nullptr;
		_CopyField(frame, top);
		fHasField = true;
		fFieldTop = top;
		fFieldSequence = sequence;
		return nullptr;
	}
	_CopyField(frame, top);
	fHasField = false;
	fWoven->interlaced_frame = 1;
	fWoven->top_field_first = fFieldTop ? 1 : 0;
	return fWoven;
}


// Room of `like`'s kind for a frame `height` lines high that no one else
// holds a reference to.
bool
FieldWeaver::_MakeWoven(const AVFrame* like, int32 height)
{
	if (fWoven->buf[0] != nullptr && fWoven->width == like->width && fWoven->height == height
		&& fWoven->format == like->format && av_frame_is_writable(fWoven)) {
		fWoven->colorspace = like->colorspace;
		fWoven->color_range = like->color_range;
		fWoven->sample_aspect_ratio = like->sample_aspect_ratio;
		return true;
	}
	av_frame_unref(fWoven);
	fWoven->format = like->format;
	fWoven->width = like->width;
	fWoven->height = height;
	if (av_frame_get_buffer(fWoven, 0) < 0) {
		av_frame_unref(fWoven);
		return false;
	}
	fWoven->colorspace = like->colorspace;
	fWoven->color_range = like->color_range;
	fWoven->sample_aspect_ratio = like->sample_aspect_ratio;
	return true;
}


// A field's rows into the woven frame's rows of its parity.
void
FieldWeaver::_CopyField(const AVFrame* source, bool top)
{
	const AVPixFmtDescriptor* description
		= av_pix_fmt_desc_get(static_cast<AVPixelFormat>(source->format));
	for (int32 plane = 0; plane < 4 && source->data[plane] != nullptr; plane++) {
		int32 rows = PlaneRows(description, plane, source->height);
		int32 wovenRows = PlaneRows(description, plane, fWoven->height);
		int32 bytes = av_image_get_linesize(
			static_cast<AVPixelFormat>(source->format), source->width, plane);
		for (int32 row = 0; row < rows; row++) {
			int32 target = row * 2 + (top ? 0 : 1);
			if (target >= wovenRows)
				break;
			memcpy(fWoven->data[plane] + size_t(target) * fWoven->linesize[plane],
				source->data[plane] + size_t(row) * source->linesize[plane], bytes);
		}
	}
}
