#ifndef MENU_WINDOW_H
#define MENU_WINDOW_H

#include <memory>

#include <Messenger.h>
#include <OS.h>
#include <Rect.h>
#include <Window.h>

class BMenu;
class BMenuItem;

namespace BPrivate {

// The window of an open menu: above all others, without a border, holding
// the menu as its one view while it is open. While it is shown it has the
// mouse to itself (the server sends it every mouse event on the screen),
// and its thread tracks the mouse: the item under the pointer is
// selected; releasing the button over an enabled item chooses it;
// releasing it inside the click-to-open rectangle (or anywhere, when asked
// to open anyway) keeps the menu open until the next click, which chooses
// the item under it or, outside the menu, closes it. The arrow keys move
// the selection, Enter or space chooses it, Escape closes the menu.
class MenuWindow : public BWindow {
public:
	struct Options {
		BPoint where;
		BRect clickToOpen;
		bool hasClickToOpen = false;
		bool deliversMessage = false;
		bool openAnyway = false;
		bool autoDestruct = false;
		// The bar or field in another window that the menu hangs from, which
		// is handed the choice to make in its own thread; taken when the
		// menu opens, so that closing never looks at it.
		BMessenger root;
	};

	// Private message: the menu's root, in another window, is to invoke an
	// item chosen here.
	static constexpr uint32 kItemChosen = 'mIch';

	// Opens menu at options.where; waits for the choice unless async.
	static BMenuItem* Open(BMenu* menu, const Options& options, bool async);
	// Closes window if it still shows menu; for a menu going away while it
	// is open. The window may be gone already.
	static void CloseFor(MenuWindow* window, BMenu* menu);

	void DispatchMessage(BMessage* message, BHandler* handler) override;
	bool QuitRequested() override;

private:
	struct Result {
		sem_id done = -1;
		BMenuItem* item = nullptr;
	};

	MenuWindow(BRect frame, BMenu* menu, const Options& options, std::shared_ptr<Result> result);
	~MenuWindow() override;

	void _MouseMoved(BPoint screenWhere, uint32 buttons);
	void _MouseDown(BPoint screenWhere);
	void _MouseUp(BPoint screenWhere);
	void _KeyDown(const char* bytes);
	// The enabled item under a point of the screen, or null.
	BMenuItem* _ChoosableAt(BPoint screenWhere) const;
	void _Close(BMenuItem* chosen);

	BMenu* fMenu;
	Options fOptions;
	std::shared_ptr<Result> fResult;
	bool fSticky;
	bool fClosed;
};

}

#endif
