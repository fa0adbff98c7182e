#ifndef _RESOURCE_STRINGS_H
#define _RESOURCE_STRINGS_H

#include <SupportDefs.h>

class BResources;
class BString;

// The 'CSTR' string resources of a file, looked up by id. Texts belong to
// the reader and stay valid until it is deleted or set to another file.
// Lookups may run on several threads at once; SetStringFile() may not run
// while any does.
class BResourceStrings {
public:
	// Over the running program's own resources.
	BResourceStrings();
	// Over the resources of the file at path.
	explicit BResourceStrings(const char* path);
	virtual ~BResourceStrings();

	BResourceStrings(const BResourceStrings&) = delete;
	BResourceStrings& operator=(const BResourceStrings&) = delete;

	status_t InitCheck() const;

	// Null when the resources hold no such string.
	virtual const char* FindString(int32 id);
	// A new string the caller deletes, or null.
	virtual BString* NewString(int32 id);

	// Switches to the file at path, or back to the program's own resources
	// when path is null.
	virtual status_t SetStringFile(const char* path);

private:
	void _Unset();

	BResources* fResources;
	bool fOwnsResources;
	status_t fInitStatus;
};

#endif
