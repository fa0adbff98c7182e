/*
 * Writes new content to a hidden file beside the target and puts it in place in one step. Open()
 * has Inspect() judge the path, then makes the temporary file; the caller writes through the
 * descriptor or the stream; Commit() flushes and closes, judges the target again and renames.
 * fTemporary is non-empty only while there is a file to remove, which is what Abort() goes by.
 */
#include "SafeFileWriter.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "ErrnoStatus.h"


namespace BPrivate {

namespace {

// What stands at a path that is to be written.
struct Target {
	// Differs from the path asked for only when that is a symbolic link; mode has a meaning only
	// if exists is true.
	std::string path;
	bool exists = false;
	mode_t mode = 0;
};


const char*
NodeKind(mode_t mode)
{
	if (S_ISFIFO(mode))
		return "is a FIFO, not a regular file";
	if (S_ISSOCK(mode))
		return "is a socket, not a regular file";
	if (S_ISCHR(mode) || S_ISBLK(mode))
		return "is a device, not a regular file";
	return "is not a regular file";
}


status_t
Inspect(const char* path, Target* target, std::string* refusal)
{
	target->path = path;
	struct stat info;
	// lstat() shows a link as a link, which lets a dangling one be told from a path where nothing
	// stands.
	if (lstat(path, &info) != 0) {
		if (errno == ENOENT) {
			target->exists = false;
			return B_OK;
		}
		*refusal = strerror(errno);
		return StatusForErrno(errno);
	}
	if (S_ISLNK(info.st_mode)) {
		char resolved[PATH_MAX];
		if (realpath(path, resolved) == nullptr) {
			if (errno == ENOENT) {
				*refusal = "is a symbolic link to nothing";
				return B_NOT_ALLOWED;
			}
			*refusal = strerror(errno);
			return StatusForErrno(errno);
		}
		// Renaming onto the resolved path replaces the file and leaves the link; info must then be
		// read again, as it described the link.
		target->path = resolved;
		if (lstat(resolved, &info) != 0) {
			*refusal = strerror(errno);
			return StatusForErrno(errno);
		}
	}
	if (S_ISDIR(info.st_mode)) {
		*refusal = "is a folder";
		return B_IS_A_DIRECTORY;
	}
	if (!S_ISREG(info.st_mode)) {
		*refusal = NodeKind(info.st_mode);
		return B_NOT_ALLOWED;
	}
	if (info.st_uid != geteuid()) {
		*refusal = "belongs to another user";
		return B_NOT_ALLOWED;
	}
	target->exists = true;
	// Drops the file type and keeps the permission bits: 0100644 becomes 0644.
	target->mode = info.st_mode & 07777;
	return B_OK;
}


std::string
TemporaryName(const std::string& target)
{
	size_t slash = target.rfind('/');
	std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
	std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
	uint64 random = 0;
	if (getrandom(&random, sizeof(random), 0) != sizeof(random))
		random = ((uint64)getpid() << 32) ^ (uint64)(uintptr_t)&random ^ (uint64)time(nullptr);
	char suffix[24];
	snprintf(suffix, sizeof(suffix), ".%012llx", (unsigned long long)(random & 0xffffffffffffULL));
	// Hidden, so that a folder listing does not offer half a file.
	return folder + "." + name + suffix;
}

}


SafeFileWriter::SafeFileWriter()
	: fDescriptor(-1),
	  fStream(nullptr),
	  fTargetExisted(false),
	  fTargetMode(0)
{
}


SafeFileWriter::~SafeFileWriter()
{
	// Without a successful Commit() the new file is discarded; after one, fTemporary is empty and
	// nothing is removed.
	Abort();
}


status_t
SafeFileWriter::CheckTarget(const char* path, std::string* refusal)
{
	std::string ignored;
	if (refusal == nullptr)
		refusal = &ignored;
	refusal->clear();
	if (path == nullptr || path[0] == '\0') {
		*refusal = "is empty";
		return B_BAD_VALUE;
	}
	Target target;
	return Inspect(path, &target, refusal);
}


status_t
SafeFileWriter::Open(const char* path)
{
	// A writer can be used again: an unfinished earlier file is dropped first.
	Abort();
	fRefusal.clear();
	if (path == nullptr || path[0] == '\0')
		return _Fail(B_BAD_VALUE, "is empty");
	Target target;
	status_t status = Inspect(path, &target, &fRefusal);
	if (status != B_OK)
		return status;
	fTarget = target.path;
	fTargetExisted = target.exists;
	fTargetMode = target.mode;
	return _MakeTemporary();
}


FILE*
SafeFileWriter::Stream()
{
	// Once fdopen() succeeds the stream owns the descriptor, so closing goes through fclose()
	// alone. If it fails, the descriptor is still closed directly.
	if (fStream == nullptr && fDescriptor >= 0)
		fStream = fdopen(fDescriptor, "wb");
	return fStream;
}


status_t
SafeFileWriter::Commit()
{
	if (fDescriptor < 0)
		return B_NO_INIT;
	status_t status = _Close();
	if (status != B_OK) {
		// Relies on _Close() leaving errno at the error that it reports.
		_Fail(status, strerror(errno));
		Abort();
		return status;
	}

	// What stands at the target may have changed while the content was
	// written; a new file goes in only where still nothing is.
	for (int attempt = 0; attempt < 3; attempt++) {
		Target target;
		status = Inspect(fTarget.c_str(), &target, &fRefusal);
		if (status != B_OK)
			break;
		if (target.exists) {
			if (rename(fTemporary.c_str(), fTarget.c_str()) == 0) {
				fTemporary.clear();
				return B_OK;
			}
		} else {
			// RENAME_NOREPLACE fails with EEXIST if something appeared since Inspect() looked,
			// where a plain rename() would overwrite it.
			int result = renameat2(
				AT_FDCWD, fTemporary.c_str(), AT_FDCWD, fTarget.c_str(), RENAME_NOREPLACE);
			if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
				// A file system without the flag: a hard link is as exclusive.
				result = link(fTemporary.c_str(), fTarget.c_str());
				if (result == 0)
					unlink(fTemporary.c_str());
			}
			if (result == 0) {
				fTemporary.clear();
				return B_OK;
			}
			// The next round inspects the newcomer, which is replaced only if it passes the same
			// rules.
			if (errno == EEXIST)
				continue;
		}
		status = _Fail(StatusForErrno(errno), strerror(errno));
		break;
	}
	// Still B_OK only when the three rounds ran out; the breaks above leave an error in status.
	if (status == B_OK)
		status = _Fail(B_BUSY, "keeps changing");
	Abort();
	return status;
}


void
SafeFileWriter::Abort()
{
	if (fStream != nullptr)
		fclose(fStream);
	else if (fDescriptor >= 0)
		close(fDescriptor);
	fStream = nullptr;
	fDescriptor = -1;
	if (!fTemporary.empty())
		unlink(fTemporary.c_str());
	fTemporary.clear();
}


status_t
SafeFileWriter::_MakeTemporary()
{
	for (int attempt = 0; attempt < 8; attempt++) {
		std::string name = TemporaryName(fTarget);
		// The process's umask applies to the mode, as to any file it makes.
		int descriptor
			= open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		if (descriptor >= 0) {
			fDescriptor = descriptor;
			fTemporary = name;
			return B_OK;
		}
		// Only a name already taken is worth another draw; other errors would come back with a new
		// name.
		if (errno != EEXIST)
			return _Fail(StatusForErrno(errno), strerror(errno));
	}
	return _Fail(B_FILE_EXISTS, "has no free name beside it");
}


status_t
SafeFileWriter::_Close()
{
	// The order matters: fflush() hands the stream's buffer to the descriptor before fsync() puts
	// it on disk, and both come before the rename. The first failure skips the later steps, but
	// the descriptor is closed regardless.
	bool flushed = true;
	if (fStream != nullptr && fflush(fStream) != 0)
		flushed = false;
	// A replaced file keeps the permissions its owner gave it.
	if (flushed && fTargetExisted && fchmod(fDescriptor, fTargetMode) != 0)
		flushed = false;
	// EINVAL means that the file does not support syncing, which is no failure to write.
	if (flushed && fsync(fDescriptor) != 0 && errno != EINVAL)
		flushed = false;
	// Saved now, since closing may overwrite errno.
	int error = flushed ? 0 : errno;
	int closed = fStream != nullptr ? fclose(fStream) : close(fDescriptor);
	fStream = nullptr;
	fDescriptor = -1;
	if (flushed && closed != 0)
		error = errno;
	if (!flushed || closed != 0) {
		errno = error;
		return StatusForErrno(error);
	}
	return B_OK;
}


status_t
SafeFileWriter::_Fail(status_t status, const char* text)
{
	fRefusal = text;
	return status;
}

}
