#ifndef _ALERT_H
#define _ALERT_H

#include <memory>
#include <vector>

#include <OS.h>
#include <Window.h>

class BButton;
class BInvoker;

namespace BPrivate {
class AlertView;
}

enum alert_type { B_EMPTY_ALERT = 0, B_INFO_ALERT, B_IDEA_ALERT, B_WARNING_ALERT, B_STOP_ALERT };

// A small modal window with an icon for its kind, a text wrapped to its
// width and up to three buttons in a row at the bottom right, the last of
// them the default (Enter presses it). The alert deletes itself when a
// button is pressed.
class BAlert : public BWindow {
public:
	BAlert(const char* title, const char* text, const char* button0, const char* button1 = nullptr,
		const char* button2 = nullptr, button_width width = B_WIDTH_AS_USUAL,
		alert_type type = B_INFO_ALERT);
	~BAlert() override;

	// Shows the alert and waits for a button, deletes the alert and returns
	// the button's index (-1 when the alert closed without one). A window
	// that waits goes on drawing; messages to it wait in its queue.
	int32 Go();
	// Shows the alert and returns at once; the pressed button's index goes
	// as "which" in a copy of invoker's message to its target. The alert
	// takes invoker (null for none).
	status_t Go(BInvoker* invoker);

	BButton* ButtonAt(int32 index) const;
	// A key that presses the button as a click does.
	void SetShortcut(int32 index, char key);
	char Shortcut(int32 index) const;

	void MessageReceived(BMessage* message) override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;

private:
	struct Outcome {
		sem_id done = -1;
		int32 which = -1;
	};

	void _Press(int32 index);

	std::vector<BButton*> fButtons;
	std::vector<char> fShortcuts;
	BPrivate::AlertView* fView;
	BInvoker* fInvoker;
	std::shared_ptr<Outcome> fOutcome;
};

#endif
