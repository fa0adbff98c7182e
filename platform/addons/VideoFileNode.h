#ifndef _VIDEO_FILE_NODE_H
#define _VIDEO_FILE_NODE_H

#include <string>

#include <BufferProducer.h>
#include <Controllable.h>
#include <MediaEventLooper.h>

#include "ClipData.h"
#include "VideoFileReader.h"
#include "VideoFrameConverter.h"

class BBufferGroup;
class BMediaAddOn;
struct flavor_info;

// A video file or network stream as a video input: its frames, decoded a
// little ahead by a reader thread, are converted and scaled into the
// buffer it is given (the consumer's, when it handed over a group) at the
// stream's own pace against the time source, honouring the clipping. A
// frame whose time has passed when a newer one is due is dropped. Pause,
// loop, restart and the position make its web, with the stream's size,
// codec and rate as text. A stream that fails stops with one line on the
// standard error stream.
class VideoFileNode : public BBufferProducer, public BControllable, public BMediaEventLooper {
public:
	VideoFileNode(BMediaAddOn* addOn, const flavor_info* flavor, const char* url);
	~VideoFileNode() override;

	// B_OK when the file or stream opened with a video stream.
	status_t InitCheck() const { return fInitStatus; }

	BMediaAddOn* AddOn(int32* internalID) const override;

	enum {
		kPauseParameter = 1,
		kLoopParameter,
		kRestartParameter,
		kPositionParameter,
		kSizeText,
		kCodecText,
		kRateText
	};

protected:
	void NodeRegistered() override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;
	status_t DeleteHook(BMediaNode* node) override;

	status_t FormatSuggestionRequested(
		media_type type, int32 quality, media_format* format) override;
	status_t FormatProposal(const media_source& output, media_format* format) override;
	status_t FormatChangeRequested(const media_source& source, const media_destination& destination,
		media_format* ioFormat, int32* _deprecated_) override;
	status_t GetNextOutput(int32* cookie, media_output* outOutput) override;
	status_t DisposeOutputCookie(int32 cookie) override;
	status_t SetBufferGroup(const media_source& forSource, BBufferGroup* group) override;
	status_t VideoClippingChanged(const media_source& forSource, int16 numShorts, int16* clipData,
		const media_video_display_info& display, int32* _deprecated_) override;
	status_t GetLatency(bigtime_t* outLatency) override;
	status_t PrepareToConnect(const media_source& what, const media_destination& where,
		media_format* format, media_source* outSource, char* outName) override;
	void Connect(status_t error, const media_source& source, const media_destination& destination,
		const media_format& format, char* ioName) override;
	void Disconnect(const media_source& what, const media_destination& where) override;
	void LateNoticeReceived(
		const media_source& what, bigtime_t howMuch, bigtime_t performanceTime) override;
	void EnableOutput(const media_source& what, bool enabled, int32* _deprecated_) override;

	status_t GetParameterValue(
		int32 id, bigtime_t* lastChange, void* value, size_t* ioSize) override;
	void SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size) override;

	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;

private:
	enum { kFrameEvent = BTimedEventQueue::B_USER_EVENT + 1 };

	bool _Complete(media_format* format) const;
	BParameterWeb* _MakeWeb() const;
	void _PresentDue();
	void _Present(AVFrame* frame, bigtime_t startTime);
	void _ScheduleNext();
	bigtime_t _PerformanceTimeOf(double seconds) const;
	void _Restart(double seconds);
	status_t _MakeOwnGroup();
	bigtime_t _FramePeriod() const;

	BMediaAddOn* fAddOn;
	int32 fInternalID;
	std::string fURL;
	VideoFileReader fReader;
	VideoFrameConverter fConverter;
	status_t fInitStatus;
	bool fFailed;

	media_output fOutput;
	bool fConnected;
	bool fEnabled;
	bool fRunning;
	bool fPaused;
	bool fLoops;
	BBufferGroup* fOwnGroup;
	BBufferGroup* fConsumerGroup;
	BPrivate::ClipRuns fClip;
	bool fClipped;
	// The performance time at which the stream's time 0 is shown, and the
	// time of the last frame shown.
	bigtime_t fBase;
	bool fBased;
	double fPosition;
	double fPausedAt;
	uint32 fFrame;
	bigtime_t fLastChange;
};

#endif
