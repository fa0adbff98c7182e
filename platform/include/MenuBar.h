#ifndef _MENU_BAR_H
#define _MENU_BAR_H

#include <Menu.h>

class BMenuField;

// A row of items along the top of a window (or the one item of a menu
// field); an item with a submenu opens it below itself when clicked.
class BMenuBar : public BMenu {
public:
	BMenuBar(BRect frame, const char* name,
		uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
		menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
	~BMenuBar() override;

	void AttachedToWindow() override;
	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MessageReceived(BMessage* message) override;
	void GetPreferredSize(float* width, float* height) override;

private:
	friend class BMenuField;

	void _Open(BMenuItem* item);

	// Drawn as the box of a menu field, sized for the widest choice.
	bool fFieldStyle;
	bool fResizeToFit;
};

#endif
