#ifndef SERVER_SETTINGS_H
#define SERVER_SETTINGS_H

#include <string>

// How the server starts: the environment's settings unless a test says
// otherwise.
struct ServerSettings {
	// "headless" or "sdl"; empty picks as VIX2_DISPLAY does.
	std::string display;
	// VIX2_SCREEN and VIX2_MODES; empty for the defaults.
	std::string screen;
	std::string modes;
	// VIX2_DESKBAR.
	std::string deskbar;
	// VIX2_SHOT; empty for none.
	std::string shotPath;
	bool showCursor = true;
	// A fixed text for the Deskbar's clock; empty for the time of day.
	std::string clock;

	static ServerSettings FromEnvironment();
};

#endif
