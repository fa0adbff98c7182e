#include "CaptureNode.h"

#include <algorithm>
#include <linux/videodev2.h>
#include <stdio.h>
#include <string.h>

#include <MediaAddOn.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "CaptureDeviceIO.h"

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/frame.h>
}


namespace {

// What the poll thread tells the control thread.
const int32 kDeviceReadyMessage = 'cpRd';
const int32 kDeviceFailedMessage = 'cpFl';

// The poll thread looks at its quit flag at least this often, and while the
// device does not stream (when only control events can come), whether it
// has started.
const int kPollBoundMs = 100;
const int kIdlePollBoundMs = 20;
// In microseconds. It bounds both the write of a notice and the wait for its handling, so the poll
// thread gets back to its quit flag.
const bigtime_t kNoticeWait = 100000;
const int32 kDeviceBufferCount = 4;
// A device timestamp further than this from now is not believed.
const bigtime_t kTimestampTrust = 1000000;

struct Notice {
	// Zero: no one waits for an answer.
	int32 reply = 0;
};


// Takes the code's bytes from the lowest up, as V4L2 packs them: 0x56595559 gives "YUYV". Bytes
// that are not printable ASCII become '?', which keeps the name usable as a label.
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


// An interval of 1/30 gives "30 frames/s", 1001/30000 gives "29.97 frames/s". A zero numerator has
// the rate 0, so nothing is divided by zero.
std::string
RateText(const CaptureInterval& interval)
{
	char text[32];
	float rate = interval.Rate();
	if (rate == 1)
		snprintf(text, sizeof(text), "1 frame/s");
	else if (rate == static_cast<int32>(rate))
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
	  VideoProducerNode(
		  flavor != nullptr && flavor->name != nullptr ? flavor->name : "Capture device", addOn,
		  flavor != nullptr ? flavor->internal_id : 0),
	  fPath(path != nullptr ? path : ""),
	  fIO(io),
	  fDevice(io),
	  fHeldField(nullptr),
	  fHeldStart(0),
	  fInitStatus(B_NO_INIT),
	  fFailed(false),
	  fPollThread(-1),
	  fPollQuit(false),
	  fPollFrames(false),
	  fNoticePending(false),
	  fStreamChanges(0),
	  fNoticeHandled(create_sem(0, "capture notice handled")),
	  fRunning(false),
	  fLastChange(0)
{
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
	if (fInitStatus == B_OK) {
		// Another program may have left the device in any of its field
		// modes.
		CaptureMode wanted = _WithFields(fMode);
		if (wanted.field != fMode.field)
			fDevice.SetMode(wanted, &fMode);
		if (!CaptureFrameDecoder::Handles(fMode.pixelFormat) || !FieldWeaver::Handles(fMode.field))
			fInitStatus = B_MEDIA_BAD_FORMAT;
	}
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
	delete_sem(fNoticeHandled);
	av_frame_free(&fHeldField);
}


void
CaptureNode::NodeRegistered()
{
	// The web is in place before polling starts, so a control event finds the parameters it
	// reports on.
	SetParameterWeb(_MakeWeb());
	VideoProducerNode::NodeRegistered();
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
			// The poll thread has left its loop after sending this, so the join inside _Fail()
			// does not wait long.
			fNoticePending = false;
			release_sem(fNoticeHandled);
			_Fail(B_DEV_NOT_READY);
			return B_OK;
	}
	return VideoProducerNode::HandleMessage(message, data, size);
}


void
CaptureNode::NaturalSize(uint32* outWidth, uint32* outHeight) const
{
	*outWidth = fMode.size.width;
	*outHeight = fMode.size.height;
}


float
CaptureNode::NaturalRate() const
{
	return fMode.interval.Rate();
}


void
CaptureNode::ProducingChanged(bool producing)
{
	// The device streams while anything takes its frames: a recording goes
	// on while the screen's connection is made again.
	if (!producing) {
		_StopStreaming();
		_DropPictures();
	} else if (fRunning)
		_StartStreaming();
}


bool
CaptureNode::StreamFormat(media_format* format) const
{
	if (fMode.pixelFormat != V4L2_PIX_FMT_MJPEG && fMode.pixelFormat != V4L2_PIX_FMT_JPEG)
		return false;
	*format = media_format();
	format->type = B_MEDIA_ENCODED_VIDEO;
	media_encoded_video_format& video = format->u.encoded_video;
	video.encoding = static_cast<media_encoded_video_format::video_encoding>(AV_CODEC_ID_MJPEG);
	video.output.field_rate = NaturalRate();
	video.output.interlace = 1;
	video.output.pixel_width_aspect = static_cast<uint16>(fMode.pixelWidth);
	video.output.pixel_height_aspect = static_cast<uint16>(fMode.pixelHeight);
	video.output.display.line_width = fMode.size.width;
	video.output.display.line_count = fMode.size.height;
	return true;
}


// Polling ends first on purpose: _StopStreaming() restarts a poll thread it found running, and
// here none may come back.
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
	// Cleared before the thread exists; the flag is still set from the last stop and would end the
	// new thread at once.
	fPollQuit = false;
	char name[B_OS_NAME_LENGTH];
	snprintf(name, sizeof(name), "%s poll", Name());
	fPollThread = spawn_thread(&_PollThreadEntry, name, B_NORMAL_PRIORITY, this);
	if (fPollThread >= 0)
		resume_thread(fPollThread);
}


// Joins the poll thread, so it must not be called from that thread. The semaphore is released to
// cut short a wait for the control thread; the count may be left over, which costs the loop one
// extra pass, since fNoticePending decides there and not the semaphore.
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
		// Read before fPollFrames and before the poll. A stream change that falls anywhere after
		// this line makes the counts differ, and the error it caused is then not taken for a lost
		// device.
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
	// Set before the write: the control thread may handle the notice and clear the flag before
	// write_port_etc() returns. Set afterwards, the flag would stay up with no notice under way,
	// and the loop would wait for good.
	fNoticePending = true;
	Notice notice;
	// The wait must end: the control thread reads this port, and while it joins this thread in
	// _StopPolling() it reads nothing, so an unbounded write to a full port would block both.
	if (write_port_etc(
			ControlPort(), code, &notice, sizeof(notice), B_RELATIVE_TIMEOUT, kNoticeWait)
		!= B_OK) {
		// A ready notice that did not fit is not lost: the device is still ready, and the next
		// poll reports it again.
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
	if (fMode.field == V4L2_FIELD_ALTERNATE) {
		_DequeueFields();
		return;
	}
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
	// Parameter ids are positions in fControls, so the list and the web are renewed together. One
	// event can carry a changed range and a changed value, so the value is still looked at below.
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
		// The value's type has to match the parameter's: continuous ones carry a float, discrete
		// ones an int32.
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
	EndKeeping();
}


status_t
CaptureNode::_StartStreaming()
{
	if (fFailed || !fDevice.IsOpen())
		return B_NO_INIT;
	// Raised before the device changes, so that a poll under way sees the change if it comes back
	// with an error.
	fStreamChanges++;
	status_t status = fDevice.StartStreaming(kDeviceBufferCount);
	if (status != B_OK) {
		_Fail(status);
		return status;
	}
	// Frames are asked for only once the stream runs; until then the loop polls for control events
	// alone.
	fPollFrames = true;
	return B_OK;
}


void
CaptureNode::_StopStreaming()
{
	fStreamChanges++;
	fPollFrames = false;
	// A poll for frames on a capture queue whose buffers have gone starts
	// the kernel's read() emulation, which then holds the queue (a new
	// format or new buffers are refused as busy): no poll may be under way
	// while the buffers go.
	bool polling = fPollThread >= 0;
	_StopPolling();
	fDevice.StopStreaming();
	if (polling)
		_StartPolling();
}


// Every field that has come, oldest first: each is half of a frame.
void
CaptureNode::_DequeueFields()
{
	for (int32 i = 0; i < kDeviceBufferCount; i++) {
		CaptureFrame frame;
		status_t status = fDevice.DequeueOldest(&frame);
		if (status == B_WOULD_BLOCK)
			return;
		if (status == B_OK) {
			_ProduceFrame(frame);
			status = fDevice.Requeue(frame);
		}
		if (status != B_OK) {
			_Fail(status);
			return;
		}
	}
}


void
CaptureNode::_ProduceFrame(const CaptureFrame& frame)
{
	if (!IsProducing() || RunState() != B_STARTED)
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

	// A Motion-JPEG picture is kept as the device made it.
	if (WantsStream())
		SendStreamChunk(frame.data, frame.bytesUsed, true, startTime);
	const AVFrame* decoded = nullptr;
	if ((!IsConnected() && !WantsPictures()) || fDecoder.Decode(frame, fMode, &decoded) != B_OK)
		return;
	const AVFrame* picture
		= fWeaver.Weave(decoded, fMode.field, frame.field, frame.sequence, fMode.bottomFirst);
	if (picture != nullptr)
		_ShowPicture(picture, startTime);
}


// Deinterlacing holds a frame back until the next has come, and then gives
// a picture for each of its fields: the first is shown now, the second half
// a frame later.
void
CaptureNode::_ShowPicture(const AVFrame* picture, bigtime_t startTime)
{
	av_frame_free(&fHeldField);
	EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFieldEvent);
	fFilter.SetDeinterlacing(Deinterlacing());
	if (!fFilter.Wants(picture)) {
		// What a filter no longer needed gave up is old by now.
		while (AVFrame* old = fFilter.Take(nullptr))
			av_frame_free(&old);
		SendFrame(picture, startTime);
		return;
	}
	fFilter.Add(picture, startTime);
	bigtime_t first;
	AVFrame* shown = fFilter.Take(&first);
	if (shown == nullptr)
		return;
	SendFrame(shown, startTime);
	av_frame_free(&shown);
	bigtime_t time;
	while (AVFrame* next = fFilter.Take(&time)) {
		av_frame_free(&fHeldField);
		fHeldField = next;
		fHeldStart = startTime + (time - first);
	}
	if (fHeldField != nullptr)
		EventQueue()->AddEvent(media_timed_event(fHeldStart, kFieldEvent));
}


void
CaptureNode::_DropPictures()
{
	av_frame_free(&fHeldField);
	EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFieldEvent);
	fFilter.Reset();
	fWeaver.Reset();
}


// Progressive frames where the device has them for the mode; else the
// field mode it is in, when the device keeps it for the mode, else what
// the device offers.
CaptureMode
CaptureNode::_WithFields(const CaptureMode& wanted)
{
	CaptureMode progressive = wanted;
	progressive.field = V4L2_FIELD_NONE;
	CaptureMode tried;
	if (fDevice.TryMode(progressive, &tried) != B_OK || tried.field == V4L2_FIELD_NONE)
		return progressive;
	CaptureMode fields = wanted;
	fields.field = fMode.field;
	CaptureMode kept;
	if (fMode.field != V4L2_FIELD_NONE && FieldWeaver::Handles(fMode.field)
		&& fDevice.TryMode(fields, &kept) == B_OK && kept.field == fMode.field) {
		return fields;
	}
	fields.field = tried.field;
	return fields;
}


void
CaptureNode::HandleEvent(const media_timed_event* event, bigtime_t lateness, bool realTimeEvent)
{
	switch (event->type) {
		case BTimedEventQueue::B_START:
			fRunning = true;
			if (IsProducing())
				_StartStreaming();
			break;
		case BTimedEventQueue::B_STOP:
			fRunning = false;
			_StopStreaming();
			_DropPictures();
			break;
		case kFieldEvent:
			if (fHeldField != nullptr) {
				SendFrame(fHeldField, fHeldStart);
				av_frame_free(&fHeldField);
			}
			break;
		default:
			VideoProducerNode::HandleEvent(event, lateness, realTimeEvent);
			break;
	}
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
	// The current size is put into the list when the device does not name it, so that
	// GetParameterValue() finds an index for it.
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

	wanted = _WithFields(wanted);
	bool streaming = fDevice.IsStreaming();
	if (streaming)
		_StopStreaming();
	_DropPictures();
	CaptureMode taken;
	status_t status = fDevice.SetMode(wanted, &taken);
	if (status == B_OK && CaptureFrameDecoder::Handles(taken.pixelFormat))
		fMode = taken;
	else if (status == B_OK) {
		// The device took something else that cannot be shown: back.
		fDevice.SetMode(fMode, &fMode);
		status = B_MEDIA_BAD_FORMAT;
	}
	RateChanged();
	if (streaming)
		_StartStreaming();
	_ReadChoices();
	SetParameterWeb(_MakeWeb());
	KeptFormatsChanged();
	return status;
}


bool
CaptureNode::_IsContinuous(const CaptureControl& control)
{
	return control.type == V4L2_CTRL_TYPE_INTEGER;
}


// The reverse of the numbering in _MakeWeb(): an id below kFirstControlParameter or past the list
// gives nullptr. The pointer leads into fControls and ends when that list is read anew.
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
				// Choosing the one item presses the button, every time.
				BDiscreteParameter* button
					= group->MakeDiscreteParameter(id, B_MEDIA_RAW_VIDEO, name, B_BUTTON);
				button->AddItem(1, "Press");
				break;
			}
		}
	}
	AddPictureControls(web, true);
	return web;
}


status_t
CaptureNode::GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
{
	if (value == nullptr || ioSize == nullptr || *ioSize < sizeof(int32))
		return B_BAD_VALUE;
	if (lastChange != nullptr)
		*lastChange = fLastChange;
	if (GetPictureControl(id, value, ioSize))
		return B_OK;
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
	if (SetPictureControl(id, when, value, size)) {
		fLastChange = when;
		return;
	}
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
