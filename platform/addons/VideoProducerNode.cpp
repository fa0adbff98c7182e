#include "VideoProducerNode.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "PixelFormat.h"

extern "C" {
#include <libavutil/frame.h>
}


namespace {

const int32 kOwnBufferCount = 3;
const float kFallbackRate = 25.0f;
// A repaint that finds the buffer still out looks again this much later.
const bigtime_t kRepaintRetry = 5000;

// The outputs: to the screen, the whole pictures, the stream as it came.
enum { kScreenOutput = 0, kPicturesOutput = 1, kStreamOutput = 2 };

} // namespace


VideoProducerNode::VideoProducerNode(const char* name, BMediaAddOn* addOn, int32 internalID,
	bigtime_t processingLatency, bigtime_t maximumProcessingLatency)
	: BMediaNode(name),
	  BBufferProducer(B_MEDIA_RAW_VIDEO),
	  BControllable(),
	  BMediaEventLooper(),
	  fAddOn(addOn),
	  fInternalID(internalID),
	  fConnected(false),
	  fFormatChangedBeforeConnect(false),
	  fEnabled(true),
	  fOwnGroup(nullptr),
	  fConsumerGroup(nullptr),
	  fClipped(false),
	  fDeinterlacing(PictureFilter::kDeinterlaceAuto),
	  fStreamSequence(0),
	  fProducing(false),
	  fConvertedFrame(0),
	  fLastSequence(0),
	  fLastFrame(av_frame_alloc()),
	  fHasLastFrame(false),
	  fShownAll(false),
	  fProcessingLatency(processingLatency),
	  fMaximumProcessingLatency(maximumProcessingLatency),
	  fDownstreamLatency(0)
{
	AddNodeKind(B_PHYSICAL_INPUT);
}


VideoProducerNode::~VideoProducerNode()
{
	Quit();
	delete fOwnGroup;
	av_frame_free(&fLastFrame);
}


BMediaAddOn*
VideoProducerNode::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = fInternalID;
	return fAddOn;
}


void
VideoProducerNode::OutputConnected()
{
}


void
VideoProducerNode::OutputDisconnecting()
{
}


void
VideoProducerNode::ProducingChanged(bool)
{
}


bool
VideoProducerNode::IsProducing() const
{
	return fConnected || fPictures.IsConnected() || fStream.IsConnected();
}


bool
VideoProducerNode::StreamFormat(media_format*) const
{
	return false;
}


void
VideoProducerNode::NodeRegistered()
{
	fOutput.node = Node();
	fOutput.source = media_source(ControlPort(), kScreenOutput);
	fOutput.destination = media_destination::null;
	fOutput.format = media_format();
	fOutput.format.type = B_MEDIA_RAW_VIDEO;
	fOutput.format.u.raw_video = media_raw_video_format::wildcard;
	snprintf(fOutput.name, sizeof(fOutput.name), "%s output", Name());
	_OfferKept();
	char name[B_MEDIA_NAME_LENGTH];
	snprintf(name, sizeof(name), "%s pictures", Name());
	fPictures.SetTo(Node(), kPicturesOutput, name);
	snprintf(name, sizeof(name), "%s stream", Name());
	fStream.SetTo(Node(), kStreamOutput, name);
	SetEventLatency(fProcessingLatency);
	SetBufferDuration(FramePeriod());
	BMediaEventLooper::NodeRegistered();
}


status_t
VideoProducerNode::HandleMessage(int32 message, const void* data, size_t size)
{
	// Whatever the producer base does not answer with B_OK goes on to the controls, whose status
	// is then the result.
	if (BBufferProducer::HandleMessage(message, data, size) == B_OK)
		return B_OK;
	return BControllable::HandleMessage(message, data, size);
}


void
VideoProducerNode::HandleEvent(const media_timed_event* event, bigtime_t, bool)
{
	if (event->type == kRepaintEvent)
		_Repaint();
	else if (event->type == kLastPictureEvent)
		_SendLastPicture();
}


// In microseconds, cut to a whole number: a rate of 25 gives 40000, a rate of 30 gives 33333.
bigtime_t
VideoProducerNode::FramePeriod() const
{
	float rate = NaturalRate();
	return static_cast<bigtime_t>(1000000.0 / (rate > 0 ? rate : kFallbackRate));
}


// The buffer duration is otherwise set only at registration, connection and format change, so a
// subclass has to call this when its rate changes in between.
void
VideoProducerNode::RateChanged()
{
	SetBufferDuration(FramePeriod());
}


void
VideoProducerNode::AddPictureControls(BParameterWeb* web, bool deinterlaces) const
{
	BParameterGroup* picture = web->MakeGroup("Picture");
	BDiscreteParameter* keepAspect = picture->MakeDiscreteParameter(
		kKeepAspectParameter, B_MEDIA_RAW_VIDEO, "Keep Aspect", B_ENABLE);
	keepAspect->AddItem(0, "Off");
	keepAspect->AddItem(1, "On");
	if (!deinterlaces)
		return;
	BDiscreteParameter* deinterlace = picture->MakeDiscreteParameter(
		kDeinterlaceParameter, B_MEDIA_RAW_VIDEO, "Deinterlace", B_GENERIC);
	deinterlace->AddItem(PictureFilter::kDeinterlaceAuto, "Auto");
	deinterlace->AddItem(PictureFilter::kDeinterlaceOn, "On");
	deinterlace->AddItem(PictureFilter::kDeinterlaceOff, "Off");
}


bool
VideoProducerNode::GetPictureControl(int32 id, void* value, size_t* ioSize) const
{
	if ((id != kKeepAspectParameter && id != kDeinterlaceParameter) || value == nullptr
		|| ioSize == nullptr || *ioSize < sizeof(int32)) {
		return false;
	}
	int32 result = id == kKeepAspectParameter ? (fConverter.KeepsAspect() ? 1 : 0)
											  : static_cast<int32>(fDeinterlacing);
	memcpy(value, &result, sizeof(result));
	*ioSize = sizeof(result);
	return true;
}


bool
VideoProducerNode::SetPictureControl(int32 id, bigtime_t when, const void* value, size_t size)
{
	if (id != kKeepAspectParameter && id != kDeinterlaceParameter)
		return false;
	if (value == nullptr || size < sizeof(int32))
		return true;
	int32 choice;
	memcpy(&choice, value, sizeof(choice));
	if (id == kKeepAspectParameter) {
		fConverter.SetKeepAspect(choice != 0);
		// A paused picture shows the change too.
		_Forget();
		_RepaintSoon();
	} else {
		if (choice < PictureFilter::kDeinterlaceAuto || choice > PictureFilter::kDeinterlaceOff)
			return true;
		fDeinterlacing = static_cast<PictureFilter::Deinterlacing>(choice);
		DeinterlacingChanged();
	}
	BroadcastNewParameterValue(when, id, &choice, sizeof(choice));
	return true;
}


void
VideoProducerNode::DeinterlacingChanged()
{
}


void
VideoProducerNode::SendFrame(const AVFrame* frame, bigtime_t startTime)
{
	_KeepFrame(frame);
	uint32 sequence = fConvertedFrame++;
	VideoFrameTarget target;
	BBuffer* buffer = NextBuffer(&target);
	if (buffer != nullptr && fConverter.Convert(frame, target) == B_OK)
		SendPainted(buffer, startTime, sequence);
	else {
		if (buffer != nullptr)
			buffer->Recycle();
		// The picture is this frame now, and nothing shows it yet. Where
		// frames follow, the next one shows instead; where none does (a seek
		// while paused), this one goes up a frame period later.
		_Forget();
		_RepaintAt(TimeSource()->Now() + FramePeriod());
	}
	// The screen's frame goes first: keeping costs it nothing.
	_SendPictureOf(frame, startTime, sequence);
}


BBuffer*
VideoProducerNode::NextPicture(VideoFrameTarget* target)
{
	if (!fPictures.IsWanted())
		return nullptr;
	const media_video_display_info& display = fPictures.Format().u.raw_video.display;
	size_t size = size_t(display.bytes_per_row) * display.line_count;
	BBuffer* buffer = fPictures.RequestBuffer(size);
	if (buffer == nullptr)
		return nullptr;
	_Describe(buffer, display, target);
	target->clip = nullptr;
	return buffer;
}


void
VideoProducerNode::SendPicture(BBuffer* buffer, bigtime_t startTime, uint32 sequence)
{
	const media_video_display_info& display = fPictures.Format().u.raw_video.display;
	_SendKept(fPictures, buffer, size_t(display.bytes_per_row) * display.line_count, startTime,
		sequence, true);
}


bool
VideoProducerNode::SendStreamChunk(
	const void* data, size_t size, bool keyFrame, bigtime_t startTime)
{
	if (!fStream.IsWanted() || data == nullptr || size == 0)
		return true;
	BBuffer* buffer = fStream.RequestBuffer(size);
	if (buffer == nullptr)
		return false;
	memcpy(buffer->Data(), data, size);
	_SendKept(fStream, buffer, size, startTime, fStreamSequence++, keyFrame);
	return true;
}


void
VideoProducerNode::KeptFormatsChanged()
{
	_OfferKept();
	const media_format& pictures = fPictures.Format();
	const media_format& offered = fPictures.Offered();
	if (fPictures.IsConnected()
		&& (pictures.Width() != offered.Width() || pictures.Height() != offered.Height())) {
		_EndKept(fPictures, B_DATA_NOT_AVAILABLE);
	}
	if (fStream.IsConnected() && fStream.Format() != fStream.Offered())
		_EndKept(fStream, B_DATA_NOT_AVAILABLE);
}


void
VideoProducerNode::EndKeeping()
{
	_EndKept(fPictures, B_PRODUCER_STOPPED);
	_EndKept(fStream, B_PRODUCER_STOPPED);
}


void
VideoProducerNode::EndKeptStream()
{
	_EndKept(fStream, B_DATA_NOT_AVAILABLE);
}


void
VideoProducerNode::_Describe(
	BBuffer* buffer, const media_video_display_info& display, VideoFrameTarget* target)
{
	target->base = buffer->Data();
	target->sizeAvailable = buffer->SizeAvailable();
	target->lineWidth = display.line_width;
	target->lineCount = display.line_count;
	target->bytesPerRow = display.bytes_per_row;
	target->space = display.format;
}


void
VideoProducerNode::_OfferKept()
{
	media_format pictures;
	pictures.type = B_MEDIA_RAW_VIDEO;
	pictures.u.raw_video = media_raw_video_format::wildcard;
	pictures.u.raw_video.display.format = B_RGB32;
	if (!_Complete(&pictures))
		pictures = media_format();
	fPictures.SetOffered(pictures);

	media_format stream;
	if (!StreamFormat(&stream))
		stream = media_format();
	fStream.SetOffered(stream);
}


KeepingOutput*
VideoProducerNode::_KeepingFor(const media_source& source)
{
	if (fPictures.Owns(source))
		return &fPictures;
	if (fStream.Owns(source))
		return &fStream;
	return nullptr;
}


void
VideoProducerNode::_SendKept(KeepingOutput& output, BBuffer* buffer, size_t used,
	bigtime_t startTime, uint32 sequence, bool keyFrame)
{
	output.Stamp(buffer, used, startTime, sequence, keyFrame);
	if (SendBuffer(buffer, output.Output().source, output.Output().destination) != B_OK)
		buffer->Recycle();
}


void
VideoProducerNode::_EndKept(KeepingOutput& output, int32 status)
{
	if (output.MarkEnded())
		SendDataStatus(status, output.Output().destination, TimeSource()->Now());
}


void
VideoProducerNode::_ProducingMayHaveChanged()
{
	bool producing = IsProducing();
	if (producing == fProducing)
		return;
	fProducing = producing;
	ProducingChanged(producing);
}


BBuffer*
VideoProducerNode::NextBuffer(VideoFrameTarget* target)
{
	// A buffer the consumer has not given back yet costs this frame, never
	// the node's answers.
	return _NextBuffer(target, std::min<bigtime_t>(FramePeriod() / 2, 20000));
}


BBuffer*
VideoProducerNode::_NextBuffer(VideoFrameTarget* target, bigtime_t wait)
{
	BBufferGroup* group = fConsumerGroup != nullptr ? fConsumerGroup : fOwnGroup;
	if (!fConnected || !fEnabled || group == nullptr)
		return nullptr;
	BBuffer* buffer = group->RequestBuffer(static_cast<size_t>(0), wait);
	if (buffer == nullptr)
		return nullptr;

	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	if (display.pixel_offset >= display.line_width || display.line_offset >= display.line_count) {
		// The buffer begins past the picture's last pixel: nothing of it
		// can be painted.
		buffer->Recycle();
		return nullptr;
	}
	_Describe(buffer, display, target);
	// The buffer's first byte holds the picture's pixel (pixel_offset,
	// line_offset): the lines above it and the pixels left of it lie off
	// the screen, outside the buffer or on the rows of others, and the
	// runs never name them.
	size_t lead = size_t(display.line_offset) * display.bytes_per_row
		+ size_t(display.pixel_offset) * PixelFormat::BytesPerPixel(display.format);
	target->base = static_cast<uint8*>(target->base) - lead;
	target->sizeAvailable += lead;
	target->clip = _Runs();
	return buffer;
}


const BPrivate::ClipRuns*
VideoProducerNode::_Runs()
{
	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	const BPrivate::ClipRuns* runs
		= BPrivate::RunsToPaint(fClipped ? &fClip : nullptr, display.line_width, display.line_count,
			display.bytes_per_row, PixelFormat::BytesPerPixel(display.format), &fCrop);
	if (display.pixel_offset == 0 && display.line_offset == 0)
		return runs;
	clipping_rect inside = { static_cast<int32>(display.pixel_offset),
		static_cast<int32>(display.line_offset), static_cast<int32>(display.line_width) - 1,
		static_cast<int32>(display.line_count) - 1 };
	BRegion region(inside);
	if (runs != nullptr)
		region.IntersectWith(runs->Region());
	fInsideRuns.SetTo(region);
	return &fInsideRuns;
}


void
VideoProducerNode::SendPainted(BBuffer* buffer, bigtime_t startTime, uint32 sequence)
{
	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	media_header* header = buffer->Header();
	header->type = B_MEDIA_RAW_VIDEO;
	header->start_time = startTime;
	header->size_used = static_cast<uint32>(std::min<uint64>(
		uint64(display.bytes_per_row) * display.line_count, buffer->SizeAvailable()));
	header->u.raw_video.field_sequence = sequence;
	header->u.raw_video.field_number = 0;
	header->u.raw_video.line_count = static_cast<uint16>(display.line_count);
	fLastSequence = sequence;
	fShownAll = true;
	fShown.MakeEmpty();
	if (SendBuffer(buffer, fOutput.source, fOutput.destination) != B_OK)
		buffer->Recycle();
}


status_t
VideoProducerNode::PaintPicture(const VideoFrameTarget& target)
{
	if (!fHasLastFrame)
		return VideoFrameConverter::PaintBlack(target);
	return fConverter.Convert(fLastFrame, target);
}


void
VideoProducerNode::_SendLastPicture()
{
	if (fHasLastFrame)
		_SendPictureOf(fLastFrame, TimeSource()->Now(), fConvertedFrame - 1);
}


void
VideoProducerNode::_SendPictureOf(const AVFrame* frame, bigtime_t startTime, uint32 sequence)
{
	VideoFrameTarget target;
	BBuffer* picture = NextPicture(&target);
	if (picture == nullptr)
		return;
	if (fPictureConverter.Convert(frame, target) == B_OK)
		SendPicture(picture, startTime, sequence);
	else
		picture->Recycle();
}


void
VideoProducerNode::_KeepFrame(const AVFrame* frame)
{
	if (fLastFrame == nullptr || frame == nullptr)
		return;
	if (frame->buf[0] != nullptr) {
		av_frame_unref(fLastFrame);
		fHasLastFrame = av_frame_ref(fLastFrame, frame) >= 0;
		return;
	}
	// Memory the frame only points into (a capture device's buffer, which
	// goes back to the device) is copied, into the copy before when it fits.
	bool fits = fHasLastFrame && av_frame_is_writable(fLastFrame)
		&& fLastFrame->format == frame->format && fLastFrame->width == frame->width
		&& fLastFrame->height == frame->height;
	if (!fits) {
		av_frame_unref(fLastFrame);
		fLastFrame->format = frame->format;
		fLastFrame->width = frame->width;
		fLastFrame->height = frame->height;
		if (av_frame_get_buffer(fLastFrame, 0) < 0) {
			av_frame_unref(fLastFrame);
			fHasLastFrame = false;
			return;
		}
	}
	fHasLastFrame
		= av_frame_copy(fLastFrame, frame) >= 0 && av_frame_copy_props(fLastFrame, frame) >= 0;
}


BRegion
VideoProducerNode::_Visible()
{
	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	clipping_rect bounds = { 0, 0, static_cast<int32>(display.line_width) - 1,
		static_cast<int32>(display.line_count) - 1 };
	BRegion visible(bounds);
	const BPrivate::ClipRuns* runs = _Runs();
	if (runs != nullptr)
		visible.IntersectWith(runs->Region());
	return visible;
}


void
VideoProducerNode::_Forget()
{
	fShownAll = false;
	fShown.MakeEmpty();
}


void
VideoProducerNode::_RepaintSoon()
{
	// Handled once the messages waiting now are, so that the rest of a
	// notice's requests (buffers, clipping, output on) make one repaint.
	_RepaintAt(TimeSource()->Now());
}


void
VideoProducerNode::_RepaintAt(bigtime_t performanceTime)
{
	// Only where there is somewhere to paint: connecting and switching the
	// output on ask again.
	if (!fConnected || !fEnabled)
		return;
	BTimedEventQueue* queue = EventQueue();
	const media_timed_event* queued
		= queue->FindFirstMatch(0, BTimedEventQueue::B_ALWAYS, true, kRepaintEvent);
	if (queued != nullptr) {
		if (queued->event_time <= performanceTime)
			return;
		queue->RemoveEvent(queued);
	}
	queue->AddEvent(media_timed_event(performanceTime, kRepaintEvent));
}


void
VideoProducerNode::_Repaint()
{
	if (fShownAll || !fConnected || !fEnabled)
		return;
	BRegion unshown = _Visible();
	unshown.Exclude(&fShown);
	if (unshown.CountRects() == 0) {
		fShownAll = true;
		return;
	}
	VideoFrameTarget target;
	BBuffer* buffer = _NextBuffer(&target, 0);
	if (buffer == nullptr) {
		// The buffer comes back when the frame sent last is due.
		_RepaintAt(TimeSource()->Now() + kRepaintRetry);
		return;
	}
	fRepaintRuns.SetTo(unshown);
	target.clip = &fRepaintRuns;
	// Something must show there, if not the picture then black.
	if (PaintPicture(target) != B_OK && VideoFrameConverter::PaintBlack(target) != B_OK) {
		buffer->Recycle();
		fShownAll = true;
		return;
	}
	SendPainted(buffer, TimeSource()->Now(), fLastSequence);
}


// Fills in the fields that are still open and keeps those already set. It returns false for
// another media type, a colour space without a pixel size, or a picture without a size. Fields
// filled in before such a failure stay changed in the caller's format.
bool
VideoProducerNode::_Complete(media_format* format) const
{
	if (format->type == B_MEDIA_UNKNOWN_TYPE)
		format->type = B_MEDIA_RAW_VIDEO;
	if (format->type != B_MEDIA_RAW_VIDEO)
		return false;
	media_raw_video_format& video = format->u.raw_video;
	media_video_display_info& display = video.display;
	if (display.format == B_NO_COLOR_SPACE)
		display.format = B_RGB32;
	int32 pixelSize = PixelFormat::BytesPerPixel(display.format);
	if (pixelSize == 0)
		return false;
	uint32 width;
	uint32 height;
	NaturalSize(&width, &height);
	if (display.line_width == 0)
		display.line_width = width;
	if (display.line_count == 0)
		display.line_count = height;
	// The source may answer zero for its size, and then a consumer that left the size open cannot
	// be served.
	if (display.line_width == 0 || display.line_count == 0)
		return false;
	if (video.field_rate <= 0)
		video.field_rate = NaturalRate() > 0 ? NaturalRate() : kFallbackRate;
	if (video.interlace == 0)
		video.interlace = 1;
	if (video.orientation == 0)
		video.orientation = B_VIDEO_TOP_LEFT_RIGHT;
	if (video.pixel_width_aspect == 0)
		video.pixel_width_aspect = 1;
	if (video.pixel_height_aspect == 0)
		video.pixel_height_aspect = 1;
	if (video.last_active == 0)
		video.last_active = video.first_active + display.line_count - 1;
	// Made in 64 bits so that a large width cannot wrap: 1920 pixels of 4 bytes give 7680, while
	// 600000000 pixels give 2400000000, which is over 2147483647 and refused.
	uint64 rowBytes = uint64(display.line_width) * pixelSize;
	if (rowBytes > UINT32_MAX / 2)
		return false;
	if (display.bytes_per_row == 0)
		display.bytes_per_row = static_cast<uint32>(rowBytes);
	// Rows narrower than the picture are a screen's, under a window wider
	// than the screen: what does not fit is never painted.
	return display.bytes_per_row >= static_cast<uint32>(pixelSize);
}


status_t
VideoProducerNode::FormatSuggestionRequested(media_type type, int32, media_format* format)
{
	if (format == nullptr)
		return B_BAD_VALUE;
	if (type == B_MEDIA_ENCODED_VIDEO) {
		if (!StreamFormat(format))
			return B_MEDIA_BAD_FORMAT;
		return B_OK;
	}
	if (type != B_MEDIA_UNKNOWN_TYPE && type != B_MEDIA_RAW_VIDEO)
		return B_MEDIA_BAD_FORMAT;
	*format = media_format();
	format->type = B_MEDIA_RAW_VIDEO;
	format->u.raw_video = media_raw_video_format::wildcard;
	_Complete(format);
	return B_OK;
}


status_t
VideoProducerNode::FormatProposal(const media_source& output, media_format* format)
{
	if (KeepingOutput* kept = _KeepingFor(output)) {
		_OfferKept();
		return kept->FormatProposal(format);
	}
	if (output != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (!_Complete(format))
		return B_MEDIA_BAD_FORMAT;
	return B_OK;
}


status_t
VideoProducerNode::FormatChangeRequested(const media_source& source,
	const media_destination& destination, media_format* ioFormat, int32*)
{
	// What is kept stays as the source makes it.
	if (KeepingOutput* kept = _KeepingFor(source)) {
		if (*ioFormat != kept->Format())
			return B_MEDIA_BAD_FORMAT;
		return B_OK;
	}
	if (source != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	// Between PrepareToConnect() and Connect() the consumer may already
	// have handed over its buffers and asked for their format: the request
	// holds for the connection being made.
	if (destination == media_destination::null || destination != fOutput.destination)
		return B_MEDIA_BAD_DESTINATION;
	// The same format again only asks to take up the buffers just handed
	// over, which SetBufferGroup() has done.
	if (*ioFormat == fOutput.format)
		return B_OK;
	media_format format = *ioFormat;
	if (!_Complete(&format))
		return B_MEDIA_BAD_FORMAT;
	fOutput.format = format;
	fFormatChangedBeforeConnect = !fConnected;
	*ioFormat = format;
	SetBufferDuration(FramePeriod());
	_Forget();
	_RepaintSoon();
	if (fConnected && fConsumerGroup == nullptr) {
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return _MakeOwnGroup();
	}
	return B_OK;
}


status_t
VideoProducerNode::GetNextOutput(int32* cookie, media_output* outOutput)
{
	if (cookie == nullptr || outOutput == nullptr)
		return B_BAD_INDEX;
	_OfferKept();
	// The stream is there only while the source is compressed, or kept.
	if (*cookie == kStreamOutput && !fStream.IsConnected()
		&& fStream.Offered().type == B_MEDIA_UNKNOWN_TYPE) {
		return B_BAD_INDEX;
	}
	switch (*cookie) {
		case kScreenOutput:
			*outOutput = fOutput;
			break;
		case kPicturesOutput:
			*outOutput = fPictures.Output();
			break;
		case kStreamOutput:
			*outOutput = fStream.Output();
			break;
		default:
			return B_BAD_INDEX;
	}
	(*cookie)++;
	return B_OK;
}


status_t
VideoProducerNode::DisposeOutputCookie(int32)
{
	return B_OK;
}


status_t
VideoProducerNode::SetBufferGroup(const media_source& forSource, BBufferGroup* group)
{
	// Kept pictures are never painted into a consumer's buffers, which may
	// lie in the frame buffer.
	if (_KeepingFor(forSource) != nullptr)
		return group == nullptr ? B_OK : B_NOT_ALLOWED;
	if (forSource != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	fConsumerGroup = group;
	// Other memory: nothing of it shows the picture yet.
	_Forget();
	_RepaintSoon();
	if (group != nullptr) {
		// Buffers of it still out come back to it and go then.
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return B_OK;
	}
	return fConnected ? _MakeOwnGroup() : B_OK;
}


status_t
VideoProducerNode::VideoClippingChanged(const media_source& forSource, int16 numShorts,
	int16* clipData, const media_video_display_info&, int32*)
{
	// Whole pictures know no clipping.
	if (_KeepingFor(forSource) != nullptr)
		return B_OK;
	if (forSource != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	// What stays visible keeps its pixels; what the clipping newly gives
	// shows whatever lay there before, until it is painted again.
	if (fShownAll)
		fShown = _Visible();
	fShownAll = false;
	status_t status = fClip.SetTo(clipData, numShorts * static_cast<int32>(sizeof(int16)));
	if (status != B_OK) {
		// Nothing is painted rather than something in the wrong place.
		fClip.MakeEmpty();
	}
	fClipped = true;
	fShown.IntersectWith(_Visible());
	_RepaintSoon();
	return status;
}


// EventLatency() already holds the processing and downstream shares, so only the scheduling share
// is added.
status_t
VideoProducerNode::GetLatency(bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	*outLatency = EventLatency() + SchedulingLatency();
	return B_OK;
}


status_t
VideoProducerNode::PrepareToConnect(const media_source& what, const media_destination& where,
	media_format* format, media_source* outSource, char* outName)
{
	if (KeepingOutput* kept = _KeepingFor(what)) {
		_OfferKept();
		return kept->PrepareToConnect(where, format, outSource, outName);
	}
	if (what != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (fOutput.destination != media_destination::null)
		return B_MEDIA_ALREADY_CONNECTED;
	if (!_Complete(format))
		return B_MEDIA_BAD_FORMAT;
	fOutput.destination = where;
	fOutput.format = *format;
	fFormatChangedBeforeConnect = false;
	// A new connection starts unclipped; clipping the consumer sends while
	// it is told of the connection (before Connect()) belongs to it.
	fClipped = false;
	fClip.MakeEmpty();
	*outSource = fOutput.source;
	snprintf(outName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
	return B_OK;
}


void
VideoProducerNode::Connect(status_t error, const media_source& source,
	const media_destination& destination, const media_format& format, char* ioName)
{
	if (KeepingOutput* kept = _KeepingFor(source)) {
		kept->Connect(error, destination, format, ioName);
		if (kept == &fPictures && kept->IsConnected())
			EventQueue()->AddEvent(media_timed_event(TimeSource()->Now(), kLastPictureEvent));
		_ProducingMayHaveChanged();
		return;
	}
	if (source != fOutput.source)
		return;
	if (error != B_OK) {
		fOutput.destination = media_destination::null;
		fConsumerGroup = nullptr;
		fEnabled = true;
		return;
	}
	// Enabled unless the consumer has switched the output off since it
	// accepted the connection: its requests can come before this call.
	fOutput.destination = destination;
	// A format the consumer asked for since the connection was prepared is
	// newer than the one the connection was agreed in.
	if (!fFormatChangedBeforeConnect)
		fOutput.format = format;
	fFormatChangedBeforeConnect = false;
	fConnected = true;
	snprintf(ioName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
	// A new connection's picture: the last frame at its size, black before
	// the first.
	_Forget();
	_RepaintSoon();

	bigtime_t latency = 0;
	media_node_id timeSource = -1;
	if (FindLatencyFor(destination, &latency, &timeSource) == B_OK)
		fDownstreamLatency = latency;
	SetEventLatency(fProcessingLatency + fDownstreamLatency);
	SetBufferDuration(FramePeriod());
	if (fConsumerGroup == nullptr)
		_MakeOwnGroup();
	OutputConnected();
	_ProducingMayHaveChanged();
}


void
VideoProducerNode::Disconnect(const media_source& what, const media_destination& where)
{
	if (KeepingOutput* kept = _KeepingFor(what)) {
		if (kept->Disconnect(where))
			_ProducingMayHaveChanged();
		return;
	}
	if (what != fOutput.source || where != fOutput.destination)
		return;
	OutputDisconnecting();
	fOutput.destination = media_destination::null;
	fConnected = false;
	fEnabled = true;
	fConsumerGroup = nullptr;
	delete fOwnGroup;
	fOwnGroup = nullptr;
	fClipped = false;
	fClip.MakeEmpty();
	_Forget();
	_ProducingMayHaveChanged();
}


void
VideoProducerNode::LateNoticeReceived(const media_source& what, bigtime_t howMuch, bigtime_t)
{
	if (what != fOutput.source || RunMode() != B_INCREASE_LATENCY || howMuch <= 0)
		return;
	// Grows by the reported lateness up to the maximum: 15000 and a notice of 30000 give 45000,
	// and another 80000 stops at 100000 with the default limits. A new connection keeps the raised
	// value.
	fProcessingLatency = std::min(fProcessingLatency + howMuch, fMaximumProcessingLatency);
	SetEventLatency(fProcessingLatency + fDownstreamLatency);
}


void
VideoProducerNode::EnableOutput(const media_source& what, bool enabled, int32*)
{
	if (KeepingOutput* kept = _KeepingFor(what)) {
		kept->EnableOutput(enabled);
		return;
	}
	if (what != fOutput.source)
		return;
	fEnabled = enabled;
	if (enabled)
		_RepaintSoon();
}


status_t
VideoProducerNode::_MakeOwnGroup()
{
	// An existing group is kept whatever its buffer size, so a caller that needs another size
	// deletes it first, as FormatChangeRequested() does.
	if (fOwnGroup != nullptr)
		return B_OK;
	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	size_t size = size_t(display.bytes_per_row) * display.line_count;
	if (size == 0)
		return B_MEDIA_BAD_FORMAT;
	BBufferGroup* group = new BBufferGroup(size, kOwnBufferCount);
	status_t status = group->InitCheck();
	if (status != B_OK) {
		delete group;
		return status;
	}
	// Stored only once it has passed InitCheck(), so NextBuffer() needs no check beyond null.
	fOwnGroup = group;
	return B_OK;
}
