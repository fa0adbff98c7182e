#include "VideoFileNode.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <MediaAddOn.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "PixelFormat.h"
extern "C" {
#include <libavutil/frame.h>
}


namespace {

// Reads of a stream that stalls longer than this fail.
const bigtime_t kReadTimeout = 2000000;
// Converting a frame takes well under this; frames are started this early.
const bigtime_t kProcessingLatency = 15000;
// While no frame is decoded yet, the node looks again this often.
const bigtime_t kRetryPeriod = 10000;
const int32 kOwnBufferCount = 3;

} // namespace


VideoFileNode::VideoFileNode(BMediaAddOn* addOn, const flavor_info* flavor, const char* url)
	: BMediaNode(flavor != nullptr && flavor->name != nullptr ? flavor->name : "Video file"),
	  BBufferProducer(B_MEDIA_RAW_VIDEO),
	  BControllable(),
	  BMediaEventLooper(),
	  fAddOn(addOn),
	  fInternalID(flavor != nullptr ? flavor->internal_id : 0),
	  fURL(url != nullptr ? url : ""),
	  fInitStatus(B_NO_INIT),
	  fFailed(false),
	  fConnected(false),
	  fEnabled(true),
	  fRunning(false),
	  fPaused(false),
	  fLoops(false),
	  fOwnGroup(nullptr),
	  fConsumerGroup(nullptr),
	  fClipped(false),
	  fBase(0),
	  fBased(false),
	  fPosition(0),
	  fPausedAt(0),
	  fFrame(0),
	  fLastChange(0)
{
	AddNodeKind(B_PHYSICAL_INPUT);
	fInitStatus = fReader.Open(fURL.c_str(), kReadTimeout);
}


VideoFileNode::~VideoFileNode()
{
	Quit();
	fReader.Stop();
	delete fOwnGroup;
}


BMediaAddOn*
VideoFileNode::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = fInternalID;
	return fAddOn;
}


void
VideoFileNode::NodeRegistered()
{
	fOutput.node = Node();
	fOutput.source = media_source(ControlPort(), 0);
	fOutput.destination = media_destination::null;
	fOutput.format = media_format();
	fOutput.format.type = B_MEDIA_RAW_VIDEO;
	fOutput.format.u.raw_video = media_raw_video_format::wildcard;
	snprintf(fOutput.name, sizeof(fOutput.name), "%s output", Name());
	SetEventLatency(kProcessingLatency);
	SetBufferDuration(_FramePeriod());
	SetParameterWeb(_MakeWeb());
	BMediaEventLooper::NodeRegistered();
}


status_t
VideoFileNode::HandleMessage(int32 message, const void* data, size_t size)
{
	if (BBufferProducer::HandleMessage(message, data, size) == B_OK)
		return B_OK;
	return BControllable::HandleMessage(message, data, size);
}


status_t
VideoFileNode::DeleteHook(BMediaNode* node)
{
	fReader.Stop();
	return BMediaEventLooper::DeleteHook(node);
}


bigtime_t
VideoFileNode::_FramePeriod() const
{
	float rate = fReader.StreamInfo().frameRate;
	return static_cast<bigtime_t>(1000000.0 / (rate > 0 ? rate : 25.0f));
}


bigtime_t
VideoFileNode::_PerformanceTimeOf(double seconds) const
{
	return fBase + static_cast<bigtime_t>(seconds * 1000000.0);
}


void
VideoFileNode::HandleEvent(const media_timed_event* event, bigtime_t, bool)
{
	switch (event->type) {
		case BTimedEventQueue::B_START:
			fRunning = true;
			fBased = false;
			fReader.Start();
			EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFrameEvent);
			EventQueue()->AddEvent(media_timed_event(event->event_time, kFrameEvent));
			break;
		case BTimedEventQueue::B_STOP:
			fRunning = false;
			EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFrameEvent);
			break;
		case kFrameEvent:
			if (!fRunning || fFailed)
				break;
			_PresentDue();
			_ScheduleNext();
			break;
		default:
			break;
	}
}


void
VideoFileNode::_PresentDue()
{
	if (fPaused)
		return;
	bigtime_t now = TimeSource()->Now();
	AVFrame* newest = nullptr;
	double newestSeconds = 0;
	double seconds;
	while (fReader.PeekTime(&seconds)) {
		// The stream started again (a loop, a seek): its time 0 moves.
		if (!fBased || seconds + 0.001 < fPosition) {
			fBase = now + EventLatency() - static_cast<bigtime_t>(seconds * 1000000.0);
			fBased = true;
		}
		if (_PerformanceTimeOf(seconds) > now + EventLatency())
			break;
		AVFrame* frame = fReader.TakeFrame(&seconds);
		// One that a newer one has caught up with is dropped.
		av_frame_free(&newest);
		newest = frame;
		newestSeconds = seconds;
		fPosition = seconds;
	}
	if (newest != nullptr) {
		_Present(newest, _PerformanceTimeOf(newestSeconds));
		av_frame_free(&newest);
	}
	std::string failure;
	if (fReader.Ended(&failure) && !failure.empty() && !fFailed) {
		fFailed = true;
		fprintf(stderr, "%s (%s): playing stopped: %s\n", Name(), fURL.c_str(), failure.c_str());
	}
}


void
VideoFileNode::_ScheduleNext()
{
	bigtime_t now = TimeSource()->Now();
	double seconds;
	bigtime_t next = now + kRetryPeriod;
	if (!fPaused && fBased && fReader.PeekTime(&seconds) && seconds + 0.001 >= fPosition)
		next = std::max(now, _PerformanceTimeOf(seconds) - EventLatency());
	if (fReader.Ended(nullptr))
		next = now + _FramePeriod();
	EventQueue()->AddEvent(media_timed_event(next, kFrameEvent));
}


void
VideoFileNode::_Present(AVFrame* frame, bigtime_t startTime)
{
	BBufferGroup* group = fConsumerGroup != nullptr ? fConsumerGroup : fOwnGroup;
	if (!fConnected || !fEnabled || group == nullptr)
		return;
	bigtime_t wait = std::min<bigtime_t>(_FramePeriod() / 2, 20000);
	BBuffer* buffer = group->RequestBuffer(static_cast<size_t>(0), wait);
	if (buffer == nullptr)
		return;
	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	VideoFrameTarget target;
	target.base = buffer->Data();
	target.sizeAvailable = buffer->SizeAvailable();
	target.lineWidth = display.line_width;
	target.lineCount = display.line_count;
	target.bytesPerRow = display.bytes_per_row;
	target.space = display.format;
	target.clip = fClipped ? &fClip : nullptr;
	if (fConverter.Convert(frame, target) != B_OK) {
		buffer->Recycle();
		return;
	}
	media_header* header = buffer->Header();
	header->type = B_MEDIA_RAW_VIDEO;
	header->start_time = startTime;
	header->size_used = static_cast<uint32>(std::min<uint64>(
		uint64(display.bytes_per_row) * display.line_count, buffer->SizeAvailable()));
	header->u.raw_video.field_sequence = fFrame++;
	header->u.raw_video.field_number = 0;
	header->u.raw_video.line_count = static_cast<uint16>(display.line_count);
	if (SendBuffer(buffer, fOutput.source, fOutput.destination) != B_OK)
		buffer->Recycle();
}


void
VideoFileNode::_Restart(double seconds)
{
	fReader.Seek(seconds);
	fBased = false;
	fPosition = seconds;
}


// #pragma mark - Format


bool
VideoFileNode::_Complete(media_format* format) const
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
	const VideoFileReader::Info& info = fReader.StreamInfo();
	if (display.line_width == 0)
		display.line_width = info.width;
	if (display.line_count == 0)
		display.line_count = info.height;
	if (display.line_width == 0 || display.line_count == 0)
		return false;
	if (video.field_rate <= 0)
		video.field_rate = info.frameRate;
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
	return display.bytes_per_row >= rowBytes;
}


status_t
VideoFileNode::FormatSuggestionRequested(media_type type, int32, media_format* format)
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
VideoFileNode::FormatProposal(const media_source& output, media_format* format)
{
	if (output != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (!_Complete(format))
		return B_MEDIA_BAD_FORMAT;
	return B_OK;
}


status_t
VideoFileNode::FormatChangeRequested(const media_source& source,
	const media_destination& destination, media_format* ioFormat, int32*)
{
	if (source != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (!fConnected || destination != fOutput.destination)
		return B_MEDIA_BAD_DESTINATION;
	if (*ioFormat == fOutput.format)
		return B_OK;
	media_format format = *ioFormat;
	if (!_Complete(&format))
		return B_MEDIA_BAD_FORMAT;
	fOutput.format = format;
	*ioFormat = format;
	if (fConsumerGroup == nullptr) {
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return _MakeOwnGroup();
	}
	return B_OK;
}


status_t
VideoFileNode::GetNextOutput(int32* cookie, media_output* outOutput)
{
	if (cookie == nullptr || outOutput == nullptr || *cookie != 0)
		return B_BAD_INDEX;
	*outOutput = fOutput;
	(*cookie)++;
	return B_OK;
}


status_t
VideoFileNode::DisposeOutputCookie(int32)
{
	return B_OK;
}


status_t
VideoFileNode::SetBufferGroup(const media_source& forSource, BBufferGroup* group)
{
	if (forSource != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	fConsumerGroup = group;
	if (group != nullptr) {
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return B_OK;
	}
	return fConnected ? _MakeOwnGroup() : B_OK;
}


status_t
VideoFileNode::VideoClippingChanged(const media_source& forSource, int16 numShorts, int16* clipData,
	const media_video_display_info&, int32*)
{
	if (forSource != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	status_t status = fClip.SetTo(clipData, numShorts * static_cast<int32>(sizeof(int16)));
	if (status != B_OK)
		fClip.MakeEmpty();
	fClipped = true;
	return status;
}


status_t
VideoFileNode::GetLatency(bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	*outLatency = EventLatency() + SchedulingLatency();
	return B_OK;
}


status_t
VideoFileNode::PrepareToConnect(const media_source& what, const media_destination& where,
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
	fClipped = false;
	fClip.MakeEmpty();
	*outSource = fOutput.source;
	snprintf(outName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
	return B_OK;
}


void
VideoFileNode::Connect(status_t error, const media_source& source,
	const media_destination& destination, const media_format& format, char* ioName)
{
	if (source != fOutput.source)
		return;
	if (error != B_OK) {
		fOutput.destination = media_destination::null;
		fConsumerGroup = nullptr;
		return;
	}
	fOutput.destination = destination;
	fOutput.format = format;
	fConnected = true;
	fEnabled = true;
	snprintf(ioName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
	bigtime_t latency = 0;
	media_node_id timeSource = -1;
	if (FindLatencyFor(destination, &latency, &timeSource) == B_OK)
		SetEventLatency(kProcessingLatency + latency);
	if (fConsumerGroup == nullptr)
		_MakeOwnGroup();
}


void
VideoFileNode::Disconnect(const media_source& what, const media_destination& where)
{
	if (what != fOutput.source || where != fOutput.destination)
		return;
	fOutput.destination = media_destination::null;
	fConnected = false;
	fConsumerGroup = nullptr;
	delete fOwnGroup;
	fOwnGroup = nullptr;
	fClipped = false;
	fClip.MakeEmpty();
}


void
VideoFileNode::LateNoticeReceived(const media_source&, bigtime_t, bigtime_t)
{
	// Frames are shown at the stream's times; a late one is dropped when
	// its successor is due, whatever the consumer says.
}


void
VideoFileNode::EnableOutput(const media_source& what, bool enabled, int32*)
{
	if (what == fOutput.source)
		fEnabled = enabled;
}


status_t
VideoFileNode::_MakeOwnGroup()
{
	if (fOwnGroup != nullptr)
		return B_OK;
	const media_video_display_info& display = fOutput.format.u.raw_video.display;
	size_t size = size_t(display.bytes_per_row) * display.line_count;
	if (size == 0)
		return B_MEDIA_BAD_FORMAT;
	BBufferGroup* group = new BBufferGroup(size, kOwnBufferCount);
	if (group->InitCheck() != B_OK) {
		delete group;
		return B_NO_MEMORY;
	}
	fOwnGroup = group;
	return B_OK;
}


// #pragma mark - Parameters


BParameterWeb*
VideoFileNode::_MakeWeb() const
{
	const VideoFileReader::Info& info = fReader.StreamInfo();
	BParameterWeb* web = new BParameterWeb;
	BParameterGroup* playback = web->MakeGroup("Playback");
	BDiscreteParameter* pause
		= playback->MakeDiscreteParameter(kPauseParameter, B_MEDIA_RAW_VIDEO, "Pause", B_ENABLE);
	pause->AddItem(0, "Playing");
	pause->AddItem(1, "Paused");
	if (info.seekable) {
		BDiscreteParameter* loop
			= playback->MakeDiscreteParameter(kLoopParameter, B_MEDIA_RAW_VIDEO, "Loop", B_ENABLE);
		loop->AddItem(0, "Off");
		loop->AddItem(1, "On");
		playback->MakeContinuousParameter(kPositionParameter, B_MEDIA_RAW_VIDEO, "Position",
			B_GENERIC, "s", 0, static_cast<float>(info.duration), 0.1f);
	}
	BDiscreteParameter* restart = playback->MakeDiscreteParameter(
		kRestartParameter, B_MEDIA_RAW_VIDEO, "Restart", B_GENERIC);
	restart->AddItem(0, "");
	restart->AddItem(1, "From the start");

	BParameterGroup* stream = web->MakeGroup("Stream");
	char text[96];
	snprintf(text, sizeof(text), "Size: %dx%d", info.width, info.height);
	stream->MakeNullParameter(kSizeText, B_MEDIA_RAW_VIDEO, text, B_GENERIC);
	snprintf(text, sizeof(text), "Codec: %s", info.codec.c_str());
	stream->MakeNullParameter(kCodecText, B_MEDIA_RAW_VIDEO, text, B_GENERIC);
	snprintf(text, sizeof(text), "Rate: %.2f frames/s", info.frameRate);
	stream->MakeNullParameter(kRateText, B_MEDIA_RAW_VIDEO, text, B_GENERIC);
	return web;
}


status_t
VideoFileNode::GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
{
	if (value == nullptr || ioSize == nullptr || *ioSize < sizeof(int32))
		return B_BAD_VALUE;
	if (lastChange != nullptr)
		*lastChange = fLastChange;
	int32 result;
	switch (id) {
		case kPauseParameter:
			result = fPaused ? 1 : 0;
			break;
		case kLoopParameter:
			result = fLoops ? 1 : 0;
			break;
		case kRestartParameter:
			result = 0;
			break;
		case kPositionParameter: {
			float position = static_cast<float>(fPosition);
			memcpy(value, &position, sizeof(position));
			*ioSize = sizeof(position);
			return B_OK;
		}
		default:
			return B_BAD_VALUE;
	}
	memcpy(value, &result, sizeof(result));
	*ioSize = sizeof(result);
	return B_OK;
}


void
VideoFileNode::SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size)
{
	if (value == nullptr || size < sizeof(int32))
		return;
	int32 choice;
	memcpy(&choice, value, sizeof(choice));
	switch (id) {
		case kPauseParameter:
			if ((choice != 0) == fPaused)
				return;
			fPaused = choice != 0;
			// Playing on from where it stood.
			if (!fPaused)
				fBased = false;
			break;
		case kLoopParameter:
			fLoops = choice != 0;
			fReader.SetLoops(fLoops);
			break;
		case kRestartParameter:
			if (choice == 0)
				return;
			_Restart(0);
			break;
		case kPositionParameter: {
			float seconds;
			memcpy(&seconds, value, sizeof(seconds));
			_Restart(std::clamp<double>(seconds, 0, fReader.StreamInfo().duration));
			break;
		}
		default:
			return;
	}
	fLastChange = when;
	BroadcastNewParameterValue(when, id, const_cast<void*>(value), size);
}
