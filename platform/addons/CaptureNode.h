#ifndef _CAPTURE_NODE_H
#define _CAPTURE_NODE_H

#include <atomic>
#include <string>
#include <vector>

#include <OS.h>

#include "CaptureDevice.h"
#include "CaptureFrameDecoder.h"
#include "FieldWeaver.h"
#include "PictureFilter.h"
#include "VideoProducerNode.h"

class BMediaAddOn;
class CaptureDeviceIO;
struct flavor_info;
struct v4l2_event;

// A V4L2 capture device as a video input: every frame the device delivers
// is converted and scaled into the producer's output, stamped with the
// performance time of the device's timestamp. The device is asked for
// progressive frames where it has them; fields are made into frames (woven,
// interleaved) and deinterlaced, a picture for every field, the second half
// a frame after the first. The device's formats, sizes and rates and its
// controls make the parameter web, with the picture's controls.
//
// The control thread never waits for the device: a poll thread waits for
// frames and control events with a bound and wakes the control thread,
// which dequeues what is there. A device that fails or goes stops the
// node's output with one line on the standard error stream.
class CaptureNode : public VideoProducerNode {
public:
	CaptureNode(
		BMediaAddOn* addOn, const flavor_info* flavor, const char* path, CaptureDeviceIO& io);
	~CaptureNode() override;

	// B_OK when the device opened and answers as a capture device.
	status_t InitCheck() const { return fInitStatus; }

	enum {
		kFormatParameter = 1,
		kSizeParameter,
		kRateParameter,
		// Device control i has this id plus i.
		kFirstControlParameter = 100
	};

protected:
	void NaturalSize(uint32* outWidth, uint32* outHeight) const override;
	float NaturalRate() const override;
	void ProducingChanged(bool producing) override;
	bool StreamFormat(media_format* format) const override;

	void NodeRegistered() override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;
	status_t DeleteHook(BMediaNode* node) override;

	status_t GetParameterValue(
		int32 id, bigtime_t* lastChange, void* value, size_t* ioSize) override;
	void SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size) override;

	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;

private:
	enum { kFieldEvent = BTimedEventQueue::B_USER_EVENT + 1 };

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
	void _DequeueFields();
	void _ProduceFrame(const CaptureFrame& frame);
	void _ShowPicture(const AVFrame* picture, bigtime_t startTime);
	void _DropPictures();
	CaptureMode _WithFields(const CaptureMode& wanted);

	void _ReadChoices();
	status_t _Choose(int32 id, int32 index);
	BParameterWeb* _MakeWeb() const;
	const CaptureControl* _ControlFor(int32 id) const;
	static bool _IsContinuous(const CaptureControl& control);

	std::string fPath;
	CaptureDeviceIO& fIO;
	CaptureDevice fDevice;
	CaptureFrameDecoder fDecoder;
	FieldWeaver fWeaver;
	PictureFilter fFilter;
	// The picture of a second field, shown at its start time.
	AVFrame* fHeldField;
	bigtime_t fHeldStart;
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

	bool fRunning;
	bigtime_t fLastChange;
};

#endif
