#ifndef _TEST_PATTERN_NODE_H
#define _TEST_PATTERN_NODE_H

#include "TestPatternPainter.h"
#include "VideoProducerNode.h"

class BMediaAddOn;
struct flavor_info;

// The test pattern as a video input: it paints a frame every field period
// of the format it was connected in into the buffer it is given, honouring
// the clipping and the buffer's size, and sends it stamped with the frame's
// performance time; for a consumer that keeps its pictures, it paints each
// whole at 640 by 480 as well. The picture and the pattern are its
// controls.
class TestPatternNode : public VideoProducerNode {
public:
	TestPatternNode(BMediaAddOn* addOn, const flavor_info* flavor, int32 pattern);
	~TestPatternNode() override;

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
	void NaturalSize(uint32* outWidth, uint32* outHeight) const override;
	float NaturalRate() const override;
	bigtime_t FramePeriod() const override;

	void NodeRegistered() override;

	status_t GetParameterValue(
		int32 id, bigtime_t* lastChange, void* value, size_t* ioSize) override;
	void SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size) override;

	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;
	status_t PaintPicture(const VideoFrameTarget& target) override;

private:
	enum { kFrameEvent = BTimedEventQueue::B_USER_EVENT + 1 };

	BParameterWeb* _MakeWeb() const;
	void _ProduceFrame(const media_timed_event* event);
	status_t _Paint(const VideoFrameTarget& target, uint32 frame);
	void _ScheduleFrame(bigtime_t lateness);

	TestPatternPainter fPainter;
	bigtime_t fStartTime;
	uint32 fFrame;
	// The frame painted last; none before the first.
	uint32 fPaintedFrame;
	bool fPainted;
	bigtime_t fLastChange;
};

#endif
