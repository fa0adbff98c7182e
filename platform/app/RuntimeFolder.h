#ifndef VIX2_APP_RUNTIME_FOLDER_H
#define VIX2_APP_RUNTIME_FOLDER_H

#include <string>

#include <SupportDefs.h>

namespace BPrivate {

// The folder where the user's running applications find each other: their
// roster entries and the sockets they listen on. Anyone who could plant a
// socket there could impersonate an application, and anyone who could take
// its name first could keep the user's applications from meeting, so only
// the user may be able to create or replace it.
//
// It is "vix2" inside $XDG_RUNTIME_DIR when that is the user's own and closed
// to others. Otherwise it lies under the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache) as "vix2-runtime-HOST", so that machines
// sharing a home keep apart, and every folder on the way there must be the
// user's or root's, and open to nobody else for writing unless it is sticky:
// never a place like /tmp, where another user may make the name first.
// Either way it is created with mode 0700 and, before every use, checked to
// be a real folder of the user's own that nobody else can enter.
class RuntimeFolder {
public:
	static status_t Find(std::string* path);

private:
	static status_t _FallbackFolder(std::string* path);
	static bool _IsPrivateFolder(const char* path);
	static bool _IsSafeAncestry(const std::string& path);
	static status_t _MakeFolders(const std::string& path);
	static status_t _MakePrivateFolder(const std::string& path);
};

}

#endif
