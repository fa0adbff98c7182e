#ifndef _CONTROL_H
#define _CONTROL_H

#include <string>

#include <Invoker.h>
#include <View.h>

enum { B_CONTROL_OFF = 0, B_CONTROL_ON = 1 };

// A view that the user sets: a label, an int32 value and an enabled state.
// Invoke() sends a copy of the message with "when", "source" and
// "be:value" added; without a target of its own it goes to the window.
class BControl : public BView, public BInvoker {
public:
	BControl(BRect frame, const char* name, const char* label, BMessage* message,
		uint32 resizingMode, uint32 flags);
	~BControl() override;

	void AttachedToWindow() override;
	void MakeFocus(bool focusState = true) override;

	virtual void SetLabel(const char* label);
	const char* Label() const;

	virtual void SetValue(int32 value);
	int32 Value() const;

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;

	status_t Invoke(BMessage* message = nullptr) override;

protected:
	// Changes the value without drawing it again.
	void SetValueNoUpdate(int32 value);
	bool IsTracking() const;
	void SetTracking(bool state);

private:
	std::string fLabel;
	int32 fValue;
	bool fEnabled;
	bool fTracking;
};

#endif
