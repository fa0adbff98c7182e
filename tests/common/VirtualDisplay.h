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

	// Xvfb's path on PATH, or an empty string when it is not installed.
	static std::string FindServer();
	// Another program on PATH, the same way.
	static std::string FindProgram(const char* name);

	// The display's name, or an empty string.
	std::string Start(const std::string& server);
	// Ends the server at once, as a crash of the host's display would.
	void Kill();
	// Stops the server from running, and lets it run again: a server
	// that answers nothing, for as long as the test likes.
	void Pause();
	void Resume();

	VirtualDisplay(const VirtualDisplay&) = delete;
	VirtualDisplay& operator=(const VirtualDisplay&) = delete;

private:
	pid_t fPid;
};

#endif
