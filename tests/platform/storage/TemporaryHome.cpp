/*
 * Points the environment at a temporary home and, on destruction, undoes what SetVariable()
 * recorded.
 */
#include "TemporaryHome.h"

#include <stdlib.h>

#include <algorithm>


TemporaryHome::TemporaryHome()
{
	SetVariable("HOME", fFolder.Path().c_str());
	SetVariable("XDG_CONFIG_HOME", nullptr);
}


TemporaryHome::~TemporaryHome()
{
	for (auto saved = fSaved.rbegin(); saved != fSaved.rend(); saved++) {
		if (saved->second.has_value())
			setenv(saved->first.c_str(), saved->second->c_str(), 1);
		else
			unsetenv(saved->first.c_str());
	}
}


void
TemporaryHome::SetVariable(const char* name, const char* value)
{
	bool known = std::any_of(
		fSaved.begin(), fSaved.end(), [name](const auto& saved) { return saved.first == name; });
	if (!known) {
		const char* old = getenv(name);
		// Copied before setenv() below can invalidate the pointer from getenv(). An empty optional
		// marks a variable that was unset, as opposed to one set to "".
		fSaved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
	}

	if (value != nullptr)
		setenv(name, value, 1);
	else
		unsetenv(name);
}
