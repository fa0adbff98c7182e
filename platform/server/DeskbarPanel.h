#ifndef DESKBAR_PANEL_H
#define DESKBAR_PANEL_H

#include <string>
#include <vector>

#include <Rect.h>
#include <Region.h>
#include <SupportDefs.h>

class Painter;

// Where the Deskbar sits.
enum deskbar_placement {
	B_DESKBAR_TOP_RIGHT,
	// Expanded in the top-left corner, its frame covering (85, 104).
	B_DESKBAR_TOP_LEFT
};

// The Deskbar as the window server draws it: a panel in a corner of the
// screen with the menu button, one entry per running application and the
// tray with its clock. A value object; the server owns it.
class DeskbarPanel {
public:
	DeskbarPanel();

	// VIX2_DESKBAR's value: "top-left", else the top-right corner (*valid
	// false for a value that is neither).
	static deskbar_placement PlacementFromSetting(const char* setting, bool* valid = nullptr);

	void SetPlacement(deskbar_placement placement) { fPlacement = placement; }
	deskbar_placement Placement() const { return fPlacement; }
	void SetScreenSize(int32 width, int32 height);
	void SetEntries(const std::vector<std::string>& entries) { fEntries = entries; }
	const std::vector<std::string>& Entries() const { return fEntries; }
	// The clock's text, given by whoever keeps the time.
	void SetClock(const char* text) { fClock = text != nullptr ? text : ""; }
	// The Tracker and this program as the running applications, and the
	// clock's text; true when the panel must be drawn anew.
	bool UpdateEntries(const char* application, const std::string& clock);
	// This program's 16 by 16 icon in the system palette, as its 'MICN'
	// resource holds it. Without one (or with data of another size) its
	// entry shows the generic icon, as the Tracker's does.
	void SetApplicationIcon(const uint8* pixels, size_t size);

	// Screen coordinates, inclusive.
	BRect Frame() const;
	// The entry under a point, or -1 (-2 for the menu button).
	int32 EntryAt(BPoint where) const;

	void Draw(Painter& painter, const BRegion& clip) const;

	static constexpr int32 kMenuButton = -2;

private:
	int32 _EntryRows() const;
	void _DrawEntryIcon(Painter& painter, BRect frame, bool isApplication) const;

	deskbar_placement fPlacement;
	int32 fScreenWidth;
	int32 fScreenHeight;
	std::vector<std::string> fEntries;
	std::string fApplication;
	std::vector<uint8> fApplicationIcon;
	std::string fClock;
};

#endif
