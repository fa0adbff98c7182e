/*
 * Loads the running program's resources once and gives every caller the same object, or the same
 * error.
 */
#include "AppResources.h"

#include <new>

#include <Resources.h>


namespace BPrivate {

namespace {

struct LoadedResources {
	BResources* resources;
	status_t status;
};


LoadedResources
LoadAppResources()
{
	// Never deleted: threads may still look resources up while the program
	// ends.
	BResources* resources = new (std::nothrow) BResources("/proc/self/exe");
	if (resources == nullptr)
		return LoadedResources { nullptr, B_NO_MEMORY };

	status_t status = resources->InitCheck();
	if (status != B_OK) {
		delete resources;
		return LoadedResources { nullptr, status };
	}
	return LoadedResources { resources, B_OK };
}

}


BResources*
AppResources(status_t* status)
{
	// One thread initialises the static while others wait, so the file is read once. A failure is
	// kept as well and not tried again.
	static const LoadedResources sLoaded = LoadAppResources();
	if (status != nullptr)
		*status = sLoaded.status;
	return sLoaded.resources;
}

}
