/*
 * Lays out and runs an alert window: wrapped text, an optional icon and up to three buttons. The
 * constructor does the whole layout, so the size is settled before either Go() shows the window. A
 * button click, a shortcut key and the cancel callback of a waiting Go() all lead to _Press(),
 * which records the index in fOutcome, tells the invoker if there is one, and quits. The
 * destructor then releases the semaphore on which the waiting Go() sleeps, after the result is
 * stored.
 */
#include <Alert.h>

#include <algorithm>
#include <cmath>

#include <Button.h>
#include <Invoker.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>

#include "AlertView.h"
#include "ControlLook.h"
#include "ModalWait.h"

using namespace BPrivate;

namespace {

const uint32 kButtonPressed = '_ALB';
const float kDefaultWidth = 310;
const float kButtonSpacing = 10;
const float kMinimumUsualWidth = 74;

}


BAlert::BAlert(const char* title, const char* text, const char* button0, const char* button1,
	const char* button2, button_width width, alert_type type)
	: BWindow(BRect(0, 0, kDefaultWidth, 80), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
		B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
	  fView(nullptr),
	  fInvoker(nullptr),
	  fOutcome(std::make_shared<Outcome>())
{
	fView = new AlertView(Bounds(), type);
	AddChild(fView);

	const BFont& font = *be_plain_font;
	const char* labels[3] = { button0, button1, button2 };
	float buttonHeight = 0;
	std::vector<float> widths;
	for (const char* label : labels) {
		// The first null label ends the row, so a button2 after a null button1 is dropped.
		if (label == nullptr)
			break;
		BMessage* message = new BMessage(kButtonPressed);
		// The index is the button's place before it is added, so "which" matches fButtons and
		// fShortcuts, which grow together.
		message->AddInt32("which", (int32)fButtons.size());
		BButton* button = new BButton(BRect(0, 0, 10, 10), "_b_", label, message);
		float preferredWidth;
		button->GetPreferredSize(&preferredWidth, &buttonHeight);
		float labelWidth = ceilf(font.StringWidth(label)) + 20;
		widths.push_back(
			width == B_WIDTH_FROM_LABEL ? labelWidth : std::max(labelWidth, kMinimumUsualWidth));
		fButtons.push_back(button);
		fShortcuts.push_back(0);
	}
	if (width == B_WIDTH_FROM_WIDEST && !widths.empty())
		std::fill(widths.begin(), widths.end(), *std::max_element(widths.begin(), widths.end()));

	// A frame's width is one less than its pixels, hence the 1 for each button: two of width 96
	// take 97 + 97 + 10 = 204. With an icon that needs 60 + 204 + 10 = 274, so the window keeps
	// the default 310.
	float buttonsWidth = 0;
	for (float buttonWidth : widths)
		buttonsWidth += buttonWidth + 1;
	if (!widths.empty())
		buttonsWidth += kButtonSpacing * (widths.size() - 1);

	float textLeft = type == B_EMPTY_ALERT ? AlertView::kMargin : AlertView::kTextLeftWithIcon;
	float windowWidth = std::max(kDefaultWidth, textLeft + buttonsWidth + AlertView::kMargin);
	float textWidth = windowWidth - textLeft - AlertView::kMargin;
	std::vector<std::string> lines = AlertView::WrapText(font, text, textWidth);
	float textTop = AlertView::kIconTop;
	float textBottom = textTop + lines.size() * LineHeight(font);
	float contentBottom = type == B_EMPTY_ALERT
		? textBottom
		: std::max(textBottom, AlertView::kIconTop + AlertView::kIconSize);
	float buttonTop = ceilf(contentBottom + 12);
	float windowHeight = buttonTop + buttonHeight + AlertView::kMargin;

	ResizeTo(windowWidth, windowHeight);
	fView->SetLines(std::move(lines), BPoint(textLeft, textTop));

	// In a row at the bottom right, the first button leftmost.
	float right = windowWidth - AlertView::kMargin;
	// Works leftwards from the right margin: in a window 310 wide with two buttons of 96, the last
	// starts at 300 - 96 = 204 and the first at 193 - 96 = 97.
	for (int32 i = (int32)fButtons.size() - 1; i >= 0; i--) {
		BButton* button = fButtons[i];
		button->MoveTo(right - widths[i], buttonTop);
		button->ResizeTo(widths[i], buttonHeight);
		fView->AddChild(button);
		right -= widths[i] + 1 + kButtonSpacing;
	}
	if (!fButtons.empty())
		fButtons.back()->MakeDefault(true);

	// Centred, in the upper part of the screen as alerts are.
	BRect screen = BScreen(this).Frame();
	MoveTo(floorf(screen.left + (screen.Width() - windowWidth) / 2),
		floorf(screen.top + (screen.Height() - windowHeight) / 4));
}


BAlert::~BAlert()
{
	delete fInvoker;
	if (fOutcome->done >= 0)
		release_sem(fOutcome->done);
}


int32
BAlert::Go()
{
	// The window may be deleted by its own thread before the wait returns, so the result is held
	// through a shared pointer and no member is touched after Show().
	std::shared_ptr<Outcome> outcome = fOutcome;
	outcome->done = create_sem(0, "alert");
	if (outcome->done < 0) {
		Quit();
		return -1;
	}
	sem_id done = outcome->done;
	// Asked to quit meanwhile, the caller's looper takes the way out: the
	// button whose shortcut is escape, else the first, which is where an
	// alert has its "Cancel", "Quit" or only "OK".
	int32 wayOut = 0;
	for (size_t i = 0; i < fShortcuts.size(); i++) {
		if (fShortcuts[i] == B_ESCAPE)
			wayOut = int32(i);
	}
	BMessenger alert(this);
	Show();
	WaitModally(done, [alert, wayOut] {
		BMessage press(kButtonPressed);
		press.AddInt32("which", wayOut);
		alert.SendMessage(&press);
	});
	return outcome->which;
}


status_t
BAlert::Go(BInvoker* invoker)
{
	// Must be set before Show(), since the window's thread reads it in _Press(). The alert owns
	// the invoker from here and deletes it in the destructor.
	fInvoker = invoker;
	Show();
	return B_OK;
}


BButton*
BAlert::ButtonAt(int32 index) const
{
	if (index < 0 || index >= (int32)fButtons.size())
		return nullptr;
	return fButtons[index];
}


void
BAlert::SetShortcut(int32 index, char key)
{
	if (index >= 0 && index < (int32)fShortcuts.size())
		fShortcuts[index] = key;
}


char
BAlert::Shortcut(int32 index) const
{
	if (index < 0 || index >= (int32)fShortcuts.size())
		return 0;
	return fShortcuts[index];
}


// Ends the alert with the button at index; an index out of range leaves it open. Quit() deletes
// the window, so callers return at once without touching a member.
void
BAlert::_Press(int32 index)
{
	if (index < 0 || index >= (int32)fButtons.size())
		return;
	fOutcome->which = index;
	if (fInvoker != nullptr) {
		BMessage message(fInvoker->Message() != nullptr ? *fInvoker->Message() : BMessage());
		message.AddInt32("which", index);
		fInvoker->Invoke(&message);
	}
	Quit();
}


void
BAlert::MessageReceived(BMessage* message)
{
	if (message->what == kButtonPressed) {
		int32 which;
		if (message->FindInt32("which", &which) == B_OK)
			_Press(which);
		return;
	}
	BWindow::MessageReceived(message);
}


void
BAlert::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_KEY_DOWN) {
		const char* bytes;
		int32 modifiers = 0;
		message->FindInt32("modifiers", &modifiers);
		// Only keys of a single byte, pressed without the command key, are compared with the
		// shortcuts.
		if ((modifiers & B_COMMAND_KEY) == 0 && message->FindString("bytes", &bytes) == B_OK
			&& bytes[0] != '\0' && bytes[1] == '\0') {
			for (size_t i = 0; i < fShortcuts.size(); i++) {
				if (fShortcuts[i] != 0 && fShortcuts[i] == bytes[0] && fButtons[i]->IsEnabled()) {
					_Press((int32)i);
					return;
				}
			}
		}
	}
	BWindow::DispatchMessage(message, handler);
}
