#ifndef _TEMPORARY_HOME_H
#define _TEMPORARY_HOME_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TemporaryFolder.h"

// A fresh, empty home folder for one test: HOME points into it and
// XDG_CONFIG_HOME is unset, so that the settings folder is HOME/.config and
// does not exist yet. The environment is put back as it was afterwards.
class TemporaryHome {
public:
	TemporaryHome();
	~TemporaryHome();

	const std::string& Path() const { return fFolder.Path(); }
	std::string SettingsPath() const { return Path() + "/.config"; }

	// Sets or (with null) unsets a variable until the home goes.
	void SetVariable(const char* name, const char* value);

private:
	TemporaryFolder fFolder;
	// The first value of every variable changed, to put back in reverse.
	std::vector<std::pair<std::string, std::optional<std::string>>> fSaved;
};

#endif
