/*
 * Keeps a path and a status, fPath and fInitStatus, and holds no file open. Setting an entry ends
 * in _SetTo(), which drops the old path, follows links if asked, checks the folder and stores the
 * path only on success. Nothing need exist at the path itself, so an entry can name a file yet to
 * be made. Queries ask the file system anew through GetStat(), so their answers can change between
 * calls.
 */
#include <Entry.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <Directory.h>
#include <Path.h>
#include <StorageDefs.h>

#include "ErrnoStatus.h"

using BPrivate::StatusForErrno;

namespace {

// Where the link at path leads; a relative target is taken from the link's
// own folder.
status_t
ReadLink(const BPath& path, BPath* target)
{
	// readlink() writes no terminating zero, so one byte is held back for it.
	char buffer[B_PATH_NAME_LENGTH];
	ssize_t length = readlink(path.Path(), buffer, sizeof(buffer) - 1);
	if (length < 0)
		return StatusForErrno(errno);
	buffer[length] = '\0';
	if (buffer[0] == '/')
		return target->SetTo(buffer);

	BPath folder;
	status_t status = path.GetParent(&folder);
	if (status != B_OK)
		return status;
	// A link /data/current with the target "v2" leads to /data/v2, whatever the working folder is.
	return target->SetTo(folder.Path(), buffer);
}


// The end of the chain of links that starts at path.
status_t
FollowLinks(BPath& path)
{
	// A chain of exactly B_MAX_SYMLINKS links still passes, as the extra round finds its end; a
	// longer one or a loop runs out and fails.
	for (int links = 0; links <= B_MAX_SYMLINKS; links++) {
		struct stat info;
		// A missing target is a valid end of the chain, so a dangling link gives the path it
		// points to.
		if (lstat(path.Path(), &info) != 0 || !S_ISLNK(info.st_mode))
			return B_OK;
		// The same path is input and output; ReadLink() sets it only after it is done reading from
		// it.
		status_t status = ReadLink(path, &path);
		if (status != B_OK)
			return status;
	}
	return B_LINK_LIMIT;
}


// A name can be set only inside a folder that exists.
status_t
CheckFolderOf(const BPath& path)
{
	BPath folder;
	if (path.GetParent(&folder) != B_OK)
		return B_OK;

	struct stat info;
	// stat() follows links, so a link to a folder serves as the folder.
	if (stat(folder.Path(), &info) != 0)
		return StatusForErrno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	return B_OK;
}

}


BEntry::BEntry()
	: fInitStatus(B_NO_INIT)
{
}


BEntry::BEntry(const char* path, bool traverse)
	: fInitStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}


BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse)
	: fInitStatus(B_NO_INIT)
{
	SetTo(dir, path, traverse);
}


BEntry::BEntry(const BEntry& other)
	: fPath(other.fPath),
	  fInitStatus(other.fInitStatus)
{
}


BEntry::~BEntry()
{
}


BEntry&
BEntry::operator=(const BEntry& other)
{
	fPath = other.fPath;
	fInitStatus = other.fInitStatus;
	return *this;
}


status_t
BEntry::SetTo(const char* path, bool traverse)
{
	return _SetTo(BPath(path), traverse);
}


status_t
BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse)
{
	if (dir == nullptr || path == nullptr) {
		Unset();
		return fInitStatus = B_BAD_VALUE;
	}
	// An absolute path does not depend on dir, though a null dir has been refused by now.
	if (path[0] == '/')
		return SetTo(path, traverse);
	return _SetTo(BPath(dir, path), traverse);
}


void
BEntry::Unset()
{
	fPath.clear();
	fInitStatus = B_NO_INIT;
}


status_t
BEntry::InitCheck() const
{
	return fInitStatus;
}


// A dangling link exists too, since the link itself is looked at; an error such as a denied
// permission gives false.
bool
BEntry::Exists() const
{
	struct stat info;
	return GetStat(&info) == B_OK;
}


bool
BEntry::IsFile() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISREG(info.st_mode);
}


bool
BEntry::IsDirectory() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISDIR(info.st_mode);
}


bool
BEntry::IsSymLink() const
{
	struct stat info;
	return GetStat(&info) == B_OK && S_ISLNK(info.st_mode);
}


status_t
BEntry::GetStat(struct stat* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;
	return lstat(fPath.c_str(), info) == 0 ? B_OK : StatusForErrno(errno);
}


status_t
BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;
	return path->SetTo(fPath.c_str());
}


status_t
BEntry::GetName(char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;
	BPath path(fPath.c_str());
	// The buffer must have room for B_FILE_NAME_LENGTH bytes; a longer name is cut and still
	// terminated.
	snprintf(buffer, B_FILE_NAME_LENGTH, "%s", path.Leaf());
	return B_OK;
}


status_t
BEntry::GetParent(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return fInitStatus;
	BPath folder;
	status_t status = BPath(fPath.c_str()).GetParent(&folder);
	if (status != B_OK)
		return status;
	return entry->SetTo(folder.Path());
}


status_t
BEntry::Remove()
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	// IsDirectory() is false for a link to a folder, so unlink() takes the link and leaves the
	// folder. rmdir() refuses a folder with something in it.
	if (IsDirectory())
		return rmdir(fPath.c_str()) == 0 ? B_OK : StatusForErrno(errno);
	return unlink(fPath.c_str()) == 0 ? B_OK : StatusForErrno(errno);
}


bool
BEntry::operator==(const BEntry& other) const
{
	// Two unset entries are equal even if their errors differ; a set one never equals an unset
	// one.
	if (fInitStatus != B_OK || other.fInitStatus != B_OK)
		return fInitStatus != B_OK && other.fInitStatus != B_OK;
	// Only the text counts: two hard links to one file are different entries.
	return fPath == other.fPath;
}


bool
BEntry::operator!=(const BEntry& other) const
{
	return !(*this == other);
}


status_t
BEntry::_SetTo(const BPath& path, bool traverse)
{
	Unset();
	BPath name(path);
	status_t status = name.InitCheck();
	if (status == B_OK && traverse)
		status = FollowLinks(name);
	// Checked after the links are followed, so that it is the final target's folder that must
	// exist.
	if (status == B_OK)
		status = CheckFolderOf(name);
	if (status != B_OK)
		return fInitStatus = status;

	fPath = name.Path();
	return fInitStatus = B_OK;
}
