#ifndef _BUTTON_H
#define _BUTTON_H

#include <Control.h>

// A push button: pressed while the mouse holds it, invoked when released
// over it or by Enter and space while it has the focus. The window's
// default button is drawn with a heavier frame and pressed by Enter.
class BButton : public BControl {
public:
	BButton(BRect frame, const char* name, const char* label, BMessage* message,
	    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	    uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BButton();

	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 code, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void GetPreferredSize(float* width, float* height);

	virtual void MakeDefault(bool flag);
	bool IsDefault() const;

	virtual status_t Invoke(BMessage* message = nullptr);

private:
	bool fDefault;
};

#endif
