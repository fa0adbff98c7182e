#include "VideoFileAddOn.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "VideoFileNode.h"
#include "VideoFileReader.h"


namespace {

// Listing stays fast: a file that does not answer by then is not offered.
const bigtime_t kProbeTimeout = 500000;


std::string
Home()
{
	const char* home = getenv("HOME");
	return home != nullptr ? home : "";
}


std::string
ConfigFolder()
{
	const char* config = getenv("XDG_CONFIG_HOME");
	if (config != nullptr && config[0] == '/')
		return config;
	return Home() + "/.config";
}


// XDG_VIDEOS_DIR="$HOME/Videos", with $HOME the only expansion there is.
std::string
VideosFolderOfUserDirs()
{
	std::ifstream file(ConfigFolder() + "/user-dirs.dirs");
	std::string line;
	while (std::getline(file, line)) {
		const std::string key = "XDG_VIDEOS_DIR=";
		if (line.compare(0, key.size(), key) != 0)
			continue;
		std::string value = line.substr(key.size());
		if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
			value = value.substr(1, value.size() - 2);
		if (value.compare(0, 5, "$HOME") == 0)
			value = Home() + value.substr(5);
		if (!value.empty() && value[0] == '/')
			return value;
	}
	return "";
}

} // namespace


VideoFileAddOn::VideoFileAddOn(image_id image)
	: ScanningAddOn(image)
{
}


VideoFileAddOn::~VideoFileAddOn()
{
}


std::string
VideoFileAddOn::VideosFolder()
{
	const char* folder = getenv("VIX2_VIDEO_DIR");
	if (folder != nullptr && folder[0] != '\0')
		return folder;
	std::string fromUserDirs = VideosFolderOfUserDirs();
	if (!fromUserDirs.empty())
		return fromUserDirs;
	return Home() + "/Videos";
}


std::string
VideoFileAddOn::StreamsList()
{
	return ConfigFolder() + "/vix2/streams";
}


void
VideoFileAddOn::ScanFlavors()
{
	_ScanFolder();
	_ScanStreamsList();
}


void
VideoFileAddOn::_ScanFolder()
{
	std::string folder = VideosFolder();
	std::vector<std::string> names;
	if (DIR* directory = opendir(folder.c_str())) {
		while (dirent* entry = readdir(directory)) {
			if (entry->d_name[0] != '.')
				names.push_back(entry->d_name);
		}
		closedir(directory);
	}
	std::sort(names.begin(), names.end());
	for (const std::string& name : names) {
		std::string path = folder + "/" + name;
		struct stat status;
		if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
			continue;
		// Only what opens with a video stream; a file name is never taken
		// for a protocol.
		std::pair<int64, int64> version(int64(status.st_mtime), int64(status.st_size));
		auto probed = fProbed.find(path);
		if (probed == fProbed.end() || probed->second.first != version) {
			VideoFileReader probe;
			bool opens = probe.Open(("file:" + path).c_str(), kProbeTimeout) == B_OK;
			probed = fProbed.insert_or_assign(path, std::make_pair(version, opens)).first;
		}
		if (probed->second.second)
			OfferFlavor(name, "file:" + path);
	}
}


void
VideoFileAddOn::_ScanStreamsList()
{
	std::ifstream streams(StreamsList());
	std::string line;
	while (std::getline(streams, line)) {
		// Blanks at the end of a line (or the carriage return of a list
		// written on another system) belong to neither the name nor the URL.
		line.erase(line.find_last_not_of(" \t\r") + 1);
		size_t start = line.find_first_not_of(" \t");
		if (start == std::string::npos || line[start] == '#')
			continue;
		size_t split = line.find_last_of(" \t");
		if (split == std::string::npos || split < start)
			continue;
		std::string name = line.substr(start, line.find_last_not_of(" \t", split) + 1 - start);
		std::string url = line.substr(split + 1);
		if (!name.empty() && url.find("://") != std::string::npos)
			OfferFlavor(name, url);
	}
}


status_t
VideoFileAddOn::MakeNodeFor(const flavor_info* flavor, const std::string& url, BMediaNode** outNode)
{
	VideoFileNode* node = new VideoFileNode(this, flavor, url.c_str());
	status_t status = node->InitCheck();
	if (status != B_OK) {
		fprintf(stderr, "%s (%s): could not be opened: %s\n", flavor->name, url.c_str(),
			strerror(status));
		delete node;
		return status;
	}
	*outNode = node;
	return B_OK;
}
