/*
 * Chooses a folder, creates it if it is missing and refuses it unless its type, owner and mode
 * pass. Find() tries the base in XDG_RUNTIME_DIR first and _FallbackFolder() when that base does
 * not qualify; both end in _MakePrivateFolder(). Nothing is remembered between calls, so each one
 * reads the environment and checks the file system again.
 */
#include "RuntimeFolder.h"

#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include <Errors.h>
#include <FindDirectory.h>
#include <Path.h>


namespace BPrivate {


status_t
RuntimeFolder::Find(std::string* path)
{
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	// Once the base qualifies, a failure to make "vix2" inside it is returned as it is; the
	// fallback is not tried then.
	if (runtime != nullptr && runtime[0] == '/' && _IsPrivateFolder(runtime)) {
		*path = std::string(runtime) + "/vix2";
		return _MakePrivateFolder(*path);
	}
	return _FallbackFolder(path);
}


status_t
RuntimeFolder::_FallbackFolder(std::string* path)
{
	std::string cache;
	const char* setting = getenv("XDG_CACHE_HOME");
	if (setting != nullptr && setting[0] == '/')
		cache = setting;
	else {
		BPath home;
		if (find_directory(B_USER_DIRECTORY, &home) != B_OK) {
			fprintf(stderr, "vix2: no runtime folder: this user has no home folder\n");
			return B_NOT_ALLOWED;
		}
		cache = std::string(home.Path()) + "/.cache";
	}
	char host[HOST_NAME_MAX + 1] = "";
	if (gethostname(host, sizeof(host)) != 0 || host[0] == '\0')
		strcpy(host, "localhost");
	// gethostname() may leave a name it had to cut without a NUL.
	host[HOST_NAME_MAX] = '\0';

	// The folders must exist before _IsSafeAncestry() looks at them, since realpath() fails on a
	// missing path.
	status_t status = _MakeFolders(cache);
	if (status == B_OK && !_IsSafeAncestry(cache)) {
		fprintf(stderr,
			"vix2: no runtime folder: %s, or a folder on the way to it, can be changed by "
			"another user\n",
			cache.c_str());
		return B_NOT_ALLOWED;
	}
	if (status != B_OK) {
		fprintf(stderr, "vix2: no runtime folder: cannot create %s: %s\n", cache.c_str(),
			strerror(errno));
		return B_NOT_ALLOWED;
	}
	*path = cache + "/vix2-runtime-" + host;
	return _MakePrivateFolder(*path);
}


// lstat() does not follow a link, so a link to a private folder fails S_ISDIR. The mask covers
// group and others: 0700 passes, 0750 leaves 050 and fails.
bool
RuntimeFolder::_IsPrivateFolder(const char* path)
{
	struct stat info;
	return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid()
		&& (info.st_mode & 077) == 0;
}


bool
RuntimeFolder::_IsSafeAncestry(const std::string& path)
{
	// The folders as they really are, with every link on the way resolved:
	// each could otherwise be renamed away by whoever may write its parent.
	char resolved[PATH_MAX];
	if (realpath(path.c_str(), resolved) == nullptr)
		return false;
	std::string real = resolved;
	std::vector<std::string> folders = { "/" };
	// "/home/user" adds "/home", then "/home/user" when find() returns npos and the loop ends. For
	// "/" alone the loop does not run.
	for (size_t end = real.find('/', 1); real.size() > 1; end = real.find('/', end + 1)) {
		folders.push_back(real.substr(0, end));
		if (end == std::string::npos)
			break;
	}
	for (const std::string& folder : folders) {
		struct stat info;
		if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
			return false;
		if (info.st_uid != 0 && info.st_uid != getuid())
			return false;
		// In a sticky folder others may add names, but not take ours.
		if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
			return false;
	}
	return true;
}


status_t
RuntimeFolder::_MakeFolders(const std::string& path)
{
	// Works from the top down, as mkdir() needs the parent: "/home/user/.cache" tries "/home",
	// "/home/user", then the whole path.
	for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
		std::string prefix = path.substr(0, end);
		if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
			return B_NOT_ALLOWED;
		if (end == std::string::npos)
			return B_OK;
	}
}


status_t
RuntimeFolder::_MakePrivateFolder(const std::string& path)
{
	if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
		fprintf(stderr, "vix2: cannot create the runtime folder %s: %s\n", path.c_str(),
			strerror(errno));
		return B_NOT_ALLOWED;
	}
	// EEXIST only says that the name is taken, so what stands there is examined now.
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
