#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Menu.h>

class BMenuItem;

// A menu that opens where it is asked to, above all windows.
class BPopUpMenu : public BMenu {
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool autoRename = true,
		menu_layout layout = B_ITEMS_IN_COLUMN);
	~BPopUpMenu() override;

	// Opens the menu with its top-left corner at where (screen coordinates;
	// moved so that all of it is on the screen) and tracks the mouse in a
	// thread of its own. Released inside clickToOpen (screen coordinates),
	// or anywhere with openAnyway, the menu stays open until the next
	// click. With deliversMessage the chosen item is invoked. The
	// synchronous form waits and returns the chosen item, or null; the
	// asynchronous one returns null at once.
	BMenuItem* Go(
		BPoint where, bool deliversMessage = false, bool openAnyway = false, bool async = false);
	BMenuItem* Go(
		BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen, bool async = false);

	// An asynchronous Go() then deletes the menu when it closes.
	void SetAsyncAutoDestruct(bool state);
	bool AsyncAutoDestruct() const;

private:
	bool fAutoDestruct;
};

#endif
