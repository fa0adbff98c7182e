#ifndef VIX2_TESTS_VIRTUAL_DISPLAY_H
#define VIX2_TESTS_VIRTUAL_DISPLAY_H

#include <sys/types.h>

#include <string>

// A virtual X server of its own on a display number it picks itself, gone
// again at the end.
class VirtualDisplay {
public:
	VirtualDisplay();
	~VirtualDisplay();

	VirtualDisplay(const VirtualDisplay&) = delete;
	VirtualDisplay& operator=(const VirtualDisplay&) = delete;

	// The path of Xvfb on PATH, or an empty string.
	static std::string FindServer();

	// Starts server; the display's name (":N"), or an empty string.
	std::string Start(const std::string& server);

private:
	pid_t fPid;
};

#endif
