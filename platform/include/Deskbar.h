#ifndef _DESKBAR_H
#define _DESKBAR_H

#include <Rect.h>

enum deskbar_location {
	B_DESKBAR_TOP,
	B_DESKBAR_BOTTOM,
	B_DESKBAR_LEFT_TOP,
	B_DESKBAR_RIGHT_TOP,
	B_DESKBAR_LEFT_BOTTOM,
	B_DESKBAR_RIGHT_BOTTOM
};

// The system's Deskbar, as the window server draws it.
class BDeskbar {
public:
	BDeskbar();
	~BDeskbar();

	// Screen coordinates.
	BRect Frame() const;
	deskbar_location Location(bool* isExpanded = nullptr) const;
	bool IsExpanded() const;
};

#endif
