/*
 * Implements a horizontal slider whose integer value is kept between two sorted limits. BarFrame
 * lays out the bar, ThumbFrame places the thumb on it from the value, and ValueForPoint turns a
 * pointer position back into a value; drawing and mouse handling share these three, so they have
 * to agree. Mouse input passes through _ChangeTo, which sends the modification message for each
 * real change, while Invoke reports the final value on release. Keys change the value directly and
 * invoke at once.
 */
#include <Slider.h>

#include <algorithm>
#include <cmath>

#include <Message.h>
#include <OS.h>

#include "ControlLook.h"

using namespace BPrivate;

namespace {

const float kThumbWidth = 11;
const float kThumbHeight = 16;
const float kBarHeight = 6;
const float kSideMargin = 6;

}


BSlider::BSlider(BRect frame, const char* name, const char* label, BMessage* message,
	int32 minValue, int32 maxValue, thumb_style thumbType, uint32 resizingMode, uint32 flags)
	: BControl(frame, name, label, message, resizingMode, flags),
	  fModificationMessage(nullptr),
	  fMinimum(std::min(minValue, maxValue)),
	  fMaximum(std::max(minValue, maxValue)),
	  fKeyIncrement(1),
	  fHashMarks(B_HASH_MARKS_NONE),
	  fHashMarkCount(0),
	  fThumbStyle(thumbType),
	  fGrabOffset(0)
{
	// The limits may be given in either order, as they were sorted above; the slider starts at the
	// lower one.
	SetValueNoUpdate(fMinimum);
}


BSlider::~BSlider()
{
	delete fModificationMessage;
}


void
BSlider::GetPreferredSize(float* width, float* height)
{
	BFont font;
	GetFont(&font);
	// With a line height of 14, a slider with label and limit labels wants 16 + 4 + 16 + 16 = 52.
	// The width is not reported below the present one, so fitting to it cannot make the slider
	// narrower.
	float lineHeight = LineHeight(font);
	float wanted = std::max(ceilf(font.StringWidth(Label())),
		ceilf(font.StringWidth(fMinLabel.c_str()) + font.StringWidth(fMaxLabel.c_str())) + 16);
	if (width != nullptr)
		*width = std::max(std::max(wanted, 120.0f), Bounds().Width());
	if (height != nullptr) {
		float total = kThumbHeight + 4;
		if (Label()[0] != '\0')
			total += lineHeight + 2;
		if (!fMinLabel.empty() || !fMaxLabel.empty())
			total += lineHeight + 2;
		*height = total;
	}
}


BRect
BSlider::BarFrame() const
{
	BFont font;
	GetFont(&font);
	BRect bounds = Bounds();
	// Centres the 6 high bar on the 16 high thumb: without a label its top is 2 + 5 = 7 below the
	// top of the bounds.
	float top = bounds.top + 2 + (kThumbHeight - kBarHeight) / 2;
	if (Label()[0] != '\0')
		top += LineHeight(font) + 2;
	return BRect(bounds.left + kSideMargin, top, bounds.right - kSideMargin, top + kBarHeight - 1);
}


float
BSlider::Position() const
{
	// Equal limits would divide by zero below.
	if (fMaximum == fMinimum)
		return 0;
	return float(Value() - fMinimum) / float(fMaximum - fMinimum);
}


void
BSlider::SetPosition(float position)
{
	position = std::clamp(position, 0.0f, 1.0f);
	// Rounds to the nearest value, halves away from zero: with limits 0 and 10, position 0.25
	// gives 2.5 and so 3.
	SetValue(fMinimum + (int32)lroundf(position * float(fMaximum - fMinimum)));
}


BRect
BSlider::ThumbFrame() const
{
	BRect bar = BarFrame();
	// The thumb's left edge travels the bar's width less its own. With bounds 200 wide the bar
	// runs from 6 to 194 and travel is 178, so position 0.5 puts the thumb at 95 to 105.
	float travel = bar.Width() - kThumbWidth + 1;
	float left = floorf(bar.left + Position() * travel + 0.5f);
	float top = floorf(bar.top + (kBarHeight - kThumbHeight) / 2);
	return BRect(left, top, left + kThumbWidth - 1, top + kThumbHeight - 1);
}


int32
BSlider::ValueForPoint(BPoint point) const
{
	BRect bar = BarFrame();
	float travel = bar.Width() - kThumbWidth + 1;
	// A bar no wider than the thumb leaves no travel to divide by.
	if (travel <= 0)
		return fMinimum;
	// Inverse of ThumbFrame, with the point taken as the thumb's middle: for travel 178 and a bar
	// starting at 6, x = 100.5 gives (100.5 - 6 - 5.5) / 178 = 0.5. Points beyond the bar's ends
	// clamp to the limits.
	float position = (point.x - bar.left - kThumbWidth / 2) / travel;
	position = std::clamp(position, 0.0f, 1.0f);
	return fMinimum + (int32)lroundf(position * float(fMaximum - fMinimum));
}


void
BSlider::SetValue(int32 value)
{
	value = std::clamp(value, fMinimum, fMaximum);
	// Compared after clamping, so pushing past a limit the slider already stands at does nothing.
	if (value == Value())
		return;
	BControl::SetValue(value);
}


void
BSlider::Draw(BRect)
{
	BRect bounds = Bounds();
	SetHighColor(ViewColor());
	FillRect(bounds);
	BFont font;
	GetFont(&font);
	bool enabled = IsEnabled();
	rgb_color text = enabled ? ui_color(B_CONTROL_TEXT_COLOR) : kDisabledText;

	SetDrawingMode(B_OP_OVER);
	SetHighColor(text);
	if (Label()[0] != '\0')
		DrawString(Label(), BPoint(bounds.left + kSideMargin / 2, bounds.top + Baseline(font)));

	BRect bar = BarFrame();
	BRect thumb = ThumbFrame();
	SetDrawingMode(B_OP_COPY);
	SetHighColor(kControlShadow);
	FillRect(bar);
	BRect filled(bar.left, bar.top, thumb.left, bar.bottom);
	SetHighColor(enabled ? rgb_color { 102, 152, 203, 255 } : kControlPressed);
	FillRect(filled.InsetByCopy(1, 1));
	DrawBevel(this, bar, true);

	// At least two marks are needed, since the spacing divides by the count less one. The marks
	// use the travel of the thumb's middle, so the first and last stand where the middle is at the
	// limits. They are drawn before the thumb, which covers what falls under it.
	if (fHashMarks != B_HASH_MARKS_NONE && fHashMarkCount > 1) {
		SetHighColor(kControlShadow);
		float travel = bar.Width() - kThumbWidth + 1;
		for (int32 i = 0; i < fHashMarkCount; i++) {
			float x = floorf(bar.left + kThumbWidth / 2 + travel * i / (fHashMarkCount - 1));
			if ((fHashMarks & B_HASH_MARKS_TOP) != 0)
				StrokeLine(BPoint(x, thumb.top - 1), BPoint(x, bar.top - 2));
			if ((fHashMarks & B_HASH_MARKS_BOTTOM) != 0)
				StrokeLine(BPoint(x, bar.bottom + 2), BPoint(x, thumb.bottom + 1));
		}
	}

	if (fThumbStyle == B_TRIANGLE_THUMB) {
		// A pointer under the bar, its tip on the value.
		float middle = floorf((thumb.left + thumb.right) / 2);
		BPoint tip(middle, bar.bottom - 1);
		BPoint left(thumb.left, thumb.bottom);
		BPoint right(thumb.right, thumb.bottom);
		SetHighColor(enabled ? kControlFill : kControlPressed);
		FillTriangle(tip, left, right);
		SetHighColor(enabled ? kControlDark : kControlShadow);
		StrokeTriangle(tip, left, right);
	} else {
		SetHighColor(enabled ? kControlFill : kControlPressed);
		FillRect(thumb);
		SetHighColor(enabled ? kControlDark : kControlShadow);
		StrokeRect(thumb);
		DrawBevel(this, thumb.InsetByCopy(1, 1), false);
		float middle = floorf((thumb.left + thumb.right) / 2);
		SetHighColor(kControlShadow);
		StrokeLine(BPoint(middle, thumb.top + 4), BPoint(middle, thumb.bottom - 4));
	}
	if (IsFocus() && enabled) {
		SetHighColor(kFocusColor);
		StrokeLine(BPoint(thumb.left, thumb.bottom + 2), BPoint(thumb.right, thumb.bottom + 2));
	}

	if (!fMinLabel.empty() || !fMaxLabel.empty()) {
		SetDrawingMode(B_OP_OVER);
		SetHighColor(text);
		float y = thumb.bottom + 3 + Baseline(font);
		DrawString(fMinLabel.c_str(), BPoint(bar.left, y));
		DrawString(fMaxLabel.c_str(), BPoint(bar.right - font.StringWidth(fMaxLabel.c_str()), y));
		SetDrawingMode(B_OP_COPY);
	}
}


// Sends the modification message only when the clamped value really differs, so dragging within
// one step or beyond a limit stays silent.
void
BSlider::_ChangeTo(int32 value, bool modification)
{
	int32 before = Value();
	SetValue(value);
	if (Value() == before)
		return;
	if (modification && fModificationMessage != nullptr)
		BControl::Invoke(fModificationMessage);
}


void
BSlider::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	BRect thumb = ThumbFrame();
	// Grabbing the thumb keeps it where it was taken; a press on the bar
	// brings the thumb's middle to the pointer.
	fGrabOffset = thumb.Contains(where) ? where.x - (thumb.left + kThumbWidth / 2) : 0;
	SetTracking(true);
	SetMouseEventMask(B_POINTER_EVENTS);
	_ChangeTo(ValueForPoint(BPoint(where.x - fGrabOffset, where.y)), true);
}


void
BSlider::MouseMoved(BPoint where, uint32, const BMessage*)
{
	if (!IsTracking())
		return;
	_ChangeTo(ValueForPoint(BPoint(where.x - fGrabOffset, where.y)), true);
}


void
BSlider::MouseUp(BPoint where)
{
	if (!IsTracking())
		return;
	// The release point counts as a last move. Invoke then runs once with tracking already off,
	// even if the value is the one the press started from.
	_ChangeTo(ValueForPoint(BPoint(where.x - fGrabOffset, where.y)), true);
	SetTracking(false);
	Invoke();
}


void
BSlider::KeyDown(const char* bytes, int32 numBytes)
{
	if (numBytes != 1 || !IsEnabled()) {
		BControl::KeyDown(bytes, numBytes);
		return;
	}
	int32 value = Value();
	switch (bytes[0]) {
		case B_LEFT_ARROW:
		case B_DOWN_ARROW:
			value -= fKeyIncrement;
			break;
		case B_RIGHT_ARROW:
		case B_UP_ARROW:
			value += fKeyIncrement;
			break;
		case B_HOME:
			value = fMinimum;
			break;
		case B_END:
			value = fMaximum;
			break;
		default:
			BControl::KeyDown(bytes, numBytes);
			return;
	}
	// SetValue clamps, so the result has to be compared with the old value; an arrow key pressed
	// at the limit does not invoke.
	int32 before = Value();
	SetValue(value);
	if (Value() != before)
		Invoke();
}


void
BSlider::SetModificationMessage(BMessage* message)
{
	// The slider owns the message. Setting the same pointer again must not delete the message it
	// goes on using.
	if (message == fModificationMessage)
		return;
	delete fModificationMessage;
	fModificationMessage = message;
}


BMessage*
BSlider::ModificationMessage() const
{
	return fModificationMessage;
}


void
BSlider::SetLimits(int32 minimum, int32 maximum)
{
	fMinimum = std::min(minimum, maximum);
	fMaximum = std::max(minimum, maximum);
	// Brings the value within the new limits without sending a message.
	int32 value = std::clamp(Value(), fMinimum, fMaximum);
	SetValueNoUpdate(value);
	Invalidate();
}


void
BSlider::GetLimits(int32* minimum, int32* maximum) const
{
	if (minimum != nullptr)
		*minimum = fMinimum;
	if (maximum != nullptr)
		*maximum = fMaximum;
}


void
BSlider::SetKeyIncrementValue(int32 value)
{
	// An increment below 1 would stop the arrow keys or turn them round.
	fKeyIncrement = std::max(value, int32(1));
}


int32
BSlider::KeyIncrementValue() const
{
	return fKeyIncrement;
}


void
BSlider::SetLimitLabels(const char* minLabel, const char* maxLabel)
{
	// Null counts as empty; with both labels empty, GetPreferredSize and Draw leave out their
	// line.
	fMinLabel = minLabel != nullptr ? minLabel : "";
	fMaxLabel = maxLabel != nullptr ? maxLabel : "";
	Invalidate();
}


const char*
BSlider::MinLimitLabel() const
{
	return fMinLabel.c_str();
}


const char*
BSlider::MaxLimitLabel() const
{
	return fMaxLabel.c_str();
}


void
BSlider::SetHashMarks(hash_mark_location where)
{
	fHashMarks = where;
	Invalidate();
}


hash_mark_location
BSlider::HashMarks() const
{
	return fHashMarks;
}


void
BSlider::SetHashMarkCount(int32 count)
{
	fHashMarkCount = std::max(count, int32(0));
	Invalidate();
}


int32
BSlider::HashMarkCount() const
{
	return fHashMarkCount;
}
