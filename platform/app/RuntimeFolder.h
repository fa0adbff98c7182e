#ifndef VIX2_APP_RUNTIME_FOLDER_H
#define VIX2_APP_RUNTIME_FOLDER_H

#include <string>

#include <SupportDefs.h>

namespace BPrivate {

// The folder where the user's running applications find each other: their
// roster entries and the sockets they listen on. It is "vix2" inside
// $XDG_RUNTIME_DIR when that is the user's own and closed to others, and
// otherwise /tmp/vix2-UID. Either way it is created with mode 0700 and, before
// every use, checked to be a real folder of the user's own that nobody else
// can enter: anyone who could plant a socket there could impersonate an
// application.
class RuntimeFolder {
public:
	static status_t Find(std::string* path);

private:
	static bool _IsPrivateFolder(const char* path);
	static status_t _MakePrivateFolder(const std::string& path);
};

}

#endif
