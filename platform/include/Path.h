#ifndef _PATH_H
#define _PATH_H

#include <string>

#include <SupportDefs.h>

class BDirectory;
class BEntry;

// An absolute path name. A relative path is taken from the current folder
// when it is set. The name is always kept tidy: repeated and trailing
// slashes go, and so do "." and ".." components (by the name alone, without
// looking at the disk), so that two names of one place compare equal unless
// a symbolic link lies between them. normalize is accepted for the callers
// that pass it; the name is normalised in any case.
class BPath {
public:
	BPath();
	BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
	BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
	explicit BPath(const BEntry* entry);
	BPath(const BPath& other);
	virtual ~BPath();

	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);

	// leaf, when given, is appended and must be relative.
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BDirectory* dir, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const BEntry* entry);
	void Unset();
	status_t InitCheck() const;

	// B_BAD_VALUE for an absolute path; the object is unchanged on failure.
	status_t Append(const char* path, bool normalize = false);

	// Null when the object is not set.
	const char* Path() const;
	// The last component; "" for the root folder.
	const char* Leaf() const;
	// B_ENTRY_NOT_FOUND for the root folder, which has no parent.
	status_t GetParent(BPath* path) const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const;
	bool operator!=(const char* path) const;

private:
	// The tidy absolute name of path with leaf appended.
	static status_t _Compose(const char* path, const char* leaf, std::string& name);

	std::string fName;
	status_t fInitStatus;
};

#endif
