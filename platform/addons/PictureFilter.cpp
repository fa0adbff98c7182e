/*
 * Sends decoded frames through a libavfilter graph of bwdif and orientation filters and queues
 * what comes out with its times. Wants() works out the graph a frame needs and flushes one that no
 * longer fits; Add() builds a graph if there is none, feeds it and drains it into fPictures, from
 * which Take() hands pictures out. Add() never compares the frame with a graph already there, so
 * Wants() has to be asked about each frame first.
 */
#include "PictureFilter.h"

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <thread>

#include "VideoFrameConverter.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}


namespace {

const AVRational kMicroseconds = { 1, 1000000 };
// bwdif works in slices: a few threads keep a 1080i picture well inside a
// field's time without taking every core of a machine shared with others.
const int kFilterThreads = 4;


bool
IsInterlaced(AVFieldOrder order)
{
	return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB
		|| order == AV_FIELD_BT;
}


// The field shown first: FFmpeg's orders name the coded field first and
// the displayed one second.
bool
TopFieldFirst(AVFieldOrder order)
{
	return order == AV_FIELD_TT || order == AV_FIELD_BT;
}

} // namespace


// Aspects are compared by value, so 2/2 equals 1/1 and does not cost a new graph.
bool
PictureFilter::Shape::operator==(const Shape& other) const
{
	return width == other.width && height == other.height && format == other.format
		&& av_cmp_q(sampleAspect, other.sampleAspect) == 0 && deinterlace == other.deinterlace
		&& everyFrame == other.everyFrame && orientation == other.orientation;
}


PictureFilter::PictureFilter()
	: fDeinterlacing(kDeinterlaceAuto),
	  fStreamMatrix {},
	  fHasStreamMatrix(false),
	  fFieldOrder(AV_FIELD_UNKNOWN),
	  fFramesFlagged(false),
	  fInterlacedSeen(false),
	  fGraph(nullptr),
	  fSource(nullptr),
	  fSink(nullptr),
	  fHasRefused(false)
{
	QuietLibraryLog();
}


PictureFilter::~PictureFilter()
{
	Reset();
}


// Takes effect with the next frame: _ShapeFor() reads the mode, and Wants() then flushes a graph
// that no longer matches.
void
PictureFilter::SetDeinterlacing(Deinterlacing mode)
{
	fDeinterlacing = mode;
}


// The matrix is copied, so the caller's may go. What earlier frames showed about interlacing is
// forgotten; a graph in place stays until Wants() finds it unfit.
void
PictureFilter::SetStream(const int32* displayMatrix, AVFieldOrder fieldOrder)
{
	fHasStreamMatrix = displayMatrix != nullptr;
	if (fHasStreamMatrix)
		memcpy(fStreamMatrix, displayMatrix, sizeof(fStreamMatrix));
	fFieldOrder = fieldOrder;
	fFramesFlagged = false;
	fInterlacedSeen = false;
}


std::string
PictureFilter::OrientationFor(const int32* matrix)
{
	if (matrix == nullptr)
		return "";
	double rotation = av_display_rotation_get(matrix);
	if (isnan(rotation))
		return "";
	// The angle to turn the picture clockwise, in [0, 360), and the
	// mirroring that goes with it, as FFmpeg's players take them.
	double angle = -round(rotation);
	// A rotation of 90 gives -90 here, whose floor is -1 turn, so the angle becomes 270; a
	// rotation of -90 gives 90 and stays.
	angle -= 360 * floor(angle / 360 + 0.9 / 360);
	// In a pure quarter turn matrix[1] and matrix[3] have opposite signs. The angle settles the
	// first, so the sign of matrix[3] tells whether the picture is mirrored too.
	if (fabs(angle - 90) < 1)
		return matrix[3] > 0 ? "transpose=cclock_flip" : "transpose=clock";
	if (fabs(angle - 270) < 1)
		return matrix[3] < 0 ? "transpose=clock_flip" : "transpose=cclock";
	if (fabs(angle - 180) < 1) {
		// Both signs negative make a half turn, "hflip,vflip"; with matrix[4] positive it is only
		// a mirror, "hflip".
		std::string filters = matrix[0] < 0 ? "hflip" : "";
		if (matrix[4] < 0)
			filters += filters.empty() ? "vflip" : ",vflip";
		return filters;
	}
	if (fabs(angle) > 1) {
		char filter[64];
		snprintf(filter, sizeof(filter), "rotate=%.0f*PI/180", angle);
		return filter;
	}
	return matrix[4] < 0 ? "vflip" : "";
}


PictureFilter::Shape
PictureFilter::_ShapeFor(const AVFrame* frame)
{
	// Both flags only ever turn on until SetStream(), so in automatic mode a progressive frame
	// amid interlaced ones does not tear the graph down.
	if (frame->interlaced_frame)
		fFramesFlagged = true;
	if (frame->interlaced_frame || IsInterlaced(fFieldOrder))
		fInterlacedSeen = true;
	Shape shape;
	shape.width = frame->width;
	shape.height = frame->height;
	shape.format = frame->format;
	shape.sampleAspect = frame->sample_aspect_ratio;
	shape.deinterlace = fDeinterlacing == kDeinterlaceOn
		|| (fDeinterlacing == kDeinterlaceAuto && fInterlacedSeen);
	shape.everyFrame = fDeinterlacing == kDeinterlaceOn;
	// The frame's own matrix goes before the stream's; side data too short for nine values is
	// passed over.
	const AVFrameSideData* matrix = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
	if (matrix != nullptr && matrix->size >= sizeof(fStreamMatrix))
		shape.orientation = OrientationFor(reinterpret_cast<const int32*>(matrix->data));
	else if (fHasStreamMatrix)
		shape.orientation = OrientationFor(fStreamMatrix);
	return shape;
}


bool
PictureFilter::Wants(const AVFrame* frame)
{
	if (frame == nullptr)
		return false;
	Shape shape = _ShapeFor(frame);
	bool wanted
		= (shape.deinterlace || !shape.orientation.empty()) && !(fHasRefused && shape == fRefused);
	// Flushing moves what the old graph held back into fPictures, ahead of the frame now asked
	// about.
	if (fGraph != nullptr && (!wanted || !(shape == fShape)))
		Flush();
	return wanted;
}


status_t
PictureFilter::Add(const AVFrame* frame, bigtime_t time)
{
	if (frame == nullptr)
		return B_BAD_VALUE;
	// A frame the caller does not own is copied: the filter may keep it.
	AVFrame* copy = av_frame_clone(frame);
	if (copy == nullptr)
		return B_NO_MEMORY;
	Shape shape = _ShapeFor(frame);
	// On failure the untouched frame is queued and the shape remembered, so Wants() turns away
	// later frames of that shape instead of trying again.
	if (fGraph == nullptr && _Build(shape) != B_OK) {
		// Shown as it is, rather than not at all.
		fRefused = shape;
		fHasRefused = true;
		_Hold(copy, time);
		return B_OK;
	}
	// A stream whose field order is all the source says of its fields.
	if (shape.deinterlace && !copy->interlaced_frame && IsInterlaced(fFieldOrder)
		&& (shape.everyFrame || !fFramesFlagged)) {
		// bwdif reads these two fields to pick frames and parity. In automatic mode a decoder that
		// has flagged frames is believed when it leaves one unflagged.
		copy->interlaced_frame = 1;
		copy->top_field_first = TopFieldFirst(fFieldOrder) ? 1 : 0;
	}
	copy->pts = time;
	// Without flags the graph takes over the data on success, leaving an empty frame to free; on
	// failure the free drops the data as well.
	int result = av_buffersrc_add_frame_flags(fSource, copy, 0);
	av_frame_free(&copy);
	if (result < 0) {
		_Close();
		return B_ERROR;
	}
	_Drain();
	return B_OK;
}


void
PictureFilter::Flush()
{
	if (fGraph == nullptr)
		return;
	// A null frame marks the end of input. The graph can take nothing after it, so it is closed
	// and the next Add() builds another.
	if (av_buffersrc_add_frame_flags(fSource, nullptr, 0) >= 0)
		_Drain();
	_Close();
}


// Keeps the mode, the stream's data and the refused shape.
void
PictureFilter::Reset()
{
	_Close();
	for (Picture& picture : fPictures)
		av_frame_free(&picture.frame);
	fPictures.clear();
}


AVFrame*
PictureFilter::Take(bigtime_t* outTime)
{
	if (fPictures.empty())
		return nullptr;
	Picture picture = fPictures.front();
	fPictures.pop_front();
	if (outTime != nullptr)
		*outTime = picture.time;
	return picture.frame;
}


status_t
PictureFilter::_Build(const Shape& shape)
{
	fGraph = avfilter_graph_alloc();
	if (fGraph == nullptr)
		return B_NO_MEMORY;
	// hardware_concurrency() may return 0, which becomes 1; 16 becomes 4.
	fGraph->nb_threads = static_cast<int>(
		std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, kFilterThreads));
	char arguments[160];
	snprintf(arguments, sizeof(arguments),
		"video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d", shape.width,
		shape.height, shape.format, std::max(shape.sampleAspect.num, 0),
		std::max(shape.sampleAspect.den, 1));
	std::string description;
	if (shape.deinterlace) {
		description = shape.everyFrame ? "bwdif=mode=send_field:parity=auto:deint=all"
									   : "bwdif=mode=send_field:parity=auto:deint=interlaced";
	}
	// Deinterlacing comes first, as fields are rows only until a transpose:
	// "bwdif=...,transpose=clock".
	if (!shape.orientation.empty())
		description += (description.empty() ? "" : ",") + shape.orientation;

	AVFilterInOut* sourceEnd = avfilter_inout_alloc();
	AVFilterInOut* sinkEnd = avfilter_inout_alloc();
	int result = sourceEnd != nullptr && sinkEnd != nullptr ? 0 : AVERROR(ENOMEM);
	if (result >= 0) {
		result = avfilter_graph_create_filter(
			&fSource, avfilter_get_by_name("buffer"), "in", arguments, nullptr, fGraph);
	}
	if (result >= 0) {
		result = avfilter_graph_create_filter(
			&fSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, fGraph);
	}
	if (result >= 0) {
		// The graph's open ends, named as the description sees them.
		sourceEnd->name = av_strdup("in");
		sourceEnd->filter_ctx = fSource;
		sinkEnd->name = av_strdup("out");
		sinkEnd->filter_ctx = fSink;
		// The ends look crossed because they are named from the description's side: its open input
		// is fed by the source, its open output feeds the sink.
		result
			= avfilter_graph_parse_ptr(fGraph, description.c_str(), &sinkEnd, &sourceEnd, nullptr);
	}
	avfilter_inout_free(&sourceEnd);
	avfilter_inout_free(&sinkEnd);
	if (result >= 0)
		result = avfilter_graph_config(fGraph, nullptr);
	if (result < 0) {
		_Close();
		return B_ERROR;
	}
	fShape = shape;
	return B_OK;
}


void
PictureFilter::_Drain()
{
	for (;;) {
		AVFrame* picture = av_frame_alloc();
		// A negative result means more input is needed or the end is reached; the unused frame is
		// freed either way.
		if (picture == nullptr || av_buffersink_get_frame(fSink, picture) < 0) {
			av_frame_free(&picture);
			return;
		}
		// bwdif halves the time base when it sends fields, so the sink's is asked for: 80000 at
		// 1/2000000 is 40000 microseconds.
		bigtime_t time
			= av_rescale_q(picture->pts, av_buffersink_get_time_base(fSink), kMicroseconds);
		_Hold(picture, time);
	}
}


void
PictureFilter::_Close()
{
	// This frees the filter contexts too, so both pointers must be cleared. Queued pictures are
	// not touched.
	avfilter_graph_free(&fGraph);
	fSource = nullptr;
	fSink = nullptr;
}


void
PictureFilter::_Hold(AVFrame* frame, bigtime_t time)
{
	fPictures.push_back({ frame, time });
}
