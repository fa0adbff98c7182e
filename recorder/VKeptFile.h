#ifndef V_KEPT_FILE_H
#define V_KEPT_FILE_H

#include <time.h>

#include <string>

#include <FindDirectory.h>
#include <SupportDefs.h>

class BFile;
class BPath;

// Where a saved picture or a recording goes: a new file in the user's
// pictures or videos folder (made, private to the user, when it is
// missing), named after the source and the local time it was taken, as
// "Garden camera 2027-01-04 16-05-12.png". A source's name may hold
// anything a device, a file or a streams list gives it: what a file name
// cannot carry is replaced, and a name that is taken already gets a number.
// The file is made new, never one that was there.
class VKeptFile {
public:
	// The file, opened for reading and writing, and its path.
	static status_t Create(directory_which folder, const char* sourceName, time_t when,
		const char* extension, BFile* outFile, BPath* outPath);

	// The name of attempt `attempt` (0 first, then " 2", " 3", ...).
	static std::string NameFor(
		const char* sourceName, time_t when, const char* extension, int32 attempt);
};

#endif
