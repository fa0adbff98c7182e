#ifndef _SLIDER_H
#define _SLIDER_H

#include <string>

#include <Control.h>

enum hash_mark_location {
	B_HASH_MARKS_NONE = 0,
	B_HASH_MARKS_TOP = 1,
	B_HASH_MARKS_LEFT = 1,
	B_HASH_MARKS_BOTTOM = 2,
	B_HASH_MARKS_RIGHT = 2,
	B_HASH_MARKS_BOTH = 3
};

enum thumb_style { B_BLOCK_THUMB, B_TRIANGLE_THUMB };

// A horizontal bar with a thumb for a value between two limits. Dragging
// the thumb (or a press on the bar) sends the modification message at
// every change and invokes once when the button is released; the arrow
// keys move it by the key increment, Home and End to the limits, and
// invoke at once.
class BSlider : public BControl {
public:
	BSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minValue,
		int32 maxValue, thumb_style thumbType = B_BLOCK_THUMB,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_NAVIGABLE | B_WILL_DRAW | B_FRAME_EVENTS);
	~BSlider() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 code, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	// Kept within the limits.
	void SetValue(int32 value) override;
	virtual int32 ValueForPoint(BPoint point) const;
	// 0 at the minimum, 1 at the maximum.
	float Position() const;
	void SetPosition(float position);

	// Owned by the slider; null for none.
	virtual void SetModificationMessage(BMessage* message);
	BMessage* ModificationMessage() const;

	void SetLimits(int32 minimum, int32 maximum);
	void GetLimits(int32* minimum, int32* maximum) const;
	void SetKeyIncrementValue(int32 value);
	int32 KeyIncrementValue() const;
	void SetLimitLabels(const char* minLabel, const char* maxLabel);
	const char* MinLimitLabel() const;
	const char* MaxLimitLabel() const;
	void SetHashMarks(hash_mark_location where);
	hash_mark_location HashMarks() const;
	void SetHashMarkCount(int32 count);
	int32 HashMarkCount() const;

	BRect BarFrame() const;
	BRect ThumbFrame() const;

private:
	void _ChangeTo(int32 value, bool modification);

	BMessage* fModificationMessage;
	int32 fMinimum;
	int32 fMaximum;
	int32 fKeyIncrement;
	std::string fMinLabel;
	std::string fMaxLabel;
	hash_mark_location fHashMarks;
	int32 fHashMarkCount;
	thumb_style fThumbStyle;
	float fGrabOffset;
};

#endif
