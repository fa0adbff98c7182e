#include "RuntimeFolder.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Errors.h>


namespace BPrivate {


status_t
RuntimeFolder::Find(std::string* path)
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime != nullptr && runtime[0] == '/' && _IsPrivateFolder(runtime))
		*path = std::string(runtime) + "/vix2";
	else
		*path = "/tmp/vix2-" + std::to_string(getuid());
	return _MakePrivateFolder(*path);
}


bool
RuntimeFolder::_IsPrivateFolder(const char* path)
{
	struct stat info;
	return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
		&& (info.st_mode & 077) == 0;
}


status_t
RuntimeFolder::_MakePrivateFolder(const std::string& path)
{
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
		fprintf(stderr, "vix2: cannot create the runtime folder %s: %s\n", path.c_str(),
			strerror(errno));
		return B_NOT_ALLOWED;
	}
	if (!_IsPrivateFolder(path.c_str())) {
		// Somebody else's, a link, or open to others: never used, never
		// repaired, since fixing the mode of a folder planted by another user
		// would still leave it theirs.
		fprintf(stderr,
			"vix2: the runtime folder %s is not a folder of this user's own with mode 0700\n",
			path.c_str());
		return B_NOT_ALLOWED;
	}
	return B_OK;
}


}
