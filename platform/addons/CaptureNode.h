#ifndef _CAPTURE_NODE_H
#define _CAPTURE_NODE_H

#include <atomic>
#include <string>
#include <vector>

#include <BufferProducer.h>
#include <Controllable.h>
#include <MediaEventLooper.h>
#include <OS.h>

#include "CaptureDevice.h"
#include "CaptureFrameDecoder.h"
#include "ClipData.h"
#include "VideoFrameConverter.h"

class BBufferGroup;
class BMediaAddOn;
class CaptureDeviceIO;
struct flavor_info;
struct v4l2_event;

// A V4L2 capture device as a video input: one raw-video output into which
// every frame the device delivers is converted and scaled (into the
// consumer's buffer when it handed over a group, else one of its own),
// honouring the clipping and the buffer's size, stamped with the
// performance time of the device's timestamp. The device's formats, sizes
// and rates and its controls make the parameter web.
//
// The control thread never waits for the device: a poll thread waits for
// frames and control events with a bound and wakes the control thread,
// which dequeues what is there. A device that fails or goes stops the
// node's output with one line on the standard error stream.
class CaptureNode : public BBufferProducer, public BControllable, public BMediaEventLooper {
public:
	CaptureNode(
		BMediaAddOn* addOn, const flavor_info* flavor, const char* path, CaptureDeviceIO& io);
	~CaptureNode() override;

	// B_OK when the device opened and answers as a capture device.
	status_t InitCheck() const { return fInitStatus; }

	BMediaAddOn* AddOn(int32* internalID) const override;

	enum {
		kFormatParameter = 1,
		kSizeParameter,
		kRateParameter,
		// Device control i has this id plus i.
		kFirstControlParameter = 100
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
	static status_t _PollThreadEntry(void* data);
	void _PollLoop();
	void _StartPolling();
	void _StopPolling();
	void _Notify(int32 code);

	void _DeviceReady();
	void _HandleControlEvent(const v4l2_event& event);
	void _Fail(status_t status);
	status_t _StartStreaming();
	void _StopStreaming();
	void _ProduceFrame(const CaptureFrame& frame);

	bool _Complete(media_format* format) const;
	void _ReadChoices();
	status_t _Choose(int32 id, int32 index);
	BParameterWeb* _MakeWeb() const;
	status_t _MakeOwnGroup();
	bigtime_t _FramePeriod() const;
	const CaptureControl* _ControlFor(int32 id) const;
	static bool _IsContinuous(const CaptureControl& control);

	BMediaAddOn* fAddOn;
	int32 fInternalID;
	std::string fPath;
	CaptureDeviceIO& fIO;
	CaptureDevice fDevice;
	CaptureFrameDecoder fDecoder;
	VideoFrameConverter fConverter;
	status_t fInitStatus;
	bool fFailed;

	// The choices the web offers and the device's current mode.
	std::vector<CaptureFormat> fFormats;
	std::vector<CaptureSize> fSizes;
	std::vector<CaptureInterval> fIntervals;
	std::vector<CaptureControl> fControls;
	CaptureMode fMode;

	thread_id fPollThread;
	std::atomic<bool> fPollQuit;
	std::atomic<bool> fPollFrames;
	std::atomic<bool> fNoticePending;
	// Counts the starts and stops of streaming: an error that the device
	// reports while streaming is being stopped or started is its answer to
	// that, not a failure.
	std::atomic<uint32> fStreamChanges;
	sem_id fNoticeHandled;

	media_output fOutput;
	bool fConnected;
	bool fEnabled;
	bool fRunning;
	BBufferGroup* fOwnGroup;
	BBufferGroup* fConsumerGroup;
	BPrivate::ClipRuns fClip;
	bool fClipped;
	uint32 fFrame;
	bigtime_t fProcessingLatency;
	bigtime_t fDownstreamLatency;
	bigtime_t fLastChange;
};

#endif
