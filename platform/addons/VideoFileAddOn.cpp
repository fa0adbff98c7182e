#include "VideoFileAddOn.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <FindDirectory.h>
#include <Path.h>

#include "FileLocks.h"
#include "StreamAddress.h"
#include "VideoFileNode.h"
#include "VideoFileReader.h"


namespace {

// Listing stays fast: a file that does not answer by then is not offered.
const bigtime_t kProbeTimeout = 500000;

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
	BPath path;
	if (find_directory(B_USER_VIDEOS_DIRECTORY, &path) != B_OK)
		return "";
	return path.Path();
}


std::string
VideoFileAddOn::StreamsList()
{
	BPath path;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK)
		return "";
	return std::string(path.Path()) + "/vix2/streams";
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
		// A recording that is still being written is offered once it ends.
		if (BPrivate::IsLockedFile(path.c_str()))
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
		// A line of blanks was erased whole, since npos + 1 is 0, and ends up here as npos like an
		// empty one.
		size_t start = line.find_first_not_of(" \t");
		if (start == std::string::npos || line[start] == '#')
			continue;
		// The last blank splits the line, so a name may hold blanks itself. An indented line of a
		// single word has its last blank before `start` and is skipped.
		size_t split = line.find_last_of(" \t");
		if (split == std::string::npos || split < start)
			continue;
		// Steps back over the whole run of blanks: in "Door  URL" the split is 5, the last letter
		// is at 3 and the name is 4 long.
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
		fprintf(stderr, "%s (%s): could not be opened: %s\n", flavor->name,
			StreamAddress::Shown(url).c_str(), strerror(status));
		delete node;
		return status;
	}
	*outNode = node;
	return B_OK;
}
