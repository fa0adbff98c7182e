#ifndef _SCROLL_BAR_H
#define _SCROLL_BAR_H

#include <View.h>

class BMessageRunner;

#define B_V_SCROLL_BAR_WIDTH 14.0f
#define B_H_SCROLL_BAR_HEIGHT 14.0f

// A bar that scrolls its target view: arrows at both ends move the value
// by the small step (repeating while held), a press on the track beside
// the thumb by the large step, dragging the thumb follows the pointer, and
// the wheel moves three small steps a notch. The thumb's length is the
// proportion of the target's contents that it shows. A bar whose range is
// empty is disabled. Its value is the target's scroll position in its
// direction.
class BScrollBar : public BView {
public:
	// Follows its parent's edges along its direction and the far edge
	// across it, as a scroll view places it.
	BScrollBar(
		BRect frame, const char* name, BView* target, float min, float max, orientation direction);
	~BScrollBar() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 code, const BMessage* dragMessage) override;
	void DetachedFromWindow() override;
	void MessageReceived(BMessage* message) override;

	// Kept within the range, in whole pixels; a change is told to
	// ValueChanged.
	void SetValue(float value);
	float Value() const { return fValue; }
	// Scrolls the target to the value.
	virtual void ValueChanged(float newValue);

	// What part of the target's contents it shows, 0 to 1 (0: unknown).
	void SetProportion(float proportion);
	float Proportion() const { return fProportion; }

	void SetRange(float min, float max);
	void GetRange(float* min, float* max) const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;

	void SetTarget(BView* target);
	BView* Target() const { return fTarget; }
	orientation Orientation() const { return fOrientation; }

	// Where the thumb is now, in the bar's coordinates; invalid when the
	// bar is disabled.
	BRect ThumbFrame() const;

private:
	enum part { kNoPart, kDecrementArrow, kIncrementArrow, kTrackBefore, kTrackAfter, kThumb };

	bool _IsEnabled() const { return fMaximum > fMinimum; }
	float _Along(BPoint point) const;
	// A rectangle across the whole bar, from start to end along it.
	BRect _Span(float start, float end) const;
	BRect _ArrowFrame(bool increment) const;
	float _TrackStart() const;
	float _TrackEnd() const;
	float _ThumbLength() const;
	part _PartAt(BPoint where) const;
	// One step of the part held; false when it has nothing more to do.
	bool _Step(part held);
	void _StopRepeating();
	void _DrawArrow(bool increment);

	BView* fTarget;
	orientation fOrientation;
	float fValue;
	float fMinimum;
	float fMaximum;
	float fProportion;
	float fSmallStep;
	float fLargeStep;
	part fHeld;
	// The pointer's distance along the bar from the thumb's start, while
	// the thumb is dragged.
	float fGrabOffset;
	BPoint fPointer;
	BMessageRunner* fRepeater;
};

#endif
