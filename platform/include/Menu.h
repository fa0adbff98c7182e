#ifndef _MENU_H
#define _MENU_H

#include <memory>
#include <mutex>
#include <vector>

#include <Messenger.h>
#include <View.h>

class BMenuItem;

namespace BPrivate {
class MenuWindow;
}

enum menu_layout { B_ITEMS_IN_ROW = 0, B_ITEMS_IN_COLUMN, B_ITEMS_IN_MATRIX };

// A list of items, shown in a column (menus that open) or in a row (menu
// bars). The menu owns its items, and each item its submenu.
//
// A menu belongs to the thread of the window it is in, or to whoever made
// it while it is in none; an open menu tracks the mouse in a window and a
// thread of its own (see BPopUpMenu::Go()).
class BMenu : public BView {
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	~BMenu() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;

	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// The removed item is the caller's.
	bool RemoveItem(BMenuItem* item);
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 CountItems() const;
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// These search the submenus too, depth first.
	BMenuItem* FindItem(uint32 command) const;
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindMarked() const;

	// The items' targets, the submenus' included.
	status_t SetTargetForItems(BHandler* target);
	status_t SetTargetForItems(BMessenger messenger);

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	virtual void SetRadioMode(bool flag);
	bool IsRadioMode() const;
	virtual void SetLabelFromMarked(bool flag);
	bool IsLabelFromMarked() const;

	BMenuItem* Superitem() const;
	BMenu* Supermenu() const;
	menu_layout Layout() const;
	// The item under a point of the menu, or null.
	BMenuItem* ItemAtPoint(BPoint where) const;
	bool IsOpen() const;

protected:
	// Opens the menu at where (screen coordinates) as described for
	// BPopUpMenu::Go(); returns the chosen item when waiting for it.
	BMenuItem* _Track(BPoint where, bool deliversMessage, bool openAnyway, const BRect* clickToOpen,
		bool async, bool autoDestruct);
	// Closes the menu if it is open; the first thing a subclass's destructor
	// does, so that the menu's thread never sees it half destroyed.
	void _CloseIfOpen();

private:
	friend class BMenuItem;
	friend class BMenuBar;
	friend class BPrivate::MenuWindow;

	// Lays the items out once after every change; drawing only reads it.
	void _ComputeLayout(float* width, float* height) const;
	void _InvalidateLayout();
	void _Select(int32 index);
	int32 _Selected() const { return fSelected; }
	BMenu* _Root();
	// Where items that have no target of their own send their messages.
	BMessenger _DefaultTarget();
	// Called in the open menu's thread when an item is chosen.
	void _Chosen(BMenuItem* item);
	void _Closed(BPrivate::MenuWindow* window);

	std::vector<BMenuItem*> fItems;
	BMenuItem* fSuperitem;
	menu_layout fLayout;
	int32 fSelected;
	bool fEnabled;
	bool fRadioMode;
	bool fLabelFromMarked;
	mutable bool fLayoutValid;
	mutable float fLayoutWidth;
	mutable float fLayoutHeight;

	std::mutex fOpenLock;
	BPrivate::MenuWindow* fMenuWindow;
	// The open menu has the mouse and is on the screen: input meant for it
	// reaches it from now on.
	bool fTracking;
};

#endif
