/*
 * Represents a folder as a path and a status, with no descriptor held open, so each operation
 * looks the name up on disk again. The other SetTo() forms work out a path and hand it to the one
 * that takes a string, which checks it with stat(). The path is non-empty only while the status is
 * B_OK. Lookups and creation resolve their names through _ResolvedPath().
 */
#include <Directory.h>

#include <errno.h>
#include <sys/stat.h>

#include <Entry.h>
#include <Path.h>

#include "ErrnoStatus.h"

using BPrivate::StatusForErrno;


BDirectory::BDirectory()
	: fInitStatus(B_NO_INIT)
{
}


BDirectory::BDirectory(const char* path)
	: fInitStatus(B_NO_INIT)
{
	SetTo(path);
}


BDirectory::BDirectory(const BEntry* entry)
	: fInitStatus(B_NO_INIT)
{
	SetTo(entry);
}


BDirectory::BDirectory(const BDirectory* dir, const char* path)
	: fInitStatus(B_NO_INIT)
{
	SetTo(dir, path);
}


BDirectory::BDirectory(const BDirectory& other)
	: fPath(other.fPath),
	  fInitStatus(other.fInitStatus)
{
}


BDirectory::~BDirectory()
{
}


BDirectory&
BDirectory::operator=(const BDirectory& other)
{
	fPath = other.fPath;
	fInitStatus = other.fInitStatus;
	return *this;
}


status_t
BDirectory::SetTo(const char* path)
{
	Unset();
	BPath name(path);
	status_t status = name.InitCheck();
	if (status != B_OK)
		return fInitStatus = status;

	struct stat info;
	// stat() follows links, so a link to a folder is accepted, though the path kept is still that
	// of the link.
	if (stat(name.Path(), &info) != 0)
		return fInitStatus = StatusForErrno(errno);
	if (!S_ISDIR(info.st_mode))
		return fInitStatus = B_NOT_A_DIRECTORY;

	fPath = name.Path();
	return fInitStatus = B_OK;
}


status_t
BDirectory::SetTo(const BEntry* entry)
{
	BPath path;
	status_t status = entry != nullptr ? entry->GetPath(&path) : B_BAD_VALUE;
	if (status != B_OK) {
		Unset();
		return fInitStatus = status;
	}
	return SetTo(path.Path());
}


status_t
BDirectory::SetTo(const BDirectory* dir, const char* path)
{
	BPath resolved;
	// Resolved before anything is unset, because dir may be this very object, whose old path is
	// needed for a relative name.
	status_t status = dir != nullptr ? dir->_ResolvedPath(path, &resolved) : B_BAD_VALUE;
	if (status != B_OK) {
		Unset();
		return fInitStatus = status;
	}
	return SetTo(resolved.Path());
}


void
BDirectory::Unset()
{
	fPath.clear();
	fInitStatus = B_NO_INIT;
}


status_t
BDirectory::InitCheck() const
{
	return fInitStatus;
}


status_t
BDirectory::GetEntry(BEntry* entry) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	// The caller's entry is cleared too, so it cannot go on naming something from an earlier use.
	if (fInitStatus != B_OK) {
		entry->Unset();
		return fInitStatus;
	}
	return entry->SetTo(fPath.c_str());
}


status_t
BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	entry->Unset();
	BPath resolved;
	status_t status = _ResolvedPath(path, &resolved);
	if (status != B_OK)
		return status;

	BEntry found(resolved.Path(), traverse);
	if (found.InitCheck() != B_OK)
		return found.InitCheck();
	// A BEntry initialises for a missing name as long as its folder exists, so existence has to be
	// asked separately.
	if (!found.Exists())
		return B_ENTRY_NOT_FOUND;
	*entry = found;
	return B_OK;
}


bool
BDirectory::Contains(const char* path) const
{
	BPath resolved;
	struct stat info;
	// lstat() looks at the link itself, so a link whose target is gone still counts as contained.
	return _ResolvedPath(path, &resolved) == B_OK && lstat(resolved.Path(), &info) == 0;
}


status_t
BDirectory::CreateDirectory(const char* path, BDirectory* dir)
{
	BPath resolved;
	status_t status = _ResolvedPath(path, &resolved);
	if (status != B_OK)
		return status;
	// Makes one level only: a missing parent is an error, as is a name already taken. The
	// process's umask narrows the mode.
	if (mkdir(resolved.Path(), 0777) != 0)
		return StatusForErrno(errno);
	return dir != nullptr ? dir->SetTo(resolved.Path()) : B_OK;
}


bool
BDirectory::operator==(const BDirectory& other) const
{
	// Two objects without a folder are equal even if their error codes differ; one with and one
	// without are not.
	if (fInitStatus != B_OK || other.fInitStatus != B_OK)
		return fInitStatus != B_OK && other.fInitStatus != B_OK;
	// Compares text, so one folder reached by two different paths counts as two.
	return fPath == other.fPath;
}


bool
BDirectory::operator!=(const BDirectory& other) const
{
	return !(*this == other);
}


status_t
BDirectory::_ResolvedPath(const char* path, BPath* resolved) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	// An absolute path needs no base, so it works even on an object that was never set; only
	// relative names require a valid folder.
	if (path[0] == '/')
		return resolved->SetTo(path);
	if (fInitStatus != B_OK)
		return fInitStatus;
	return resolved->SetTo(fPath.c_str(), path);
}
