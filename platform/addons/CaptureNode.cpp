#include "CaptureNode.h"

#include <algorithm>
#include <linux/videodev2.h>
#include <stdio.h>
#include <string.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <MediaAddOn.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "CaptureDeviceIO.h"
#include "PixelFormat.h"


namespace {

// What the poll thread tells the control thread.
const int32 kDeviceReadyMessage = 'cpRd';
const int32 kDeviceFailedMessage = 'cpFl';

// The poll thread looks at its quit flag at least this often, and while the
// device does not stream (when only control events can come), whether it
// has started.
const int kPollBoundMs = 100;
const int kIdlePollBoundMs = 20;
const bigtime_t kNoticeWait = 100000;
// Converting a frame takes well under this; frames are stamped this late.
const bigtime_t kProcessingLatency = 10000;
const bigtime_t kMaximumProcessingLatency = 100000;
const int32 kDeviceBufferCount = 4;
const int32 kOwnBufferCount = 3;
const float kFallbackRate = 30.0f;
// A device timestamp further than this from now is not believed.
const bigtime_t kTimestampTrust = 1000000;

struct Notice {
	// Zero: no one waits for an answer.
	int32 reply = 0;
};


std::string
FourCharacters(uint32 code)
{
	char text[5];
	for (int i = 0; i < 4; i++) {
		char c = static_cast<char>(code >> (8 * i));
		text[i] = c >= 32 && c < 127 ? c : '?';
	}
	text[4] = '\0';
	return text;
}


std::string
RateText(const CaptureInterval& interval)
{
	char text[32];
	float rate = interval.Rate();
	if (rate == static_cast<int32>(rate))
		snprintf(text, sizeof(text), "%d frames/s", static_cast<int>(rate));
	else
		snprintf(text, sizeof(text), "%.2f frames/s", rate);
	return text;
}


const char*
KindFor(uint32 id)
{
	switch (id) {
		case V4L2_CID_BRIGHTNESS:
			return B_BRIGHTNESS;
		case V4L2_CID_CONTRAST:
			return B_CONTRAST;
		case V4L2_CID_SATURATION:
			return B_SATURATION;
		case V4L2_CID_HUE:
			return B_HUE;
		case V4L2_CID_SHARPNESS:
			return B_SHARPNESS;
		case V4L2_CID_GAIN:
			return B_GAIN;
		default:
			return B_GENERIC;
	}
}

} // namespace


CaptureNode::CaptureNode(
	BMediaAddOn* addOn, const flavor_info* flavor, const char* path, CaptureDeviceIO& io)
	: BMediaNode(flavor != nullptr && flavor->name != nullptr ? flavor->name : "Capture device"),
	  BBufferProducer(B_MEDIA_RAW_VIDEO),
	  BControllable(),
	  BMediaEventLooper(),
	  fAddOn(addOn),
	  fInternalID(flavor != nullptr ? flavor->internal_id : 0),
	  fPath(path != nullptr ? path : ""),
	  fIO(io),
	  fDevice(io),
	  fInitStatus(B_NO_INIT),
	  fFailed(false),
	  fPollThread(-1),
	  fPollQuit(false),
	  fPollFrames(false),
	  fNoticePending(false),
	  fNoticeHandled(create_sem(0, "capture notice handled")),
	  fConnected(false),
	  fEnabled(true),
	  fRunning(false),
	  fOwnGroup(nullptr),
	  fConsumerGroup(nullptr),
	  fClipped(false),
	  fFrame(0),
	  fProcessingLatency(kProcessingLatency),
	  fDownstreamLatency(0),
	  fLastChange(0)
{
	AddNodeKind(B_PHYSICAL_INPUT);
	fInitStatus = fDevice.Open(fPath.c_str());
	if (fInitStatus != B_OK)
		return;
	fInitStatus = fDevice.CurrentMode(&fMode);
	if (fInitStatus == B_OK && !CaptureFrameDecoder::Handles(fMode.pixelFormat)) {
		// Start in the first format that can be shown.
		for (const CaptureFormat& format : fDevice.Formats()) {
			if (!CaptureFrameDecoder::Handles(format.pixelFormat))
				continue;
			CaptureMode wanted = fMode;
			wanted.pixelFormat = format.pixelFormat;
			if (fDevice.SetMode(wanted, &fMode) == B_OK)
				break;
		}
	}
	if (fInitStatus == B_OK && !CaptureFrameDecoder::Handles(fMode.pixelFormat))
		fInitStatus = B_MEDIA_BAD_FORMAT;
	if (fInitStatus != B_OK) {
		fDevice.Close();
		return;
	}
	fControls = fDevice.Controls();
	fDevice.SubscribeControlEvents(fControls);
	_ReadChoices();
}


CaptureNode::~CaptureNode()
{
	// The control thread uses everything below; it ends first.
	Quit();
	_StopPolling();
	fDevice.Close();
	delete fOwnGroup;
	delete_sem(fNoticeHandled);
}


BMediaAddOn*
CaptureNode::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = fInternalID;
	return fAddOn;
}


void
CaptureNode::NodeRegistered()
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
	_StartPolling();
}


status_t
CaptureNode::HandleMessage(int32 message, const void* data, size_t size)
{
	switch (message) {
		case kDeviceReadyMessage:
			_DeviceReady();
			return B_OK;
		case kDeviceFailedMessage:
			fNoticePending = false;
			release_sem(fNoticeHandled);
			_Fail(B_DEV_NOT_READY);
			return B_OK;
	}
	if (BBufferProducer::HandleMessage(message, data, size) == B_OK)
		return B_OK;
	return BControllable::HandleMessage(message, data, size);
}


status_t
CaptureNode::DeleteHook(BMediaNode* node)
{
	_StopPolling();
	_StopStreaming();
	return BMediaEventLooper::DeleteHook(node);
}


// #pragma mark - Poll thread


status_t
CaptureNode::_PollThreadEntry(void* data)
{
	static_cast<CaptureNode*>(data)->_PollLoop();
	return B_OK;
}


void
CaptureNode::_StartPolling()
{
	if (fPollThread >= 0 || !fDevice.IsOpen())
		return;
	fPollQuit = false;
	char name[B_OS_NAME_LENGTH];
	snprintf(name, sizeof(name), "%s poll", Name());
	fPollThread = spawn_thread(&_PollThreadEntry, name, B_NORMAL_PRIORITY, this);
	if (fPollThread >= 0)
		resume_thread(fPollThread);
}


void
CaptureNode::_StopPolling()
{
	if (fPollThread < 0)
		return;
	fPollQuit = true;
	release_sem(fNoticeHandled);
	status_t result;
	wait_for_thread(fPollThread, &result);
	fPollThread = -1;
}


void
CaptureNode::_PollLoop()
{
	while (!fPollQuit) {
		// One notice at a time: the device stays ready until the control
		// thread has dequeued.
		if (fNoticePending) {
			acquire_sem_etc(fNoticeHandled, 1, B_RELATIVE_TIMEOUT, kNoticeWait);
			continue;
		}
		uint32 changes = fStreamChanges;
		bool frames = fPollFrames;
		bool frame = false;
		bool event = false;
		status_t status
			= fDevice.Poll(frames, frames ? kPollBoundMs : kIdlePollBoundMs, &frame, &event);
		if (status == B_TIMED_OUT || fPollQuit)
			continue;
		if (status != B_OK) {
			// A capture device that stops streaming answers a poll with an
			// error.
			if (fStreamChanges != changes)
				continue;
			_Notify(kDeviceFailedMessage);
			return;
		}
		_Notify(kDeviceReadyMessage);
	}
}


void
CaptureNode::_Notify(int32 code)
{
	fNoticePending = true;
	Notice notice;
	if (write_port_etc(
			ControlPort(), code, &notice, sizeof(notice), B_RELATIVE_TIMEOUT, kNoticeWait)
		!= B_OK) {
		fNoticePending = false;
	}
}


// #pragma mark - Device


void
CaptureNode::_DeviceReady()
{
	fNoticePending = false;
	release_sem(fNoticeHandled);
	if (fFailed || !fDevice.IsOpen())
		return;

	v4l2_event event;
	for (int32 i = 0; i < 64 && fDevice.NextEvent(&event) == B_OK; i++)
		_HandleControlEvent(event);

	if (!fDevice.IsStreaming())
		return;
	CaptureFrame frame;
	status_t status = fDevice.DequeueNewest(&frame);
	if (status == B_WOULD_BLOCK)
		return;
	if (status != B_OK) {
		_Fail(status);
		return;
	}
	_ProduceFrame(frame);
	status = fDevice.Requeue(frame);
	if (status != B_OK)
		_Fail(status);
}


void
CaptureNode::_HandleControlEvent(const v4l2_event& event)
{
	if (event.type != V4L2_EVENT_CTRL)
		return;
	const v4l2_event_ctrl& change = event.u.ctrl;
	if ((change.changes & (V4L2_EVENT_CTRL_CH_FLAGS | V4L2_EVENT_CTRL_CH_RANGE)) != 0) {
		fControls = fDevice.Controls();
		SetParameterWeb(_MakeWeb());
	}
	if ((change.changes & V4L2_EVENT_CTRL_CH_VALUE) == 0)
		return;
	for (size_t i = 0; i < fControls.size(); i++) {
		if (fControls[i].id != event.id)
			continue;
		int32 id = kFirstControlParameter + static_cast<int32>(i);
		bigtime_t now = TimeSource()->Now();
		if (_IsContinuous(fControls[i])) {
			float value = static_cast<float>(change.value);
			BroadcastNewParameterValue(now, id, &value, sizeof(value));
		} else {
			int32 value = change.value;
			BroadcastNewParameterValue(now, id, &value, sizeof(value));
		}
		fLastChange = now;
	}
}


void
CaptureNode::_Fail(status_t status)
{
	if (fFailed)
		return;
	fFailed = true;
	fprintf(stderr, "%s (%s): capture stopped: %s\n", Name(), fPath.c_str(), strerror(status));
	fPollQuit = true;
	_StopPolling();
	fPollFrames = false;
	fDevice.Close();
}


status_t
CaptureNode::_StartStreaming()
{
	if (fFailed || !fDevice.IsOpen())
		return B_NO_INIT;
	fStreamChanges++;
	status_t status = fDevice.StartStreaming(kDeviceBufferCount);
	if (status != B_OK) {
		_Fail(status);
		return status;
	}
	fPollFrames = true;
	return B_OK;
}


void
CaptureNode::_StopStreaming()
{
	fStreamChanges++;
	fPollFrames = false;
	fDevice.StopStreaming();
}


void
CaptureNode::_ProduceFrame(const CaptureFrame& frame)
{
	BBufferGroup* group = fConsumerGroup != nullptr ? fConsumerGroup : fOwnGroup;
	if (!fConnected || !fEnabled || group == nullptr || RunState() != B_STARTED)
		return;

	// The device's clock is the system's; a stamp that is not believable
	// is replaced by the time the frame was taken off the device.
	bigtime_t now = system_time();
	bigtime_t captured = frame.timestamp;
	if (captured <= 0 || captured > now || now - captured > kTimestampTrust)
		captured = now;
	// Frames that a newer one had caught up with were dropped as they came
	// off the device; the newest is shown even when it is late, since
	// nothing better is there.
	bigtime_t startTime = TimeSource()->PerformanceTimeFor(captured) + EventLatency();

	const AVFrame* decoded = nullptr;
	if (fDecoder.Decode(frame, fMode, &decoded) != B_OK)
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
	if (fConverter.Convert(decoded, target) != B_OK) {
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


// #pragma mark - Format


bool
CaptureNode::_Complete(media_format* format) const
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
	if (display.line_width == 0)
		display.line_width = fMode.size.width;
	if (display.line_count == 0)
		display.line_count = fMode.size.height;
	if (display.line_width == 0 || display.line_count == 0)
		return false;
	if (video.field_rate <= 0)
		video.field_rate = fMode.interval.Rate() > 0 ? fMode.interval.Rate() : kFallbackRate;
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
CaptureNode::FormatSuggestionRequested(media_type type, int32, media_format* format)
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
CaptureNode::FormatProposal(const media_source& output, media_format* format)
{
	if (output != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (!_Complete(format))
		return B_MEDIA_BAD_FORMAT;
	return B_OK;
}


status_t
CaptureNode::FormatChangeRequested(const media_source& source, const media_destination& destination,
	media_format* ioFormat, int32*)
{
	if (source != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (!fConnected || destination != fOutput.destination)
		return B_MEDIA_BAD_DESTINATION;
	// The same format again only asks to take up the buffers just handed
	// over, which SetBufferGroup() has done.
	if (*ioFormat == fOutput.format)
		return B_OK;
	media_format format = *ioFormat;
	if (!_Complete(&format))
		return B_MEDIA_BAD_FORMAT;
	fOutput.format = format;
	*ioFormat = format;
	SetBufferDuration(_FramePeriod());
	if (fConsumerGroup == nullptr) {
		delete fOwnGroup;
		fOwnGroup = nullptr;
		return _MakeOwnGroup();
	}
	return B_OK;
}


status_t
CaptureNode::GetNextOutput(int32* cookie, media_output* outOutput)
{
	if (cookie == nullptr || outOutput == nullptr || *cookie != 0)
		return B_BAD_INDEX;
	*outOutput = fOutput;
	(*cookie)++;
	return B_OK;
}


status_t
CaptureNode::DisposeOutputCookie(int32)
{
	return B_OK;
}


status_t
CaptureNode::SetBufferGroup(const media_source& forSource, BBufferGroup* group)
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
CaptureNode::VideoClippingChanged(const media_source& forSource, int16 numShorts, int16* clipData,
	const media_video_display_info&, int32*)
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
CaptureNode::GetLatency(bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	*outLatency = EventLatency() + SchedulingLatency();
	return B_OK;
}


status_t
CaptureNode::PrepareToConnect(const media_source& what, const media_destination& where,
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
CaptureNode::Connect(status_t error, const media_source& source,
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
		fDownstreamLatency = latency;
	SetEventLatency(fProcessingLatency + fDownstreamLatency);
	SetBufferDuration(_FramePeriod());
	if (fConsumerGroup == nullptr)
		_MakeOwnGroup();
	if (fRunning)
		_StartStreaming();
}


void
CaptureNode::Disconnect(const media_source& what, const media_destination& where)
{
	if (what != fOutput.source || where != fOutput.destination)
		return;
	_StopStreaming();
	fOutput.destination = media_destination::null;
	fConnected = false;
	fConsumerGroup = nullptr;
	delete fOwnGroup;
	fOwnGroup = nullptr;
	fClipped = false;
	fClip.MakeEmpty();
}


void
CaptureNode::LateNoticeReceived(const media_source& what, bigtime_t howMuch, bigtime_t)
{
	if (what != fOutput.source || RunMode() != B_INCREASE_LATENCY || howMuch <= 0)
		return;
	fProcessingLatency = std::min(fProcessingLatency + howMuch, kMaximumProcessingLatency);
	SetEventLatency(fProcessingLatency + fDownstreamLatency);
}


void
CaptureNode::EnableOutput(const media_source& what, bool enabled, int32*)
{
	if (what == fOutput.source)
		fEnabled = enabled;
}


void
CaptureNode::HandleEvent(const media_timed_event* event, bigtime_t, bool)
{
	switch (event->type) {
		case BTimedEventQueue::B_START:
			fRunning = true;
			if (fConnected)
				_StartStreaming();
			break;
		case BTimedEventQueue::B_STOP:
			fRunning = false;
			_StopStreaming();
			break;
		default:
			break;
	}
}


status_t
CaptureNode::_MakeOwnGroup()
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
CaptureNode::_FramePeriod() const
{
	float rate = fMode.interval.Rate();
	if (rate <= 0)
		rate = kFallbackRate;
	return static_cast<bigtime_t>(1000000.0 / rate);
}


// #pragma mark - Parameters


void
CaptureNode::_ReadChoices()
{
	fFormats.clear();
	for (const CaptureFormat& format : fDevice.Formats()) {
		if (CaptureFrameDecoder::Handles(format.pixelFormat))
			fFormats.push_back(format);
	}
	fSizes = fDevice.SizesFor(fMode.pixelFormat);
	if (std::find(fSizes.begin(), fSizes.end(), fMode.size) == fSizes.end())
		fSizes.insert(fSizes.begin(), fMode.size);
	fIntervals = fDevice.IntervalsFor(fMode.pixelFormat, fMode.size);
	if (fMode.interval.numerator > 0
		&& std::find(fIntervals.begin(), fIntervals.end(), fMode.interval) == fIntervals.end()) {
		fIntervals.insert(fIntervals.begin(), fMode.interval);
	}
}


status_t
CaptureNode::_Choose(int32 id, int32 index)
{
	CaptureMode wanted = fMode;
	switch (id) {
		case kFormatParameter: {
			if (index < 0 || size_t(index) >= fFormats.size())
				return B_BAD_INDEX;
			wanted.pixelFormat = fFormats[index].pixelFormat;
			// The size stays when the new format has it, else its first.
			std::vector<CaptureSize> sizes = fDevice.SizesFor(wanted.pixelFormat);
			if (!sizes.empty() && std::find(sizes.begin(), sizes.end(), wanted.size) == sizes.end())
				wanted.size = sizes.front();
			break;
		}
		case kSizeParameter:
			if (index < 0 || size_t(index) >= fSizes.size())
				return B_BAD_INDEX;
			wanted.size = fSizes[index];
			break;
		case kRateParameter:
			if (index < 0 || size_t(index) >= fIntervals.size())
				return B_BAD_INDEX;
			wanted.interval = fIntervals[index];
			break;
		default:
			return B_BAD_VALUE;
	}
	if (id != kRateParameter) {
		// The rate stays when the new mode offers it, else the fastest.
		std::vector<CaptureInterval> intervals
			= fDevice.IntervalsFor(wanted.pixelFormat, wanted.size);
		if (!intervals.empty()
			&& std::find(intervals.begin(), intervals.end(), wanted.interval) == intervals.end()) {
			wanted.interval = intervals.front();
		}
	}
	if (wanted.pixelFormat == fMode.pixelFormat && wanted.size == fMode.size
		&& wanted.interval == fMode.interval) {
		return B_OK;
	}

	bool streaming = fDevice.IsStreaming();
	if (streaming)
		_StopStreaming();
	CaptureMode taken;
	status_t status = fDevice.SetMode(wanted, &taken);
	if (status == B_OK && CaptureFrameDecoder::Handles(taken.pixelFormat))
		fMode = taken;
	else if (status == B_OK) {
		// The device took something else that cannot be shown: back.
		fDevice.SetMode(fMode, &fMode);
		status = B_MEDIA_BAD_FORMAT;
	}
	SetBufferDuration(_FramePeriod());
	if (streaming)
		_StartStreaming();
	_ReadChoices();
	SetParameterWeb(_MakeWeb());
	return status;
}


bool
CaptureNode::_IsContinuous(const CaptureControl& control)
{
	return control.type == V4L2_CTRL_TYPE_INTEGER;
}


const CaptureControl*
CaptureNode::_ControlFor(int32 id) const
{
	int32 index = id - kFirstControlParameter;
	if (index < 0 || size_t(index) >= fControls.size())
		return nullptr;
	return &fControls[index];
}


BParameterWeb*
CaptureNode::_MakeWeb() const
{
	BParameterWeb* web = new BParameterWeb;
	BParameterGroup* capture = web->MakeGroup("Capture");
	BDiscreteParameter* format = capture->MakeDiscreteParameter(
		kFormatParameter, B_MEDIA_RAW_VIDEO, "Format", B_VIDEO_FORMAT);
	for (size_t i = 0; i < fFormats.size(); i++) {
		std::string name = fFormats[i].description.empty() ? FourCharacters(fFormats[i].pixelFormat)
														   : fFormats[i].description;
		format->AddItem(static_cast<int32>(i), name.c_str());
	}
	BDiscreteParameter* size
		= capture->MakeDiscreteParameter(kSizeParameter, B_MEDIA_RAW_VIDEO, "Size", B_RESOLUTION);
	for (size_t i = 0; i < fSizes.size(); i++) {
		char name[32];
		snprintf(name, sizeof(name), "%ux%u", fSizes[i].width, fSizes[i].height);
		size->AddItem(static_cast<int32>(i), name);
	}
	if (!fIntervals.empty()) {
		BDiscreteParameter* rate = capture->MakeDiscreteParameter(
			kRateParameter, B_MEDIA_RAW_VIDEO, "Frame rate", B_FRAME_RATE);
		for (size_t i = 0; i < fIntervals.size(); i++)
			rate->AddItem(static_cast<int32>(i), RateText(fIntervals[i]).c_str());
	}

	// A group, and so a tab, for each class of controls, in the device's order.
	std::vector<std::pair<std::string, BParameterGroup*>> groups;
	for (size_t i = 0; i < fControls.size(); i++) {
		const CaptureControl& control = fControls[i];
		BParameterGroup* group = nullptr;
		for (auto& entry : groups) {
			if (entry.first == control.className)
				group = entry.second;
		}
		if (group == nullptr) {
			group = web->MakeGroup(control.className.c_str());
			groups.push_back({ control.className, group });
		}
		int32 id = kFirstControlParameter + static_cast<int32>(i);
		const char* name = control.name.c_str();
		switch (control.type) {
			case V4L2_CTRL_TYPE_INTEGER:
				group->MakeContinuousParameter(id, B_MEDIA_RAW_VIDEO, name, KindFor(control.id), "",
					control.minimum, control.maximum, std::max(1, control.step));
				break;
			case V4L2_CTRL_TYPE_BOOLEAN: {
				BDiscreteParameter* choice
					= group->MakeDiscreteParameter(id, B_MEDIA_RAW_VIDEO, name, B_ENABLE);
				choice->AddItem(0, "Off");
				choice->AddItem(1, "On");
				break;
			}
			case V4L2_CTRL_TYPE_MENU:
			case V4L2_CTRL_TYPE_INTEGER_MENU: {
				BDiscreteParameter* choice
					= group->MakeDiscreteParameter(id, B_MEDIA_RAW_VIDEO, name, B_GENERIC);
				for (const auto& item : control.items)
					choice->AddItem(item.first, item.second.c_str());
				break;
			}
			case V4L2_CTRL_TYPE_BUTTON: {
				// Choosing the one item presses the button.
				BDiscreteParameter* button
					= group->MakeDiscreteParameter(id, B_MEDIA_RAW_VIDEO, name, B_GENERIC);
				button->AddItem(0, "");
				button->AddItem(1, "Press");
				break;
			}
		}
	}
	return web;
}


status_t
CaptureNode::GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
{
	if (value == nullptr || ioSize == nullptr || *ioSize < sizeof(int32))
		return B_BAD_VALUE;
	if (lastChange != nullptr)
		*lastChange = fLastChange;
	int32 result = 0;
	switch (id) {
		case kFormatParameter:
			for (size_t i = 0; i < fFormats.size(); i++) {
				if (fFormats[i].pixelFormat == fMode.pixelFormat)
					result = static_cast<int32>(i);
			}
			break;
		case kSizeParameter:
			result = static_cast<int32>(
				std::find(fSizes.begin(), fSizes.end(), fMode.size) - fSizes.begin());
			break;
		case kRateParameter:
			result
				= static_cast<int32>(std::find(fIntervals.begin(), fIntervals.end(), fMode.interval)
					- fIntervals.begin());
			break;
		default: {
			const CaptureControl* control = _ControlFor(id);
			if (control == nullptr)
				return B_BAD_VALUE;
			if (control->type != V4L2_CTRL_TYPE_BUTTON && fDevice.IsOpen()) {
				status_t status = fDevice.GetControl(control->id, &result);
				if (status != B_OK)
					return status;
			}
			if (_IsContinuous(*control)) {
				float continuous = static_cast<float>(result);
				memcpy(value, &continuous, sizeof(continuous));
				*ioSize = sizeof(continuous);
				return B_OK;
			}
			break;
		}
	}
	memcpy(value, &result, sizeof(result));
	*ioSize = sizeof(result);
	return B_OK;
}


void
CaptureNode::SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size)
{
	if (value == nullptr || size < sizeof(int32))
		return;
	if (id == kFormatParameter || id == kSizeParameter || id == kRateParameter) {
		int32 index;
		memcpy(&index, value, sizeof(index));
		if (_Choose(id, index) == B_OK) {
			fLastChange = when;
			BroadcastNewParameterValue(when, id, &index, sizeof(index));
		}
		return;
	}
	const CaptureControl* control = _ControlFor(id);
	if (control == nullptr || !fDevice.IsOpen())
		return;
	int32 newValue;
	if (_IsContinuous(*control)) {
		float continuous;
		memcpy(&continuous, value, sizeof(continuous));
		newValue = static_cast<int32>(std::clamp<float>(
			continuous + (continuous < 0 ? -0.5f : 0.5f), control->minimum, control->maximum));
	} else
		memcpy(&newValue, value, sizeof(newValue));
	if (control->type == V4L2_CTRL_TYPE_BUTTON) {
		if (newValue != 0)
			fDevice.SetControl(control->id, 1);
		return;
	}
	if (fDevice.SetControl(control->id, newValue) != B_OK)
		return;
	fLastChange = when;
	// The device's own event reports the value it took; without events,
	// the value asked for is what the web shows.
	BroadcastNewParameterValue(when, id, const_cast<void*>(value), size);
}
