#ifndef _VIDEO_FILE_NODE_H
#define _VIDEO_FILE_NODE_H

#include <string>

#include "VideoFileReader.h"
#include "VideoProducerNode.h"

class BMediaAddOn;
struct flavor_info;

// A video file or network stream as a video input: its frames, decoded a
// little ahead by a reader thread, are converted and scaled into the
// buffer it is given (the consumer's, when it handed over a group) at the
// stream's own pace against the time source, honouring the clipping. A
// frame whose time has passed when a newer one is due is dropped. Pause,
// loop, restart and the position make its web, with the stream's size,
// codec, rate and state as text. A file that fails stops with one line on
// the standard error stream; a live stream that is lost says so in a line
// and is opened again until it is back, and Restart opens it again at once.
class VideoFileNode : public VideoProducerNode {
public:
	VideoFileNode(BMediaAddOn* addOn, const flavor_info* flavor, const char* url);
	~VideoFileNode() override;

	// B_OK when the file or stream opened with a video stream.
	status_t InitCheck() const { return fInitStatus; }

	enum {
		kPauseParameter = 1,
		kLoopParameter,
		kRestartParameter,
		kPositionParameter,
		kSizeText,
		kCodecText,
		kRateText,
		kStateText
	};

protected:
	void NaturalSize(uint32* outWidth, uint32* outHeight) const override;
	bool StreamFormat(media_format* format) const override;
	float NaturalRate() const override;
	void DeinterlacingChanged() override;

	void NodeRegistered() override;
	status_t DeleteHook(BMediaNode* node) override;

	status_t GetParameterValue(
		int32 id, bigtime_t* lastChange, void* value, size_t* ioSize) override;
	void SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size) override;

	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;

private:
	enum { kFrameEvent = BTimedEventQueue::B_USER_EVENT + 1 };

	BParameterWeb* _MakeWeb() const;
	void _PresentDue();
	void _PresentStill();
	void _ScheduleNext();
	bigtime_t _PerformanceTimeOf(double seconds) const;
	void _Restart(double seconds);
	void _ReportPosition();
	// Hands on the packets kept as they came that decode by `seconds`.
	void _KeepPacketsUpTo(double seconds);
	// Gives fUnsent its time, or drops it while no picture that decodes by
	// itself came before it.
	void _StampUnsent();
	// Whether fUnsent, if any, went.
	bool _SendUnsent();
	// Tells of a live stream's losses and returns, and keeps the state in
	// the web.
	void _FollowStatus();
	std::string _StateText(const VideoFileReader::Status& status) const;

	std::string fURL;
	VideoFileReader fReader;
	status_t fInitStatus;
	bool fFailed;

	bool fRunning;
	bool fPaused;
	// A position was set while paused, and its frame is not shown yet.
	bool fStillPending;
	bool fLoops;
	// The performance time at which the stream's time 0 is shown, and the
	// time of the last frame shown.
	bigtime_t fBase;
	bool fBased;
	double fPosition;
	// The position last announced to those who watch the web.
	double fReportedPosition;
	bigtime_t fLastChange;
	// What the web and the standard error stream last said of the stream.
	std::string fStateText;
	int32 fLosses;
	int32 fReopenings;
	// The performance time at which the stream's time 0 is shown, for the
	// packets kept as they came, from the last key frame on.
	bigtime_t fKeptBase;
	bool fKeptBased;
	// The latest time a packet kept as it came was handed on with.
	bigtime_t fLastKept;
	// The packet taken to hand on next, and its time.
	VideoFileReader::KeptPacket fUnsent;
	bigtime_t fUnsentTime;
};

#endif
