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
	~BButton() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 code, const BMessage* dragMessage) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void GetPreferredSize(float* width, float* height) override;

	virtual void MakeDefault(bool flag);
	bool IsDefault() const;

	status_t Invoke(BMessage* message = nullptr) override;

private:
	bool fDefault;
};

#endif
