#ifndef V_UTILITY_H
#define V_UTILITY_H

#include <Point.h>
#include <Rect.h>

class BFont;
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
