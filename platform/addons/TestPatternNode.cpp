#include "TestPatternNode.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <MediaAddOn.h>
#include <ParameterWeb.h>
#include <TimeSource.h>


namespace {

// Painting a frame takes well under this; the frame is started this early.
const bigtime_t kProcessingLatency = 5000;
const bigtime_t kMaximumProcessingLatency = 50000;
const int32 kOwnBufferCount = 3;

} // namespace


TestPatternNode::TestPatternNode(BMediaAddOn* addOn, const flavor_info* flavor, int32 pattern)
	: BMediaNode(flavor != nullptr && flavor->name != nullptr ? flavor->name : "Test Pattern"),
	  BBufferProducer(B_MEDIA_RAW_VIDEO),
	  BControllable(),
	  BMediaEventLooper(),
	  fAddOn(addOn),
	  fInternalID(flavor != nullptr ? flavor->internal_id : 0),
	  fConnected(false),
	  fFormatChangedBeforeConnect(false),
	  fEnabled(true),
	  fOwnGroup(nullptr),
	  fConsumerGroup(nullptr),
	  fClipped(false),
	  fStartTime(0),
	  fFrame(0),
	  fProcessingLatency(kProcessingLatency),
	  fDownstreamLatency(0),
	  fLastChange(0)
{
	AddNodeKind(B_PHYSICAL_INPUT);
	fPainter.SetPattern(pattern);
	fPainter.SetShowsCounter(true);
}


TestPatternNode::~TestPatternNode()
{
	// The control thread uses everything below; it ends first.
	Quit();
	delete fOwnGroup;
}


BMediaAddOn*
TestPatternNode::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = fInternalID;
	return fAddOn;
}


void
TestPatternNode::NodeRegistered()
{
	fOutput.node = Node();
	fOutput.source = media_source(ControlPort(), 0);
	fOutput.destination = media_destination::null;
	fOutput.format = media_format();
	fOutput.format.type = B_MEDIA_RAW_VIDEO;
	fOutput.format.u.raw_video = media_raw_video_format::wildcard;
	snprintf(fOutput.name, sizeof(fOutput.name), "%s output", Name());

	SetEventLatency(fProcessingLatency);
	SetBufferDuration(_FramePeriod());
	SetParameterWeb(_MakeWeb());
	BMediaEventLooper::NodeRegistered();
}


status_t
TestPatternNode::HandleMessage(int32 message, const void* data, size_t size)
{
	if (BBufferProducer::HandleMessage(message, data, size) == B_OK)
		return B_OK;
	return BControllable::HandleMessage(message, data, size);
}


void
TestPatternNode::SetRunMode(run_mode mode)
{
	BMediaEventLooper::SetRunMode(mode);
}


status_t
TestPatternNode::DeleteHook(BMediaNode* node)
{
	return BMediaEventLooper::DeleteHook(node);
}


bool
TestPatternNode::_Complete(media_format* format) const
{
	if (format->type == B_MEDIA_UNKNOWN_TYPE)
		format->type = B_MEDIA_RAW_VIDEO;
	if (format->type != B_MEDIA_RAW_VIDEO)
		return false;
	media_raw_video_format& video = format->u.raw_video;
	media_video_display_info& display = video.display;
	if (display.format == B_NO_COLOR_SPACE)
		display.format = B_RGB32;
	int32 pixelSize = TestPatternPainter::PixelSize(display.format);
	if (pixelSize == 0)
		return false;
	if (display.line_width == 0)
		display.line_width = kDefaultWidth;
	if (display.line_count == 0)
		display.line_count = kDefaultHeight;
	if (video.field_rate <= 0)
		video.field_rate = kDefaultFieldRate;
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
TestPatternNode::FormatSuggestionRequested(media_type type, int32, media_format* format)
{
	if (format == nullptr)
		return B_BAD_VALUE;
	if (type != B_MEDIA_UNKNOWN_TYPE && type != B_MEDIA_RAW_VIDEO)
		return B_MEDIA_BAD_FORMAT;
	*format = media_format();
	format->type = B_MEDIA_RAW_VIDEO;
	format->u.raw_video = media_raw_video_format::wildcard;
	_Complete(format);
	return B_OK;
}


status_t
TestPatternNode::FormatProposal(const media_source& output, media_format* format)
{
	if (output != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (!_Complete(format))
		return B_MEDIA_BAD_FORMAT;
	return B_OK;
}


status_t
TestPatternNode::FormatChangeRequested(const media_source& source,
	const media_destination& destination, media_format* ioFormat, int32*)
{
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
	SetBufferDuration(_FramePeriod());
	if (fConnected && fConsumerGroup == nullptr) {
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return _MakeOwnGroup();
	}
	return B_OK;
}


status_t
TestPatternNode::GetNextOutput(int32* cookie, media_output* outOutput)
{
	if (cookie == nullptr || outOutput == nullptr || *cookie != 0)
		return B_BAD_INDEX;
	*outOutput = fOutput;
	(*cookie)++;
	return B_OK;
}


status_t
TestPatternNode::DisposeOutputCookie(int32)
{
	return B_OK;
}


status_t
TestPatternNode::SetBufferGroup(const media_source& forSource, BBufferGroup* group)
{
	if (forSource != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	fConsumerGroup = group;
	if (group != nullptr) {
		// Buffers of it still out come back to it and go then.
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return B_OK;
	}
	return fConnected ? _MakeOwnGroup() : B_OK;
}


status_t
TestPatternNode::VideoClippingChanged(const media_source& forSource, int16 numShorts,
	int16* clipData, const media_video_display_info&, int32*)
{
	if (forSource != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	status_t status = fClip.SetTo(clipData, numShorts * static_cast<int32>(sizeof(int16)));
	if (status != B_OK) {
		// Nothing is painted rather than something in the wrong place.
		fClip.MakeEmpty();
	}
	fClipped = true;
	return status;
}


status_t
TestPatternNode::GetLatency(bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	*outLatency = EventLatency() + SchedulingLatency();
	return B_OK;
}


status_t
TestPatternNode::PrepareToConnect(const media_source& what, const media_destination& where,
	media_format* format, media_source* outSource, char* outName)
{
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
TestPatternNode::Connect(status_t error, const media_source& source,
	const media_destination& destination, const media_format& format, char* ioName)
{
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

	bigtime_t latency = 0;
	media_node_id timeSource = -1;
	if (FindLatencyFor(destination, &latency, &timeSource) == B_OK)
		fDownstreamLatency = latency;
	SetEventLatency(fProcessingLatency + fDownstreamLatency);
	SetBufferDuration(_FramePeriod());
	if (fConsumerGroup == nullptr)
		_MakeOwnGroup();
}


void
TestPatternNode::Disconnect(const media_source& what, const media_destination& where)
{
	if (what != fOutput.source || where != fOutput.destination)
		return;
	fOutput.destination = media_destination::null;
	fConnected = false;
	fEnabled = true;
	fConsumerGroup = nullptr;
	delete fOwnGroup;
	fOwnGroup = nullptr;
	fClipped = false;
	fClip.MakeEmpty();
}


void
TestPatternNode::LateNoticeReceived(const media_source& what, bigtime_t howMuch, bigtime_t)
{
	if (what != fOutput.source || RunMode() != B_INCREASE_LATENCY || howMuch <= 0)
		return;
	fProcessingLatency = std::min(fProcessingLatency + howMuch, kMaximumProcessingLatency);
	SetEventLatency(fProcessingLatency + fDownstreamLatency);
}


void
TestPatternNode::EnableOutput(const media_source& what, bool enabled, int32*)
{
	if (what == fOutput.source)
		fEnabled = enabled;
}


status_t
TestPatternNode::GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
{
	if (value == nullptr || ioSize == nullptr)
		return B_BAD_VALUE;
	if (lastChange != nullptr)
		*lastChange = fLastChange;
	switch (id) {
		case kBrightnessParameter:
		case kContrastParameter:
		case kSaturationParameter: {
			if (*ioSize < sizeof(float))
				return B_NO_MEMORY;
			float result = id == kBrightnessParameter ? fPainter.Brightness()
				: id == kContrastParameter            ? fPainter.Contrast()
													  : fPainter.Saturation();
			memcpy(value, &result, sizeof(result));
			*ioSize = sizeof(result);
			return B_OK;
		}
		case kPatternParameter:
		case kCounterParameter: {
			if (*ioSize < sizeof(int32))
				return B_NO_MEMORY;
			int32 result = id == kPatternParameter ? fPainter.CurrentPattern()
												   : (fPainter.ShowsCounter() ? 1 : 0);
			memcpy(value, &result, sizeof(result));
			*ioSize = sizeof(result);
			return B_OK;
		}
	}
	return B_BAD_VALUE;
}


void
TestPatternNode::SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size)
{
	if (value == nullptr)
		return;
	switch (id) {
		case kBrightnessParameter:
		case kContrastParameter:
		case kSaturationParameter: {
			if (size < sizeof(float))
				return;
			float newValue;
			memcpy(&newValue, value, sizeof(newValue));
			if (id == kBrightnessParameter)
				fPainter.SetBrightness(newValue);
			else if (id == kContrastParameter)
				fPainter.SetContrast(newValue);
			else
				fPainter.SetSaturation(newValue);
			break;
		}
		case kPatternParameter: {
			if (size < sizeof(int32))
				return;
			int32 pattern;
			memcpy(&pattern, value, sizeof(pattern));
			int32 previous = fPainter.CurrentPattern();
			if (fPainter.SetPattern(pattern) != B_OK)
				return;
			// The ramps have a control of their own: the web changes.
			bool rampsBefore = previous == TestPatternPainter::kRamps;
			bool rampsNow = pattern == TestPatternPainter::kRamps;
			if (rampsBefore != rampsNow)
				SetParameterWeb(_MakeWeb());
			break;
		}
		case kCounterParameter: {
			if (size < sizeof(int32))
				return;
			int32 shows;
			memcpy(&shows, value, sizeof(shows));
			fPainter.SetShowsCounter(shows != 0);
			break;
		}
		default:
			return;
	}
	fLastChange = when;
	BroadcastNewParameterValue(when, id, const_cast<void*>(value), size);
}


BParameterWeb*
TestPatternNode::_MakeWeb() const
{
	BParameterWeb* web = new BParameterWeb;
	BParameterGroup* picture = web->MakeGroup("Picture");
	picture->MakeContinuousParameter(
		kBrightnessParameter, B_MEDIA_RAW_VIDEO, "Brightness", B_BRIGHTNESS, "%", -100, 100, 1);
	picture->MakeContinuousParameter(
		kContrastParameter, B_MEDIA_RAW_VIDEO, "Contrast", B_CONTRAST, "%", 0, 200, 1);
	picture->MakeContinuousParameter(
		kSaturationParameter, B_MEDIA_RAW_VIDEO, "Saturation", B_SATURATION, "%", 0, 200, 1);

	BParameterGroup* pattern = web->MakeGroup("Pattern");
	BDiscreteParameter* choice = pattern->MakeDiscreteParameter(
		kPatternParameter, B_MEDIA_RAW_VIDEO, "Pattern", B_GENERIC);
	choice->AddItem(TestPatternPainter::kColorBars, "Colour bars");
	choice->AddItem(TestPatternPainter::kGrid, "Grid");
	choice->AddItem(TestPatternPainter::kRamps, "Ramps");
	BDiscreteParameter* counter = pattern->MakeDiscreteParameter(
		kCounterParameter, B_MEDIA_RAW_VIDEO, "Frame counter", B_ENABLE);
	counter->AddItem(0, "Off");
	counter->AddItem(1, "On");
	if (fPainter.CurrentPattern() == TestPatternPainter::kRamps) {
		pattern->MakeNullParameter(kRampsNoteParameter, B_MEDIA_RAW_VIDEO,
			"Ramps: red, green, blue and grey, dark to light", B_GENERIC);
	}
	return web;
}


void
TestPatternNode::HandleEvent(const media_timed_event* event, bigtime_t lateness, bool)
{
	switch (event->type) {
		case BTimedEventQueue::B_START:
			EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFrameEvent);
			fStartTime = event->event_time;
			fFrame = 0;
			EventQueue()->AddEvent(media_timed_event(fStartTime, kFrameEvent));
			break;
		case BTimedEventQueue::B_STOP:
			EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFrameEvent);
			break;
		case kFrameEvent:
			if (RunState() != B_STARTED)
				break;
			_ProduceFrame(event);
			_ScheduleFrame(lateness);
			break;
		default:
			break;
	}
}


void
TestPatternNode::_ProduceFrame(const media_timed_event* event)
{
	BBufferGroup* group = fConsumerGroup != nullptr ? fConsumerGroup : fOwnGroup;
	if (!fConnected || !fEnabled || group == nullptr)
		return;
	// A buffer the consumer has not given back yet costs this frame, never
	// the node's answers.
	bigtime_t wait = std::min<bigtime_t>(_FramePeriod() / 2, 20000);
	BBuffer* buffer = group->RequestBuffer(static_cast<size_t>(0), wait);
	if (buffer == nullptr)
		return;

	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	const BPrivate::ClipRuns* runs
		= BPrivate::RunsToPaint(fClipped ? &fClip : nullptr, display.line_width, display.line_count,
			display.bytes_per_row, TestPatternPainter::PixelSize(display.format), &fCrop);
	fPainter.Paint(buffer->Data(), buffer->SizeAvailable(), display.line_width, display.line_count,
		display.bytes_per_row, display.format, runs, fFrame);

	media_header* header = buffer->Header();
	header->type = B_MEDIA_RAW_VIDEO;
	header->start_time = event->event_time;
	header->size_used = static_cast<uint32>(std::min<uint64>(
		uint64(display.bytes_per_row) * display.line_count, buffer->SizeAvailable()));
	header->u.raw_video.field_sequence = fFrame;
	header->u.raw_video.field_number = 0;
	header->u.raw_video.line_count = static_cast<uint16>(display.line_count);
	if (SendBuffer(buffer, fOutput.source, fOutput.destination) != B_OK)
		buffer->Recycle();
}


void
TestPatternNode::_ScheduleFrame(bigtime_t lateness)
{
	bigtime_t period = _FramePeriod();
	fFrame++;
	// Frames that could only come too late are skipped.
	if (lateness > period)
		fFrame += static_cast<uint32>(lateness / period);
	bigtime_t next = fStartTime + static_cast<bigtime_t>(fFrame) * period;
	EventQueue()->AddEvent(media_timed_event(next, kFrameEvent));
}


status_t
TestPatternNode::_MakeOwnGroup()
{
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
	fOwnGroup = group;
	return B_OK;
}


bigtime_t
TestPatternNode::_FramePeriod() const
{
	float rate = fOutput.format.u.raw_video.field_rate;
	if (rate <= 0)
		rate = kDefaultFieldRate;
	return static_cast<bigtime_t>(1000000.0 / rate);
}
