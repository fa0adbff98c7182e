/*
 * Turns environment variables into a settings object. Current() reads them once for the process
 * through Read(), which checks the settings that take fixed words against the table in Choices()
 * and takes the others without such a check. A refused value stops the reading, while a blank mode
 * list only adds a notice.
 */
#include "PlatformSettings.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <mutex>


namespace {

// The settings that take one of a few words.
struct Choice {
	const char* name;
	// A member pointer, so that one loop in Read() can fill and check each of these settings.
	std::string PlatformSettings::*field;
	std::vector<const char*> accepted;
};


const std::vector<Choice>&
Choices()
{
	static const std::vector<Choice> sChoices = {
		{ "VIX2_DISPLAY", &PlatformSettings::display, { "sdl", "headless" } },
		{ "VIX2_MEDIA_SERVER", &PlatformSettings::mediaServer, { "running", "stopped", "broken" } },
		{ "VIX2_DESKBAR", &PlatformSettings::deskbar, { "top-right", "top-left" } },
	};
	return sChoices;
}


std::string
Value(const PlatformSettings::Lookup& lookup, const char* name)
{
	const char* value = lookup(name);
	return value != nullptr ? value : "";
}


bool
IsBlank(const std::string& text)
{
	for (char c : text) {
		// isspace() is undefined for most negative values, which a plain char can hold.
		if (!isspace((unsigned char)c))
			return false;
	}
	return true;
}


// An empty value passes; anything else must match a word exactly. VIX2_DISPLAY set to "SDL" is
// refused with "accepts sdl, headless" in the line.
bool
CheckChoice(const Choice& choice, const std::string& value, std::string* refusal)
{
	if (value.empty())
		return true;
	std::string accepted;
	for (const char* word : choice.accepted) {
		if (value == word)
			return true;
		accepted += accepted.empty() ? "" : ", ";
		accepted += word;
	}
	*refusal = std::string("vix2: ") + choice.name + ": unknown value \"" + value + "\" (accepts "
		+ accepted + ")";
	return false;
}

} // namespace


bool
PlatformSettings::Read(const Lookup& lookup, PlatformSettings* settings, std::string* refusal)
{
	// Filled aside, so *settings stays untouched when a value is refused.
	PlatformSettings result;
	for (const Choice& choice : Choices()) {
		result.*choice.field = Value(lookup, choice.name);
		if (!CheckChoice(choice, result.*choice.field, refusal))
			return false;
	}
	result.screen = Value(lookup, "VIX2_SCREEN");
	result.modes = Value(lookup, "VIX2_MODES");
	result.shotPath = Value(lookup, "VIX2_SHOT");
	result.videoInput = Value(lookup, "VIX2_VIDEO_INPUT");
	result.videoDir = Value(lookup, "VIX2_VIDEO_DIR");

	// A list of no modes cannot be what was meant; the display still needs
	// some.
	const char* modes = lookup("VIX2_MODES");
	// A null pointer means the variable is not set and gives no notice; a value of nothing but
	// blanks gives one.
	if (modes != nullptr && IsBlank(modes)) {
		result.modes.clear();
		result.notices.push_back("vix2: VIX2_MODES: no modes listed, offering the default modes");
	}
	*settings = std::move(result);
	return true;
}


const PlatformSettings&
PlatformSettings::Current()
{
	static PlatformSettings sSettings;
	static std::once_flag sRead;
	// Other threads that call at the same time wait here until the settings are complete.
	std::call_once(sRead, [] {
		std::string refusal;
		if (!Read(&getenv, &sSettings, &refusal)) {
			// Nothing has started yet that an ordinary exit would need to
			// end.
			fprintf(stderr, "%s\n", refusal.c_str());
			_exit(2);
		}
		for (const std::string& notice : sSettings.notices)
			fprintf(stderr, "%s\n", notice.c_str());
	});
	return sSettings;
}
