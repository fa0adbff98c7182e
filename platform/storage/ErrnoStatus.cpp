/*
 * Translates errno values into platform status codes with one switch, keeping no state.
 */
#include "ErrnoStatus.h"

#include <errno.h>


namespace BPrivate {

status_t
StatusForErrno(int error)
{
	switch (error) {
		case 0:
			return B_OK;
		case ENOENT:
			return B_ENTRY_NOT_FOUND;
		// Several errno values can share a status, so the original cannot be recovered from the
		// result; read errno first if its text is needed.
		case EACCES:
		case EPERM:
			return B_PERMISSION_DENIED;
		case EEXIST:
			return B_FILE_EXISTS;
		case EISDIR:
			return B_IS_A_DIRECTORY;
		case ENOTDIR:
			return B_NOT_A_DIRECTORY;
		case ENAMETOOLONG:
			return B_NAME_TOO_LONG;
		case ENOTEMPTY:
			return B_DIRECTORY_NOT_EMPTY;
		case EFBIG:
			return B_FILE_TOO_LARGE;
		case ENOSPC:
			return B_DEVICE_FULL;
		case EROFS:
			return B_READ_ONLY_DEVICE;
		case EMFILE:
		case ENFILE:
			return B_NO_MORE_FDS;
		case EXDEV:
			return B_CROSS_DEVICE_LINK;
		case ELOOP:
			return B_LINK_LIMIT;
		case EPIPE:
			return B_BUSTED_PIPE;
		case ENOMEM:
			return B_NO_MEMORY;
		case EINVAL:
			return B_BAD_VALUE;
		case EBADF:
			return B_FILE_ERROR;
		case EINTR:
			return B_INTERRUPTED;
		case EAGAIN:
			return B_WOULD_BLOCK;
		case EBUSY:
			return B_BUSY;
		case EOPNOTSUPP:
			return B_UNSUPPORTED;
		// An unlisted value still comes out as an error, never as B_OK.
		default:
			return B_IO_ERROR;
	}
}

}
