#ifndef PLATFORM_SETTINGS_H
#define PLATFORM_SETTINGS_H

#include <functional>
#include <string>
#include <vector>

// Every VIX2_* setting of the stand-in, read from the environment in this
// one place. An empty value counts as unset.
struct PlatformSettings {
	std::string display;
	std::string screen;
	std::string modes;
	std::string deskbar;
	std::string shotPath;
	std::string mediaServer;
	std::string videoInput;
	std::string videoDir;

	// Lines that report a value that was replaced by its default.
	std::vector<std::string> notices;

	typedef std::function<const char*(const char* name)> Lookup;

	// Reads every setting through lookup. A value outside what a setting
	// accepts fails it, with one line naming the setting, the value and
	// what it accepts in *refusal.
	static bool Read(const Lookup& lookup, PlatformSettings* settings, std::string* refusal);

	// The process's settings, read from the environment the first time.
	// A refused value ends the process with exit code 2 after its line is
	// printed; notices are printed once.
	static const PlatformSettings& Current();
};

#endif
