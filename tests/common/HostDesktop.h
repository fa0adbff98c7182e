#ifndef HOST_DESKTOP_H
#define HOST_DESKTOP_H

#include <string>
#include <vector>

#include <GraphicsDefs.h>
#include <OS.h>

// What another client of the host's X server sees of the program's window
// and does to it. Kept apart from the tests, since Xlib's macros clash with
// GoogleTest's names.
class HostDesktop {
public:
	// The mapped window of that title on the display, or 0 when none is
	// there within timeout.
	static unsigned long FindMappedWindow(
		const std::string& display, const char* title, bigtime_t timeout);
	// What a desktop's task bar shows for the window: its class (WM_CLASS,
	// the second string) and its first icon (_NET_WM_ICON) as 0xAARRGGBB
	// pixels. False when the window has either missing.
	static bool GetIdentity(const std::string& display, unsigned long window,
		std::string* windowClass, int32* iconWidth, int32* iconHeight,
		std::vector<uint32>* iconPixels);
	// Waits until the X server shows color at that pixel of the window (a
	// 24-bit TrueColor host): B_OK, or B_TIMED_OUT with the colour it
	// shows last in *shown.
	static status_t WaitForShownColor(const std::string& display, unsigned long window, int32 x,
		int32 y, rgb_color color, bigtime_t timeout, rgb_color* shown = nullptr);
	// Waits until the window is width by height on the X server.
	static bool WaitForSize(const std::string& display, unsigned long window, int32 width,
		int32 height, bigtime_t timeout);
	// What a desktop's close box sends: WM_DELETE_WINDOW.
	static bool SendCloseRequest(const std::string& display, unsigned long window);
	// The colour the X server holds at (x, y) of the window, a 24-bit
	// visual's; false when it cannot be read.
	static bool ReadPixel(const std::string& display, unsigned long window, int32 x, int32 y,
		uint8* red, uint8* green, uint8* blue);
	// xdotool's command (windowclose, windowkill, ...) on the window; its
	// exit code, or -1 when it could not run.
	static int Xdotool(const std::string& display, const char* command, unsigned long window);
};

#endif
