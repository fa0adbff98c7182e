#include "TestPatternNode.h"

#include <string.h>

#include <Buffer.h>
#include <MediaAddOn.h>
#include <ParameterWeb.h>


namespace {

// Painting a frame takes well under this; the frame is started this early.
const bigtime_t kProcessingLatency = 5000;
const bigtime_t kMaximumProcessingLatency = 50000;

const char*
NameOf(const flavor_info* flavor)
{
	return flavor != nullptr && flavor->name != nullptr ? flavor->name : "Test Pattern";
}

} // namespace


TestPatternNode::TestPatternNode(BMediaAddOn* addOn, const flavor_info* flavor, int32 pattern)
	: BMediaNode(NameOf(flavor)),
	  VideoProducerNode(NameOf(flavor), addOn, flavor != nullptr ? flavor->internal_id : 0,
		  kProcessingLatency, kMaximumProcessingLatency),
	  fStartTime(0),
	  fFrame(0),
	  fPaintedFrame(0),
	  fPainted(false),
	  fLastChange(0)
{
	fPainter.SetPattern(pattern);
	fPainter.SetShowsCounter(true);
}


TestPatternNode::~TestPatternNode()
{
	// The control thread paints with the painter; it ends first.
	Quit();
}


void
TestPatternNode::NaturalSize(uint32* outWidth, uint32* outHeight) const
{
	*outWidth = kDefaultWidth;
	*outHeight = kDefaultHeight;
}


float
TestPatternNode::NaturalRate() const
{
	return kDefaultFieldRate;
}


bigtime_t
TestPatternNode::FramePeriod() const
{
	// Frames come at the rate of the format the consumer agreed to.
	float rate = OutputFormat().u.raw_video.field_rate;
	// A rate left open is 0, which would divide by zero below.
	if (rate <= 0)
		rate = kDefaultFieldRate;
	// The fraction is cut off: 29.97 fields a second give 33366 microseconds.
	return static_cast<bigtime_t>(1000000.0 / rate);
}


void
TestPatternNode::NodeRegistered()
{
	SetParameterWeb(_MakeWeb());
	VideoProducerNode::NodeRegistered();
}


status_t
TestPatternNode::GetParameterValue(int32 id, bigtime_t* lastChange, void* value, size_t* ioSize)
{
	if (value == nullptr || ioSize == nullptr)
		return B_BAD_VALUE;
	// One time serves all parameters: a change to any of them moves it.
	if (lastChange != nullptr)
		*lastChange = fLastChange;
	switch (id) {
		case kBrightnessParameter:
		case kContrastParameter:
		case kSaturationParameter: {
			if (*ioSize < sizeof(float))
				return B_NO_MEMORY;
			float result = id == kBrightnessParameter ? fPainter.Brightness()
				: id == kContrastParameter            ? fPainter.Contrast()
													  : fPainter.Saturation();
			memcpy(value, &result, sizeof(result));
			*ioSize = sizeof(result);
			return B_OK;
		}
		case kPatternParameter:
		case kCounterParameter: {
			if (*ioSize < sizeof(int32))
				return B_NO_MEMORY;
			int32 result = id == kPatternParameter ? fPainter.CurrentPattern()
												   : (fPainter.ShowsCounter() ? 1 : 0);
			memcpy(value, &result, sizeof(result));
			*ioSize = sizeof(result);
			return B_OK;
		}
	}
	return B_BAD_VALUE;
}


// A value that is null, too short, for an unknown id or an unknown pattern returns early, so
// neither the change time nor the listeners see it.
void
TestPatternNode::SetParameterValue(int32 id, bigtime_t when, const void* value, size_t size)
{
	if (value == nullptr)
		return;
	switch (id) {
		case kBrightnessParameter:
		case kContrastParameter:
		case kSaturationParameter: {
			if (size < sizeof(float))
				return;
			float newValue;
			memcpy(&newValue, value, sizeof(newValue));
			if (id == kBrightnessParameter)
				fPainter.SetBrightness(newValue);
			else if (id == kContrastParameter)
				fPainter.SetContrast(newValue);
			else
				fPainter.SetSaturation(newValue);
			break;
		}
		case kPatternParameter: {
			if (size < sizeof(int32))
				return;
			int32 pattern;
			memcpy(&pattern, value, sizeof(pattern));
			// Read before SetPattern overwrites it, to tell whether the ramps come or go.
			int32 previous = fPainter.CurrentPattern();
			if (fPainter.SetPattern(pattern) != B_OK)
				return;
			// The ramps have a control of their own: the web changes.
			bool rampsBefore = previous == TestPatternPainter::kRamps;
			bool rampsNow = pattern == TestPatternPainter::kRamps;
			if (rampsBefore != rampsNow)
				SetParameterWeb(_MakeWeb());
			break;
		}
		case kCounterParameter: {
			if (size < sizeof(int32))
				return;
			int32 shows;
			memcpy(&shows, value, sizeof(shows));
			fPainter.SetShowsCounter(shows != 0);
			break;
		}
		default:
			return;
	}
	fLastChange = when;
	BroadcastNewParameterValue(when, id, const_cast<void*>(value), size);
}


// Builds a new web on each call, since its contents depend on the current pattern; SetParameterWeb
// takes it over. The continuous ranges are those the painter clamps to.
BParameterWeb*
TestPatternNode::_MakeWeb() const
{
	BParameterWeb* web = new BParameterWeb;
	BParameterGroup* picture = web->MakeGroup("Picture");
	picture->MakeContinuousParameter(
		kBrightnessParameter, B_MEDIA_RAW_VIDEO, "Brightness", B_BRIGHTNESS, "%", -100, 100, 1);
	picture->MakeContinuousParameter(
		kContrastParameter, B_MEDIA_RAW_VIDEO, "Contrast", B_CONTRAST, "%", 0, 200, 1);
	picture->MakeContinuousParameter(
		kSaturationParameter, B_MEDIA_RAW_VIDEO, "Saturation", B_SATURATION, "%", 0, 200, 1);

	BParameterGroup* pattern = web->MakeGroup("Pattern");
	BDiscreteParameter* choice = pattern->MakeDiscreteParameter(
		kPatternParameter, B_MEDIA_RAW_VIDEO, "Pattern", B_GENERIC);
	choice->AddItem(TestPatternPainter::kColorBars, "Colour bars");
	choice->AddItem(TestPatternPainter::kGrid, "Grid");
	choice->AddItem(TestPatternPainter::kRamps, "Ramps");
	BDiscreteParameter* counter = pattern->MakeDiscreteParameter(
		kCounterParameter, B_MEDIA_RAW_VIDEO, "Frame counter", B_ENABLE);
	counter->AddItem(0, "Off");
	counter->AddItem(1, "On");
	if (fPainter.CurrentPattern() == TestPatternPainter::kRamps) {
		pattern->MakeNullParameter(kRampsNoteParameter, B_MEDIA_RAW_VIDEO,
			"Ramps: red, green, blue and grey, dark to light", B_GENERIC);
	}
	return web;
}


void
TestPatternNode::HandleEvent(const media_timed_event* event, bigtime_t lateness, bool realTimeEvent)
{
	switch (event->type) {
		case BTimedEventQueue::B_START:
			EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFrameEvent);
			fStartTime = event->event_time;
			fFrame = 0;
			EventQueue()->AddEvent(media_timed_event(fStartTime, kFrameEvent));
			break;
		case BTimedEventQueue::B_STOP:
			EventQueue()->FlushEvents(0, BTimedEventQueue::B_ALWAYS, true, kFrameEvent);
			break;
		case kFrameEvent:
			if (RunState() != B_STARTED)
				break;
			_ProduceFrame(event);
			_ScheduleFrame(lateness);
			break;
		default:
			VideoProducerNode::HandleEvent(event, lateness, realTimeEvent);
			break;
	}
}


void
TestPatternNode::_ProduceFrame(const media_timed_event* event)
{
	VideoFrameTarget target;
	if (BBuffer* buffer = NextBuffer(&target)) {
		fPainted = _Paint(target, fFrame) == B_OK;
		fPaintedFrame = fFrame;
		SendPainted(buffer, event->event_time, fFrame);
	}
	// The screen's frame goes first: keeping costs it nothing.
	if (BBuffer* picture = NextPicture(&target)) {
		_Paint(target, fFrame);
		SendPicture(picture, event->event_time, fFrame);
	}
}


status_t
TestPatternNode::_Paint(const VideoFrameTarget& target, uint32 frame)
{
	return fPainter.Paint(target.base, target.sizeAvailable, target.lineWidth, target.lineCount,
		target.bytesPerRow, target.space, target.clip, frame);
}


status_t
TestPatternNode::PaintPicture(const VideoFrameTarget& target)
{
	if (!fPainted)
		return VideoProducerNode::PaintPicture(target);
	return _Paint(target, fPaintedFrame);
}


// Counts on to the next frame and places it from the start time, not from the event just handled,
// so that delays don't add up. With a period of 33366 and a lateness of 100000, frame 10 is
// followed by 13: one step, plus 100000 / 33366 = 2 skipped. It is due 433758 microseconds after
// the start. The counter and the square jump along, as they are painted from fFrame.
void
TestPatternNode::_ScheduleFrame(bigtime_t lateness)
{
	bigtime_t period = FramePeriod();
	fFrame++;
	// Frames that could only come too late are skipped.
	if (lateness > period)
		fFrame += static_cast<uint32>(lateness / period);
	bigtime_t next = fStartTime + static_cast<bigtime_t>(fFrame) * period;
	EventQueue()->AddEvent(media_timed_event(next, kFrameEvent));
}
