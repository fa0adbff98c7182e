/*
 * Turns mouse input into one whole-numbered value and scrolls a target view to it. MouseDown()
 * finds the part under the pointer and keeps it in fHeld until the release; arrows and track go
 * through _Step(), once at the press and then on each repeat message, while a held thumb is
 * followed by MouseMoved(). These paths meet in SetValue(), which redraws the bar and calls
 * ValueChanged() to move the target. The geometry is worked out along one axis by _Along() and
 * _Span(), so the same code serves both orientations.
 */
#include <ScrollBar.h>

#include <algorithm>
#include <cmath>

#include <AppDefs.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>

#include "ControlLook.h"

using namespace BPrivate;

namespace {

const uint32 kRepeatMessage = 'srpt';
// A held arrow or track steps once at the press, again after the delay,
// then at every interval.
const bigtime_t kRepeatDelay = 300000;
const bigtime_t kRepeatInterval = 50000;
const float kWheelSteps = 3;
const float kMinimumThumbLength = 12;
const rgb_color kTrackColor = { 200, 200, 200, 255 };
const rgb_color kDisabledTrackColor = { 224, 224, 224, 255 };


uint32
ResizingModeFor(orientation direction)
{
	return direction == B_VERTICAL ? B_FOLLOW_TOP_BOTTOM | B_FOLLOW_RIGHT
								   : B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM;
}

}


BScrollBar::BScrollBar(
	BRect frame, const char* name, BView* target, float min, float max, orientation direction)
	: BView(frame, name, ResizingModeFor(direction), B_WILL_DRAW | B_FRAME_EVENTS),
	  fTarget(nullptr),
	  fOrientation(direction),
	  fValue(0),
	  fMinimum(0),
	  fMaximum(0),
	  fProportion(0),
	  fSmallStep(1),
	  fLargeStep(10),
	  fHeld(kNoPart),
	  fGrabOffset(0),
	  fRepeater(nullptr)
{
	// Draw() paints the whole bounds itself, so erasing the background first would only flicker.
	SetViewColor(B_TRANSPARENT_COLOR);
	// The range comes before the target: if min is 5, the value moves from 0 to 5 while there is
	// no view to scroll.
	SetRange(min, max);
	SetTarget(target);
}


BScrollBar::~BScrollBar()
{
	_StopRepeating();
	SetTarget(nullptr);
}


// #pragma mark - value and range


void
BScrollBar::SetValue(float value)
{
	if (!std::isfinite(value))
		return;
	value = roundf(std::clamp(value, fMinimum, fMaximum));
	if (value == fValue)
		return;
	// Stored before ValueChanged(), so that a call coming back from the target with the same value
	// stops at the comparison above. The range's ends are whole, so rounding after clamping cannot
	// leave the range.
	fValue = value;
	Invalidate();
	ValueChanged(value);
}


void
BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	// Starts from the target's present position, to leave the other direction as it is.
	BPoint where = fTarget->Bounds().LeftTop();
	if (fOrientation == B_HORIZONTAL)
		where.x = newValue;
	else
		where.y = newValue;
	fTarget->ScrollTo(where);
}


void
BScrollBar::SetProportion(float proportion)
{
	if (!std::isfinite(proportion))
		proportion = 0;
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	fProportion = proportion;
	Invalidate();
}


void
BScrollBar::SetRange(float min, float max)
{
	if (!std::isfinite(min) || !std::isfinite(max))
		return;
	fMinimum = roundf(min);
	fMaximum = std::max(roundf(max), fMinimum);
	Invalidate();
	// A value outside the new range goes to its nearer end.
	float value = std::clamp(fValue, fMinimum, fMaximum);
	if (value != fValue) {
		fValue = value;
		ValueChanged(value);
	}
}


void
BScrollBar::GetRange(float* min, float* max) const
{
	if (min != nullptr)
		*min = fMinimum;
	if (max != nullptr)
		*max = fMaximum;
}


void
BScrollBar::SetSteps(float smallStep, float largeStep)
{
	// A step is a whole number of at least 1, so 0.3 becomes 1 and 2.6 becomes 3; a smaller one
	// could be rounded away in SetValue(). Zero, negative and non-finite steps keep the old
	// setting.
	if (std::isfinite(smallStep) && smallStep > 0)
		fSmallStep = roundf(std::max(smallStep, 1.0f));
	if (std::isfinite(largeStep) && largeStep > 0)
		fLargeStep = roundf(std::max(largeStep, 1.0f));
}


void
BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != nullptr)
		*smallStep = fSmallStep;
	if (largeStep != nullptr)
		*largeStep = fLargeStep;
}


void
BScrollBar::SetTarget(BView* target)
{
	// The old target is let go only if it still names this bar. Doing this first also lets the
	// same target be set again without the bar finding itself as the previous one below.
	if (fTarget != nullptr && fTarget->ScrollBar(fOrientation) == this)
		fTarget->_SetScrollBar(nullptr, fOrientation);
	fTarget = target;
	if (target == nullptr)
		return;
	// A target has one bar in each direction.
	if (BScrollBar* previous = target->ScrollBar(fOrientation); previous != nullptr)
		previous->fTarget = nullptr;
	target->_SetScrollBar(this, fOrientation);
}


// #pragma mark - geometry


float
BScrollBar::_Along(BPoint point) const
{
	return fOrientation == B_VERTICAL ? point.y : point.x;
}


BRect
BScrollBar::_Span(float start, float end) const
{
	BRect bounds = Bounds();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, start, bounds.right, end);
	return BRect(start, bounds.top, end, bounds.bottom);
}


BRect
BScrollBar::_ArrowFrame(bool increment) const
{
	BRect bounds = Bounds();
	float length = fOrientation == B_VERTICAL ? bounds.Height() : bounds.Width();
	float breadth = fOrientation == B_VERTICAL ? bounds.Width() : bounds.Height();
	// The arrows are squares at the two ends, edges included. With bounds 14 by 200 on a vertical
	// bar they cover 0 to 14 and 186 to 200, which leaves the track 15 to 185, 171 pixels.
	return increment ? _Span(length - breadth, length) : _Span(0, breadth);
}


float
BScrollBar::_TrackStart() const
{
	return _Along(_ArrowFrame(false).RightBottom()) + 1;
}


float
BScrollBar::_TrackEnd() const
{
	return _Along(_ArrowFrame(true).LeftTop()) - 1;
}


float
BScrollBar::_ThumbLength() const
{
	float track = _TrackEnd() - _TrackStart() + 1;
	float breadth = fOrientation == B_VERTICAL ? Bounds().Width() : Bounds().Height();
	// On a track of 171 a proportion of 0.25 gives 42.75, rounded to 43. A proportion of 0 gives a
	// square thumb instead.
	float length = fProportion > 0 ? roundf(track * fProportion) : breadth + 1;
	return std::min(std::max(length, kMinimumThumbLength), track);
}


BRect
BScrollBar::ThumbFrame() const
{
	float length = _ThumbLength();
	if (!_IsEnabled() || length <= 0)
		return BRect();
	// The thumb's start can move over what the thumb leaves free: 171 - 43 = 128. Value 50 in a
	// range of 0 to 100 puts it at 15 + 64 = 79, and the thumb covers 79 to 121.
	float travel = _TrackEnd() - _TrackStart() + 1 - length;
	float start = _TrackStart()
		+ roundf((fValue - fMinimum) / (fMaximum - fMinimum) * std::max(travel, 0.0f));
	return _Span(start, start + length - 1);
}


BScrollBar::part
BScrollBar::_PartAt(BPoint where) const
{
	if (_ArrowFrame(false).Contains(where))
		return kDecrementArrow;
	if (_ArrowFrame(true).Contains(where))
		return kIncrementArrow;
	BRect thumb = ThumbFrame();
	if (!thumb.IsValid() || !Bounds().Contains(where))
		return kNoPart;
	if (thumb.Contains(where))
		return kThumb;
	return _Along(where) < _Along(thumb.LeftTop()) ? kTrackBefore : kTrackAfter;
}


// #pragma mark - input


void
BScrollBar::MouseDown(BPoint where)
{
	if (!_IsEnabled())
		return;
	fHeld = _PartAt(where);
	fPointer = where;
	if (fHeld == kNoPart)
		return;
	SetMouseEventMask(B_POINTER_EVENTS);
	if (fHeld == kThumb) {
		// Remembers where on the thumb it was grabbed, so that it does not jump to the pointer at
		// the first move.
		fGrabOffset = _Along(where) - _Along(ThumbFrame().LeftTop());
		return;
	}
	if (fHeld == kDecrementArrow || fHeld == kIncrementArrow)
		Invalidate(_ArrowFrame(fHeld == kIncrementArrow));
	// A press that moves nothing, as at the end of the range, starts no repeating.
	if (!_Step(fHeld))
		return;
	BMessage repeat(kRepeatMessage);
	fRepeater = new BMessageRunner(BMessenger(this), &repeat, kRepeatDelay);
}


void
BScrollBar::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (fHeld == kNoPart)
		return;
	fPointer = where;
	if (fHeld != kThumb)
		return;
	float travel = _TrackEnd() - _TrackStart() + 1 - _ThumbLength();
	if (travel <= 0)
		return;
	// The inverse of ThumbFrame(): grabbed 10 below its start and dragged to 121, the thumb gives
	// (121 - 10 - 15) / 128 = 0.75, so value 75 of 0 to 100.
	float fraction = (_Along(where) - fGrabOffset - _TrackStart()) / travel;
	SetValue(fMinimum + std::clamp(fraction, 0.0f, 1.0f) * (fMaximum - fMinimum));
}


void
BScrollBar::MouseUp(BPoint)
{
	// Has to read fHeld before it is cleared, to know which arrow to redraw.
	if (fHeld == kDecrementArrow || fHeld == kIncrementArrow)
		Invalidate(_ArrowFrame(fHeld == kIncrementArrow));
	fHeld = kNoPart;
	_StopRepeating();
}


void
BScrollBar::DetachedFromWindow()
{
	fHeld = kNoPart;
	_StopRepeating();
	BView::DetachedFromWindow();
}


bool
BScrollBar::_Step(part held)
{
	float before = fValue;
	switch (held) {
		case kDecrementArrow:
			SetValue(fValue - fSmallStep);
			break;
		case kIncrementArrow:
			SetValue(fValue + fSmallStep);
			break;
		case kTrackBefore:
		case kTrackAfter: {
			// The track pages until the thumb reaches the pointer.
			BRect thumb = ThumbFrame();
			// Paging also ends when the thumb has passed the pointer, so it never turns back. The
			// caller then drops the runner, and moving the pointer on needs a new press to page
			// again.
			if (!thumb.IsValid() || thumb.Contains(fPointer)
				|| (held == kTrackBefore) != (_Along(fPointer) < _Along(thumb.LeftTop())))
				return false;
			SetValue(fValue + (held == kTrackBefore ? -fLargeStep : fLargeStep));
			break;
		}
		default:
			return false;
	}
	return fValue != before;
}


void
BScrollBar::_StopRepeating()
{
	delete fRepeater;
	fRepeater = nullptr;
}


void
BScrollBar::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kRepeatMessage:
			// A repeat already queued when the runner was deleted arrives here and is ignored.
			if (fRepeater == nullptr)
				return;
			if (!_Step(fHeld)) {
				_StopRepeating();
				return;
			}
			fRepeater->SetInterval(kRepeatInterval);
			return;
		case B_MOUSE_WHEEL_CHANGED: {
			// Taken here whether it moves this bar or not: the wheel
			// scrolls one view only.
			float delta = 0;
			message->FindFloat(
				fOrientation == B_VERTICAL ? "be:wheel_delta_y" : "be:wheel_delta_x", &delta);
			// A delta of 1 with a small step of 5 moves the value by 15. A message without this
			// direction's field leaves delta at 0.
			if (std::isfinite(delta) && delta != 0 && _IsEnabled())
				SetValue(fValue + delta * kWheelSteps * fSmallStep);
			return;
		}
	}
	BView::MessageReceived(message);
}


// #pragma mark - drawing


void
BScrollBar::Draw(BRect)
{
	bool enabled = _IsEnabled();
	BRect bounds = Bounds();
	SetHighColor(enabled ? kTrackColor : kDisabledTrackColor);
	FillRect(bounds);
	SetHighColor(kControlShadow);
	StrokeRect(bounds);
	_DrawArrow(false);
	_DrawArrow(true);

	BRect thumb = ThumbFrame();
	if (!thumb.IsValid())
		return;
	BRect inside = thumb.InsetByCopy(1, 1);
	SetHighColor(kControlFill);
	FillRect(inside);
	DrawBevel(this, inside, false);
	SetHighColor(kControlDark);
	StrokeRect(thumb);
	// Three grip lines across the thumb's middle.
	BPoint middle(floorf((thumb.left + thumb.right) / 2), floorf((thumb.top + thumb.bottom) / 2));
	SetHighColor(kControlShadow);
	for (float offset = -2; offset <= 2; offset += 2) {
		if (fOrientation == B_VERTICAL)
			StrokeLine(BPoint(inside.left + 3, middle.y + offset),
				BPoint(inside.right - 3, middle.y + offset));
		else
			StrokeLine(BPoint(middle.x + offset, inside.top + 3),
				BPoint(middle.x + offset, inside.bottom - 3));
	}
}


void
BScrollBar::_DrawArrow(bool increment)
{
	BRect frame = _ArrowFrame(increment);
	bool pressed = fHeld == (increment ? kIncrementArrow : kDecrementArrow);
	BRect inside = frame.InsetByCopy(1, 1);
	SetHighColor(pressed ? kControlPressed : kControlFill);
	FillRect(inside);
	DrawBevel(this, inside, pressed);
	SetHighColor(kControlShadow);
	StrokeRect(frame);

	// A triangle pointing the way the arrow scrolls, a line a row from its
	// tip, so that it stays crisp at this size.
	BPoint center(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
	const int32 kRows = 4;
	SetHighColor(_IsEnabled() ? kControlDark : kDisabledText);
	for (int32 row = 0; row < kRows; row++) {
		// Row 0 is the tip and each row is two pixels wider, 1 to 7. Incrementing, the rows lie at
		// 2, 1, 0 and -1 from the centre; decrementing, at -1, 0, 1 and 2.
		float along = increment ? kRows / 2 - row : row - kRows / 2 + 1;
		if (fOrientation == B_VERTICAL)
			StrokeLine(
				BPoint(center.x - row, center.y + along), BPoint(center.x + row, center.y + along));
		else
			StrokeLine(
				BPoint(center.x + along, center.y - row), BPoint(center.x + along, center.y + row));
	}
}
