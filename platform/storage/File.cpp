#include <File.h>

#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ErrnoStatus.h"

using BPrivate::StatusForErrno;

namespace {

// The flags a caller may pass; anything else in an open mode is ignored.
const uint32 kAllowedModeFlags
	= O_ACCMODE | B_CREATE_FILE | B_FAIL_IF_EXISTS | B_ERASE_FILE | B_OPEN_AT_END;

// A single read or write is limited to what its result can express.
size_t
ClampedSize(size_t size)
{
	// A larger request becomes a short transfer, which the caller sees from the returned count.
	return size > SSIZE_MAX ? SSIZE_MAX : size;
}

}


BFile::BFile()
	: fDescriptor(-1),
	  fMode(0),
	  fInitStatus(B_NO_INIT)
{
}


BFile::BFile(const char* path, uint32 openMode)
	: fDescriptor(-1),
	  fMode(0),
	  fInitStatus(B_NO_INIT)
{
	SetTo(path, openMode);
}


BFile::BFile(const BFile& other)
	: BPositionIO(),
	  fDescriptor(-1),
	  fMode(0),
	  fInitStatus(B_NO_INIT)
{
	*this = other;
}


BFile::~BFile()
{
	Unset();
}


BFile&
BFile::operator=(const BFile& other)
{
	// Without this test, Unset() would close the descriptor that is about to be reopened.
	if (this == &other)
		return *this;

	Unset();
	// A copy of a file that failed to open ends as B_NO_INIT; the other's error code is not taken
	// over.
	if (other.fInitStatus != B_OK)
		return *this;

	// Reopening through the descriptor's own link gives the copy the same
	// file (even one renamed or deleted since) with a position of its own,
	// which a dup() would share.
	char link[64];
	snprintf(link, sizeof(link), "/proc/self/fd/%d", other.fDescriptor);
	// Only access mode and append carry over. Repeating B_ERASE_FILE would empty the file being
	// copied, and B_FAIL_IF_EXISTS with B_CREATE_FILE would refuse it for existing.
	fInitStatus = _Open(link, other.fMode & (O_ACCMODE | B_OPEN_AT_END));
	return *this;
}


status_t
BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fInitStatus = B_BAD_VALUE;

	return fInitStatus = _Open(path, openMode & kAllowedModeFlags);
}


void
BFile::Unset()
{
	// 0 is a valid descriptor, which is why -1 marks the closed state.
	if (fDescriptor >= 0)
		close(fDescriptor);
	fDescriptor = -1;
	fMode = 0;
	fInitStatus = B_NO_INIT;
}


status_t
BFile::InitCheck() const
{
	return fInitStatus;
}


bool
BFile::IsReadable() const
{
	// The access mode is one small value and not a set of independent bits, so it is masked and
	// compared; read-write passes both this test and the one for writing.
	return fInitStatus == B_OK && (fMode & O_ACCMODE) != B_WRITE_ONLY;
}


bool
BFile::IsWritable() const
{
	return fInitStatus == B_OK && (fMode & O_ACCMODE) != B_READ_ONLY;
}


ssize_t
BFile::Read(void* buffer, size_t size)
{
	// Reports B_NO_INIT whatever went wrong on opening; InitCheck() has the actual reason.
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;

	ssize_t result;
	do
		result = read(fDescriptor, buffer, ClampedSize(size));
	while (result < 0 && errno == EINTR);
	// The count may be less than asked for, and 0 means the end of the file.
	return result < 0 ? StatusForErrno(errno) : result;
}


ssize_t
BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;

	ssize_t result;
	// pread() leaves the file position alone, so this can be mixed with Read() without disturbing
	// it.
	do
		result = pread(fDescriptor, buffer, ClampedSize(size), position);
	while (result < 0 && errno == EINTR);
	return result < 0 ? StatusForErrno(errno) : result;
}


ssize_t
BFile::Write(const void* buffer, size_t size)
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (buffer == nullptr && size > 0)
		return B_BAD_VALUE;

	ssize_t result;
	do
		result = write(fDescriptor, buffer, ClampedSize(size));
	while (result < 0 && errno == EINTR);
	// Fewer bytes than requested may have been written; continuing with the rest is up to the
	// caller.
	return result < 0 ? StatusForErrno(errno) : result;
}


ssize_t
BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (position < 0 || (buffer == nullptr && size > 0))
		return B_BAD_VALUE;

	ssize_t result;
	do
		result = pwrite(fDescriptor, buffer, ClampedSize(size), position);
	while (result < 0 && errno == EINTR);
	return result < 0 ? StatusForErrno(errno) : result;
}


off_t
BFile::Seek(off_t offset, uint32 seekMode)
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	// Platform extensions to lseek() are turned away here.
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;

	// Going past the end is allowed and does not change the size by itself.
	off_t result = lseek(fDescriptor, offset, seekMode);
	return result < 0 ? StatusForErrno(errno) : result;
}


off_t
BFile::Position() const
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;

	// Moving by 0 from the current place reports the position without changing it.
	off_t result = lseek(fDescriptor, 0, SEEK_CUR);
	return result < 0 ? StatusForErrno(errno) : result;
}


status_t
BFile::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	if (fInitStatus != B_OK)
		return B_NO_INIT;

	struct stat info;
	if (fstat(fDescriptor, &info) != 0)
		return StatusForErrno(errno);
	*size = info.st_size;
	return B_OK;
}


status_t
BFile::SetSize(off_t size)
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (size < 0)
		return B_BAD_VALUE;
	// Checked up front so that a read-only file gives a clear B_NOT_ALLOWED instead of whatever
	// ftruncate() would report.
	if (!IsWritable())
		return B_NOT_ALLOWED;

	int result;
	// Growing the file fills the new part with zeros; the position stays put even if the file now
	// ends before it.
	do
		result = ftruncate(fDescriptor, size);
	while (result != 0 && errno == EINTR);
	return result != 0 ? StatusForErrno(errno) : B_OK;
}


status_t
BFile::_Open(const char* path, uint32 openMode)
{
	int descriptor;
	// The permissions apply only if the file is created, less the umask. O_CLOEXEC keeps the
	// descriptor from passing to programs started with exec.
	do
		descriptor = open(path, openMode | O_CLOEXEC, 0666);
	while (descriptor < 0 && errno == EINTR);
	if (descriptor < 0)
		return StatusForErrno(errno);

	// A directory opens read-only like any file, but it is not one.
	struct stat info;
	status_t status = B_OK;
	if (fstat(descriptor, &info) != 0)
		status = StatusForErrno(errno);
	else if (S_ISDIR(info.st_mode))
		status = B_IS_A_DIRECTORY;
	if (status != B_OK) {
		// The members have not been set yet, so Unset() would not know of this descriptor and it
		// must be closed here.
		close(descriptor);
		return status;
	}

	fDescriptor = descriptor;
	fMode = openMode;
	return B_OK;
}


status_t
BFile::Lock()
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	if (!IsWritable())
		return B_NOT_ALLOWED;
	// A lock of the open file itself, not of the process: another BFile of
	// this program is refused as another program is, and the lock goes with
	// the descriptor, also when the program ends without letting go.
	struct flock lock = {};
	lock.l_type = F_WRLCK;
	lock.l_whence = SEEK_SET;
	if (fcntl(fDescriptor, F_OFD_SETLK, &lock) != 0)
		return errno == EAGAIN || errno == EACCES ? B_BUSY : StatusForErrno(errno);
	return B_OK;
}


status_t
BFile::Unlock()
{
	if (fInitStatus != B_OK)
		return B_NO_INIT;
	struct flock lock = {};
	lock.l_type = F_UNLCK;
	lock.l_whence = SEEK_SET;
	if (fcntl(fDescriptor, F_OFD_SETLK, &lock) != 0)
		return StatusForErrno(errno);
	return B_OK;
}
