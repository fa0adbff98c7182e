#include <FindDirectory.h>

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <Path.h>

#include "ErrnoStatus.h"

using BPrivate::StatusForErrno;

namespace {

// A folder named by the environment counts only when it is absolute, as
// the XDG base directory rules have it; a relative one is ignored.
const char*
AbsoluteSetting(const char* name)
{
	const char* value = getenv(name);
	return value != nullptr && value[0] == '/' ? value : nullptr;
}


// $HOME, or the home folder of the user's account when it is not set.
status_t
HomeFolder(std::string& folder)
{
	if (const char* home = AbsoluteSetting("HOME")) {
		folder = home;
		return B_OK;
	}

	long size = sysconf(_SC_GETPW_R_SIZE_MAX);
	std::vector<char> buffer(size > 0 ? size : 16384);
	struct passwd account;
	struct passwd* found = nullptr;
	if (getpwuid_r(getuid(), &account, buffer.data(), buffer.size(), &found) != 0
		|| found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/')
		return B_ENTRY_NOT_FOUND;
	folder = found->pw_dir;
	return B_OK;
}


status_t
SettingsFolder(std::string& folder)
{
	if (const char* settings = AbsoluteSetting("XDG_CONFIG_HOME")) {
		folder = settings;
		return B_OK;
	}
	status_t status = HomeFolder(folder);
	if (status == B_OK)
		folder += "/.config";
	return status;
}


// A folder of the user's user-dirs.dirs, such as XDG_VIDEOS_DIR="$HOME/Videos",
// with $HOME the only expansion there is; else the home folder's
// `fallback`.
status_t
UserFolder(const char* key, const char* fallback, std::string& folder)
{
	std::string home;
	status_t status = HomeFolder(home);
	std::string settings;
	if (SettingsFolder(settings) == B_OK) {
		std::ifstream file(settings + "/user-dirs.dirs");
		const std::string prefix = std::string(key) + "=";
		std::string line;
		while (std::getline(file, line)) {
			if (line.compare(0, prefix.size(), prefix) != 0)
				continue;
			std::string value = line.substr(prefix.size());
			if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
				value = value.substr(1, value.size() - 2);
			if (value.compare(0, 5, "$HOME") == 0) {
				if (status != B_OK)
					continue;
				value = home + value.substr(5);
			}
			if (!value.empty() && value[0] == '/') {
				folder = value;
				return B_OK;
			}
		}
	}
	if (status == B_OK)
		folder = home + "/" + fallback;
	return status;
}


status_t
FolderFor(directory_which which, std::string& folder)
{
	switch (which) {
		case B_USER_DIRECTORY:
			return HomeFolder(folder);

		case B_USER_SETTINGS_DIRECTORY:
			return SettingsFolder(folder);

		case B_USER_PICTURES_DIRECTORY:
			return UserFolder("XDG_PICTURES_DIR", "Pictures", folder);

		case B_USER_VIDEOS_DIRECTORY: {
			const char* videos = getenv("VIX2_VIDEO_DIR");
			if (videos != nullptr && videos[0] != '\0') {
				folder = videos;
				return B_OK;
			}
			return UserFolder("XDG_VIDEOS_DIR", "Videos", folder);
		}

		case B_SYSTEM_TEMP_DIRECTORY: {
			const char* temporary = AbsoluteSetting("TMPDIR");
			folder = temporary != nullptr ? temporary : "/tmp";
			return B_OK;
		}
	}
	return B_BAD_VALUE;
}


// Makes every missing folder on the way to path, private to the user as the
// XDG rules ask of a settings folder; what is already there stays as it is.
status_t
CreateFolders(const BPath& path)
{
	std::string name = path.Path();
	for (size_t end = name.find('/', 1);; end = name.find('/', end + 1)) {
		std::string prefix = name.substr(0, end);
		if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
			return StatusForErrno(errno);

		struct stat info;
		if (stat(prefix.c_str(), &info) != 0)
			return StatusForErrno(errno);
		if (!S_ISDIR(info.st_mode))
			return B_NOT_A_DIRECTORY;
		if (end == std::string::npos)
			return B_OK;
	}
}

}


status_t
find_directory(directory_which which, BPath* path, bool createIt, BVolume* volume)
{
	if (path == nullptr || volume != nullptr)
		return B_BAD_VALUE;

	std::string folder;
	status_t status = FolderFor(which, folder);
	BPath found;
	if (status == B_OK)
		status = found.SetTo(folder.c_str());
	if (status == B_OK && createIt)
		status = CreateFolders(found);
	if (status != B_OK)
		return status;

	*path = found;
	return B_OK;
}
