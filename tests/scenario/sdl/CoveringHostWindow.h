#ifndef VIX2_TESTS_COVERING_HOST_WINDOW_H
#define VIX2_TESTS_COVERING_HOST_WINDOW_H

#include <string>

// A window of another host program, made straight with Xlib and put over
// everything on the host's screen, which can tell whether it is still the
// topmost one there.
class CoveringHostWindow {
public:
	explicit CoveringHostWindow(const std::string& display);
	~CoveringHostWindow();

	bool IsOpen() const { return fDisplay != nullptr; }
	// Whether no other shown window of the host's is above it.
	bool IsOnTop();

	CoveringHostWindow(const CoveringHostWindow&) = delete;
	CoveringHostWindow& operator=(const CoveringHostWindow&) = delete;

private:
	// Xlib's Display and Window, kept out of this header: Xlib's macros
	// clash with the platform's names.
	void* fDisplay;
	unsigned long fWindow;
};

#endif
