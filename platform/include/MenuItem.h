#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <string>

#include <Invoker.h>
#include <Rect.h>

class BMenu;
class BMessage;

// One entry of a menu: a label, a message, a shortcut shown at the right,
// a check mark at the left, or a submenu that opens from it. An item
// without a target of its own sends its message to the window of the menu
// bar or menu field that it belongs to, else to the application.
class BMenuItem : public BInvoker {
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// The item takes the submenu and shows its name.
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	~BMenuItem() override;

	virtual void SetLabel(const char* label);
	// The label shown: a submenu that takes its label from its marked item
	// shows that item's.
	const char* Label() const;

	virtual void SetEnabled(bool enabled);
	// False also when the menu the item is in is disabled.
	bool IsEnabled() const;

	// In a menu in radio mode, marking one item unmarks the others.
	virtual void SetMarked(bool marked);
	bool IsMarked() const;

	virtual void SetShortcut(char shortcut, uint32 modifiers);
	char Shortcut(uint32* modifiers = nullptr) const;

	BMenu* Submenu() const;
	BMenu* Menu() const;
	BRect Frame() const;
	bool IsSelected() const;

	// Adds "when", "source" and "index"; in a menu in radio mode the item is
	// marked first.
	status_t Invoke(BMessage* message = nullptr) override;

protected:
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();
	virtual bool IsSeparator() const;

private:
	friend class BMenu;

	std::string fLabel;
	BMenu* fSubmenu;
	BMenu* fSuper;
	BRect fFrame;
	char fShortcut;
	uint32 fModifiers;
	bool fMarked;
	bool fEnabled;
};


// A line between groups of items; never chosen.
class BSeparatorItem : public BMenuItem {
public:
	BSeparatorItem();
	~BSeparatorItem() override;

	void SetEnabled(bool enabled) override;

protected:
	void GetContentSize(float* width, float* height) override;
	void Draw() override;
	bool IsSeparator() const override;
};

#endif
