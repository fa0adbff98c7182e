/*
 * Copies the platform's display, screen, modes, Deskbar and shot settings; showCursor and clock
 * keep the defaults of ServerSettings.
 */
#include "ServerSettings.h"

#include "PlatformSettings.h"


ServerSettings
ServerSettings::FromEnvironment()
{
	const PlatformSettings& platform = PlatformSettings::Current();
	ServerSettings settings;
	settings.display = platform.display;
	settings.screen = platform.screen;
	settings.modes = platform.modes;
	settings.deskbar = platform.deskbar;
	settings.shotPath = platform.shotPath;
	return settings;
}
