#ifndef V_UTILITY_H
#define V_UTILITY_H

#include <Point.h>
#include <Rect.h>

#include <Messenger.h>

class BFont;
class BHandler;
class BMenu;
class BWindow;

// Small functions shared by the program's windows. Static members only.
class VUtility {
public:
	// The top-left corner of every new window: (85, 104), or (145, 104)
	// when the Deskbar covers (85, 104). Callable from any thread.
	static BPoint StandardWindowLocation();

	// The offset that centres inner in a rectangle of outer's size whose
	// top-left corner is (0, 0); only outer's size counts.
	static BPoint CenteringOffset(BRect outer, BRect inner);

	// Every item of the menu and of its submenus, depth first in item
	// order, the item that carries a submenu before the submenu's items.
	static void SetTargetForItems(BMenu& menu, BMessenger messenger);
	// The same with the handler as target (and its own looper).
	static void SetTargetForItems(BMenu& menu, BHandler* handler);

	// The first of the application's windows that is frontmost, or active;
	// null when none is.
	static BWindow* FrontWindow();
	static BWindow* ActiveWindow();

	// Ascent, descent and leading together.
	static float GetFontHeight(const BFont& font);

private:
	VUtility() = delete;
};

#endif
