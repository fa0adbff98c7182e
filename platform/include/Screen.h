#ifndef _SCREEN_H
#define _SCREEN_H

#include <Accelerant.h>
#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

typedef struct {
	int32 id;
} screen_id;

inline constexpr screen_id B_MAIN_SCREEN_ID = { 0 };

// The one simulated screen, as a window or a program sees it. Every call
// asks the window server for the current state; a BScreen is cheap and may
// be made on any thread.
class BScreen {
public:
	// Not explicit: a screen id or a window stands for its screen wherever a
	// BScreen is asked for.
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	BScreen(BWindow* window);
	~BScreen();

	bool IsValid();
	status_t SetToNext();

	color_space ColorSpace();
	BRect Frame();
	screen_id ID();

	status_t GetMode(display_mode* mode);
	status_t GetMode(uint32 workspace, display_mode* mode);
	// 0 when the mode is set; B_BAD_VALUE for a mode the display does not
	// offer. The screen has one mode for all workspaces.
	status_t SetMode(display_mode* mode, bool makeDefault = false);
	status_t SetMode(uint32 workspace, display_mode* mode, bool makeDefault = false);
	// A list the caller frees with delete[].
	status_t GetModeList(display_mode** modeList, uint32* count);

	status_t WaitForRetrace();
	status_t WaitForRetrace(bigtime_t timeout);

private:
	bool fValid;
};

#endif
