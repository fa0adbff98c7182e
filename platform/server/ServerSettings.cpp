#include "ServerSettings.h"

#include <stdlib.h>


namespace {

std::string
Setting(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr ? value : "";
}

} // namespace


ServerSettings
ServerSettings::FromEnvironment()
{
	ServerSettings settings;
	settings.display = Setting("VIX2_DISPLAY");
	settings.screen = Setting("VIX2_SCREEN");
	settings.modes = Setting("VIX2_MODES");
	settings.deskbar = Setting("VIX2_DESKBAR");
	settings.shotPath = Setting("VIX2_SHOT");
	return settings;
}
