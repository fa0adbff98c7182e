#ifndef _ENTRY_H
#define _ENTRY_H

#include <sys/stat.h>

#include <string>

#include <SupportDefs.h>

class BDirectory;
class BPath;

// A name in a folder, whether or not anything carries it yet: the object is
// set as long as the folder exists. With traverse, a symbolic link at the
// name is followed (through any chain of links) and the object names where
// it leads; without it, the object names the link itself.
class BEntry {
public:
	BEntry();
	BEntry(const char* path, bool traverse = false);
	// A relative path is taken from dir.
	BEntry(const BDirectory* dir, const char* path, bool traverse = false);
	BEntry(const BEntry& other);
	virtual ~BEntry();

	BEntry& operator=(const BEntry& other);

	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
	void Unset();
	// B_ENTRY_NOT_FOUND when the folder of the name does not exist.
	status_t InitCheck() const;

	// What the name carries now; a link is a link, not what it leads to.
	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;
	bool IsSymLink() const;
	status_t GetStat(struct stat* info) const;

	status_t GetPath(BPath* path) const;
	// buffer holds at least B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* buffer) const;
	status_t GetParent(BEntry* entry) const;
	// Takes the name out of its folder: a file's (or a link's, not what it
	// leads to) or an empty folder's. The object stays set to the name.
	status_t Remove();

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const;

private:
	status_t _SetTo(const BPath& path, bool traverse);

	std::string fPath;
	status_t fInitStatus;
};

#endif
