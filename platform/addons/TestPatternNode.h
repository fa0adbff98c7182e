#ifndef _TEST_PATTERN_NODE_H
#define _TEST_PATTERN_NODE_H

#include <BufferProducer.h>
#include <Controllable.h>
#include <MediaEventLooper.h>

#include "ClipData.h"
#include "TestPatternPainter.h"

class BBufferGroup;
class BMediaAddOn;
struct flavor_info;

// The test pattern as a video input: one raw-video output that paints a
// frame every field period into the buffer it is given (the consumer's,
// when the consumer handed over a group, else one of its own), honouring
// the clipping and the buffer's size, and sends it stamped with the
// frame's performance time. The picture and the pattern are its controls.
class TestPatternNode : public BBufferProducer, public BControllable, public BMediaEventLooper {
public:
	TestPatternNode(BMediaAddOn* addOn, const flavor_info* flavor, int32 pattern);
	~TestPatternNode() override;

	BMediaAddOn* AddOn(int32* internalID) const override;

	// The picture it makes when the consumer leaves everything open.
	static const uint32 kDefaultWidth = 640;
	static const uint32 kDefaultHeight = 480;
	static constexpr float kDefaultFieldRate = 29.97f;

	enum {
		kBrightnessParameter = 1,
		kContrastParameter,
		kSaturationParameter,
		kPatternParameter,
		kCounterParameter,
		kRampsNoteParameter
	};

protected:
	void NodeRegistered() override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;
	void SetRunMode(run_mode mode) override;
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

	// Fills the open fields of a raw-video format; false when it cannot
	// be made.
	bool _Complete(media_format* format) const;
	BParameterWeb* _MakeWeb() const;
	void _ProduceFrame(const media_timed_event* event);
	void _ScheduleFrame(bigtime_t lateness);
	status_t _MakeOwnGroup();
	bigtime_t _FramePeriod() const;

	BMediaAddOn* fAddOn;
	int32 fInternalID;
	media_output fOutput;
	bool fConnected;
	bool fFormatChangedBeforeConnect;
	bool fEnabled;
	BBufferGroup* fOwnGroup;
	BBufferGroup* fConsumerGroup;
	BPrivate::ClipRuns fClip;
	// What of the picture fits rows narrower than it, when unclipped.
	BPrivate::ClipRuns fCrop;
	bool fClipped;
	TestPatternPainter fPainter;
	bigtime_t fStartTime;
	uint32 fFrame;
	bigtime_t fProcessingLatency;
	bigtime_t fDownstreamLatency;
	bigtime_t fLastChange;
};

#endif
