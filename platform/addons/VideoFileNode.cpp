#include "VideoFileNode.h"

#include <algorithm>
#include <stdio.h>
#include <string.h>

#include <MediaAddOn.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "StreamAddress.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}


namespace {

// Reads of a stream that stalls longer than this fail.
const bigtime_t kReadTimeout = 2000000;
// While no frame is decoded yet, the node looks again this often.
const bigtime_t kRetryPeriod = 10000;
// How far the playing moves before its position is announced again, in
// seconds.
const double kPositionReportStep = 0.25;

} // namespace


VideoFileNode::VideoFileNode(BMediaAddOn* addOn, const flavor_info* flavor, const char* url)
	: BMediaNode(flavor != nullptr && flavor->name != nullptr ? flavor->name : "Video file"),
	  VideoProducerNode(flavor != nullptr && flavor->name != nullptr ? flavor->name : "Video file",
		  addOn, flavor != nullptr ? flavor->internal_id : 0),
	  fURL(url != nullptr ? url : ""),
	  fInitStatus(B_NO_INIT),
	  fFailed(false),
	  fRunning(false),
	  fPaused(false),
	  fStillPending(false),
	  fLoops(false),
	  fBase(0),
	  fBased(false),
	  fPosition(0),
	  fReportedPosition(0),
	  fLastChange(0),
	  fLosses(0),
	  fReopenings(0),
	  fKeptBase(0),
	  fKeptBased(false),
	  fLastKept(0),
	  fUnsentTime(0)
{
	fInitStatus = fReader.Open(fURL.c_str(), kReadTimeout);
	// The position's slider ends where the file does; its packets are
	// read before anything is decoded.
	if (fInitStatus == B_OK)
		fReader.MeasureEnd();
	// A file whose video never decodes fails here, when it is chosen; a
	// live stream's first frames come once it plays, from wherever it is.
	if (fInitStatus == B_OK && !fReader.StreamInfo().live)
		fInitStatus = fReader.ReadFirstFrame();
}


VideoFileNode::~VideoFileNode()
{
	Quit();
	fReader.Stop();
	av_packet_free(&fUnsent.packet);
}


void
VideoFileNode::NodeRegistered()
{
	fStateText = _StateText(fReader.StreamStatus());
	SetParameterWeb(_MakeWeb());
	VideoProducerNode::NodeRegistered();
}


void
VideoFileNode::NaturalSize(uint32* outWidth, uint32* outHeight) const
{
	*outWidth = fReader.StreamInfo().displayWidth;
	*outHeight = fReader.StreamInfo().displayHeight;
}


void
VideoFileNode::DeinterlacingChanged()
{
	fReader.SetDeinterlacing(Deinterlacing());
}


float
VideoFileNode::NaturalRate() const
{
	return fReader.StreamInfo().frameRate;
}


status_t
VideoFileNode::DeleteHook(BMediaNode* node)
{
	// The destructor calls Stop again, so it has to bear a second call.
	fReader.Stop();
	return BMediaEventLooper::DeleteHook(node);
}


bigtime_t
VideoFileNode::_PerformanceTimeOf(double seconds) const
{
	// With fBase at 5000000, second 2.5 of the stream is shown at 7500000 microseconds.
	return fBase + static_cast<bigtime_t>(seconds * 1000000.0);
}


void
VideoFileNode::HandleEvent(const media_timed_event* event, bigtime_t lateness, bool realTimeEvent)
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
			_FollowStatus();
			_ScheduleNext();
			break;
		default:
			VideoProducerNode::HandleEvent(event, lateness, realTimeEvent);
			break;
	}
}


void
VideoFileNode::_PresentDue()
{
	if (fPaused) {
		_PresentStill();
		return;
	}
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
		fReader.Recycle(newest);
		newest = frame;
		newestSeconds = seconds;
		fPosition = seconds;
	}
	if (newest != nullptr) {
		SendFrame(newest, _PerformanceTimeOf(newestSeconds));
		fReader.Recycle(newest);
		_ReportPosition();
	}
	// Nothing of this while nothing keeps the stream.
	fReader.SetKeepsPackets(WantsStream());
	if (WantsStream())
		_KeepPacketsUpTo(fPosition);
	else
		av_packet_free(&fUnsent.packet);
	std::string failure;
	if (fReader.Ended(&failure) && !failure.empty() && !fFailed) {
		fFailed = true;
		fprintf(stderr, "%s (%s): playing stopped: %s\n", Name(),
			StreamAddress::Shown(fURL).c_str(), failure.c_str());
		EndKeeping();
	}
}


void
VideoFileNode::_KeepPacketsUpTo(double seconds)
{
	// Packets go on as they came, once the frames they make are shown, and
	// none is left out of the stream: one that finds no buffer free waits
	// for the next frame, and those after it with it.
	if (!_SendUnsent())
		return;
	while (fReader.TakePacket(seconds, &fUnsent)) {
		_StampUnsent();
		if (!_SendUnsent())
			return;
	}
}


void
VideoFileNode::_StampUnsent()
{
	// The stream's times follow the performance time of its frames; where
	// the two part (a pause, a loop, a seek), they are joined again at the
	// next picture that decodes by itself, so that they only ever go
	// forward: a position is decoded from the picture before it, which was
	// due earlier than the position's own, maybe earlier than what was kept
	// already. Nothing before the first such picture is kept.
	bigtime_t shownAt = static_cast<bigtime_t>(fUnsent.showAt * 1000000.0);
	if (fUnsent.keyFrame) {
		bigtime_t base = fBase;
		if (fKeptBased && base + shownAt <= fLastKept)
			base = fLastKept + FramePeriod() - shownAt;
		fKeptBase = base;
		fKeptBased = true;
	}
	if (!fKeptBased) {
		av_packet_free(&fUnsent.packet);
		return;
	}
	fUnsentTime = fKeptBase + shownAt;
	fLastKept = std::max(fLastKept, fUnsentTime);
}


bool
VideoFileNode::_SendUnsent()
{
	if (fUnsent.packet == nullptr)
		return true;
	if (!SendStreamChunk(fUnsent.packet->data, static_cast<size_t>(fUnsent.packet->size),
			fUnsent.keyFrame, fUnsentTime)) {
		return false;
	}
	av_packet_free(&fUnsent.packet);
	return true;
}


bool
VideoFileNode::StreamFormat(media_format* format) const
{
	const VideoFileReader::Info& info = fReader.StreamInfo();
	if (info.codecID == 0 || info.width <= 0 || info.height <= 0)
		return false;
	*format = media_format();
	format->type = B_MEDIA_ENCODED_VIDEO;
	media_encoded_video_format& video = format->u.encoded_video;
	video.encoding = static_cast<media_encoded_video_format::video_encoding>(info.codecID);
	video.backward_history = static_cast<int16>(std::clamp<int32>(info.videoDelay, 0, 16));
	video.output.field_rate = info.frameRate;
	video.output.interlace = 1;
	video.output.display.line_width = static_cast<uint32>(info.width);
	video.output.display.line_count = static_cast<uint32>(info.height);
	if (info.sampleAspectNumerator > 0 && info.sampleAspectDenominator > 0
		&& info.sampleAspectNumerator <= 0xffff && info.sampleAspectDenominator <= 0xffff) {
		video.output.pixel_width_aspect = static_cast<uint16>(info.sampleAspectNumerator);
		video.output.pixel_height_aspect = static_cast<uint16>(info.sampleAspectDenominator);
	}
	format->SetMetaData(info.setUp.data(), info.setUp.size());
	return true;
}


void
VideoFileNode::_PresentStill()
{
	// Paused, a new position shows its frame at once, and only that one.
	double seconds;
	if (!fStillPending || !fReader.PeekTime(&seconds))
		return;
	AVFrame* frame = fReader.TakeFrame(&seconds);
	fStillPending = false;
	fPosition = seconds;
	// Playing goes on from this frame.
	fBased = false;
	SendFrame(frame, TimeSource()->Now() + EventLatency());
	av_frame_free(&frame);
}


void
VideoFileNode::_FollowStatus()
{
	VideoFileReader::Status status = fReader.StreamStatus();
	if (status.losses != fLosses) {
		fLosses = status.losses;
		fprintf(stderr, "%s (%s): the stream was lost (%s); opening it again\n", Name(),
			StreamAddress::Shown(fURL).c_str(), status.lossReason.c_str());
	}
	if (status.reopenings != fReopenings) {
		fReopenings = status.reopenings;
		// The stream's clock starts anew, and what is kept of it as it came
		// ends: the stream may be another one now.
		fBased = false;
		EndKeptStream();
		fprintf(
			stderr, "%s (%s): the stream is back\n", Name(), StreamAddress::Shown(fURL).c_str());
	}
	std::string text = _StateText(status);
	if (text != fStateText) {
		fStateText = text;
		SetParameterWeb(_MakeWeb());
	}
}


std::string
VideoFileNode::_StateText(const VideoFileReader::Status& status) const
{
	char text[160];
	switch (status.state) {
		case VideoFileReader::kPlaying:
			return "State: playing";
		case VideoFileReader::kEnded:
			return "State: ended";
		case VideoFileReader::kFailed:
			snprintf(text, sizeof(text), "State: failed (%s)", status.reason.c_str());
			return text;
		case VideoFileReader::kReconnecting:
			break;
	}
	bigtime_t left = status.retryAt - system_time();
	if (left <= 0) {
		snprintf(text, sizeof(text), "State: reconnecting (%s)", status.reason.c_str());
		return text;
	}
	snprintf(text, sizeof(text), "State: reconnecting in %d s (%s)",
		static_cast<int>((left + 999999) / 1000000), status.reason.c_str());
	return text;
}


void
VideoFileNode::_ScheduleNext()
{
	// An event is handled its latency ahead of its time: a frame's event
	// bears the frame's own time, and looking again later is as far ahead
	// of now as the latency is.
	bigtime_t now = TimeSource()->Now();
	double seconds;
	bigtime_t next = now + EventLatency() + kRetryPeriod;
	// A frame behind fPosition has no useful time under the present fBase, so it waits for the
	// retry, when _PresentDue sets a new one. A frame already late gets `now` rather than a time
	// in the past.
	if (!fPaused && fBased && fReader.PeekTime(&seconds) && seconds + 0.001 >= fPosition)
		next = std::max(now, _PerformanceTimeOf(seconds));
	// The chain goes on after the end, one frame period at a time, so that frames turning up after
	// a seek are still presented.
	if (fReader.Ended(nullptr))
		next = now + EventLatency() + FramePeriod();
	EventQueue()->AddEvent(media_timed_event(next, kFrameEvent));
}


void
VideoFileNode::_Restart(double seconds)
{
	fReader.Seek(seconds);
	fBased = false;
	fStillPending = fPaused;
	fPosition = seconds;
	fReportedPosition = seconds;
}


void
VideoFileNode::_ReportPosition()
{
	// The position's slider follows the playing a few times a second, and
	// at once when it jumps back (a loop).
	if (!fReader.StreamInfo().seekable)
		return;
	double moved = fPosition - fReportedPosition;
	// With 10.0 last announced, 10.2 stays silent and 10.3 is announced; a loop back to 0 gives
	// -10 and is announced at once.
	if (moved >= 0 && moved < kPositionReportStep)
		return;
	fReportedPosition = fPosition;
	float position = static_cast<float>(fPosition);
	BroadcastNewParameterValue(
		TimeSource()->Now(), kPositionParameter, &position, sizeof(position));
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
		kRestartParameter, B_MEDIA_RAW_VIDEO, "Restart", B_BUTTON);
	restart->AddItem(1, "From the start");

	BParameterGroup* stream = web->MakeGroup("Stream");
	char text[96];
	if (info.displayWidth != info.width || info.displayHeight != info.height) {
		snprintf(text, sizeof(text), "Size: %dx%d, shown as %dx%d", info.width, info.height,
			info.displayWidth, info.displayHeight);
	} else
		snprintf(text, sizeof(text), "Size: %dx%d", info.width, info.height);
	stream->MakeNullParameter(kSizeText, B_MEDIA_RAW_VIDEO, text, B_GENERIC);
	snprintf(text, sizeof(text), "Codec: %s", info.codec.c_str());
	stream->MakeNullParameter(kCodecText, B_MEDIA_RAW_VIDEO, text, B_GENERIC);
	snprintf(text, sizeof(text), "Rate: %.2f frames/s", info.frameRate);
	stream->MakeNullParameter(kRateText, B_MEDIA_RAW_VIDEO, text, B_GENERIC);
	stream->MakeNullParameter(kStateText, B_MEDIA_RAW_VIDEO, fStateText.c_str(), B_GENERIC);
	AddPictureControls(web, true);
	return web;
}


status_t
VideoFileNode::GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
{
	if (value == nullptr || ioSize == nullptr || *ioSize < sizeof(int32))
		return B_BAD_VALUE;
	if (lastChange != nullptr)
		*lastChange = fLastChange;
	if (GetPictureControl(id, value, ioSize))
		return B_OK;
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
	if (SetPictureControl(id, when, value, size)) {
		fLastChange = when;
		return;
	}
	int32 choice;
	memcpy(&choice, value, sizeof(choice));
	switch (id) {
		case kPauseParameter:
			if ((choice != 0) == fPaused)
				return;
			fPaused = choice != 0;
			// Playing on from where it stood.
			if (!fPaused) {
				fBased = false;
				fStillPending = false;
			}
			break;
		case kLoopParameter:
			fLoops = choice != 0;
			fReader.SetLoops(fLoops);
			break;
		case kRestartParameter:
			if (choice == 0)
				return;
			// A live stream has no start to go back to: it is opened again.
			if (fReader.StreamInfo().live)
				fReader.Reconnect();
			else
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
