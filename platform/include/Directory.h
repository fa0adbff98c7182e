#ifndef _DIRECTORY_H
#define _DIRECTORY_H

#include <string>

#include <SupportDefs.h>

class BEntry;
class BPath;

// A folder, known by its absolute path, which SetTo checks to be one.
// Relative paths given to its functions are taken from it.
class BDirectory {
public:
	BDirectory();
	explicit BDirectory(const char* path);
	explicit BDirectory(const BEntry* entry);
	// A relative path is taken from dir.
	BDirectory(const BDirectory* dir, const char* path);
	BDirectory(const BDirectory& other);
	virtual ~BDirectory();

	BDirectory& operator=(const BDirectory& other);

	// B_ENTRY_NOT_FOUND when nothing is there, B_NOT_A_DIRECTORY when
	// something other than a folder is.
	status_t SetTo(const char* path);
	status_t SetTo(const BEntry* entry);
	status_t SetTo(const BDirectory* dir, const char* path);
	void Unset();
	status_t InitCheck() const;

	// The entry of this folder itself.
	status_t GetEntry(BEntry* entry) const;
	// B_ENTRY_NOT_FOUND when nothing carries the name.
	status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
	bool Contains(const char* path) const;

	// Makes a folder (mode 0777 less the umask); dir, when given, is set to
	// it. B_FILE_EXISTS when the name is taken.
	status_t CreateDirectory(const char* path, BDirectory* dir);

	bool operator==(const BDirectory& other) const;
	bool operator!=(const BDirectory& other) const;

private:
	status_t _ResolvedPath(const char* path, BPath* resolved) const;

	std::string fPath;
	status_t fInitStatus;
};

#endif
