#include "VKeptFile.h"

#include <stdio.h>

#include <File.h>
#include <Path.h>


namespace {

// Room for the time, a number and the extension in a file name of 255
// bytes.
const size_t kLongestSourceName = 200;
const int32 kAttempts = 100;
const char* const kUnnamed = "Video";


// The source's name as a file name: no slash, no control character, not
// hidden, not cut in the middle of a character.
std::string
SafeName(const char* sourceName)
{
	std::string name;
	for (const char* c = sourceName != nullptr ? sourceName : ""; *c != '\0'; c++) {
		unsigned char byte = static_cast<unsigned char>(*c);
		if (byte == '/')
			name += '-';
		else if (byte < 0x20 || byte == 0x7f)
			name += ' ';
		else
			name += *c;
	}
	size_t first = name.find_first_not_of(". ");
	name = first == std::string::npos ? "" : name.substr(first);
	if (name.size() > kLongestSourceName) {
		size_t end = kLongestSourceName;
		while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xc0) == 0x80)
			end--;
		name.resize(end);
	}
	size_t last = name.find_last_not_of(' ');
	name.resize(last == std::string::npos ? 0 : last + 1);
	return name.empty() ? kUnnamed : name;
}

} // namespace


std::string
VKeptFile::NameFor(const char* sourceName, time_t when, const char* extension, int32 attempt)
{
	struct tm local;
	localtime_r(&when, &local);
	char stamp[32];
	strftime(stamp, sizeof(stamp), "%Y-%m-%d %H-%M-%S", &local);
	std::string name = SafeName(sourceName) + " " + stamp;
	if (attempt > 0)
		name += " " + std::to_string(attempt + 1);
	return name + "." + extension;
}


status_t
VKeptFile::Create(directory_which folder, const char* sourceName, time_t when,
	const char* extension, BFile* outFile, BPath* outPath)
{
	BPath directory;
	status_t status = find_directory(folder, &directory, true);
	if (status != B_OK)
		return status;
	for (int32 attempt = 0; attempt < kAttempts; attempt++) {
		BPath path(directory.Path(), NameFor(sourceName, when, extension, attempt).c_str());
		// Only a new file: nothing that is there is written over or
		// followed, be it a link, a FIFO or a device.
		status = outFile->SetTo(path.Path(), B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		if (status == B_OK) {
			*outPath = path;
			return B_OK;
		}
		if (status != B_FILE_EXISTS)
			return status;
	}
	return status;
}
