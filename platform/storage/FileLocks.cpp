#include "FileLocks.h"

#include <fcntl.h>
#include <unistd.h>


namespace BPrivate {

bool
IsLockedFile(const char* path)
{
	// Read only and without blocking: the question opens nothing that would
	// wait, such as a FIFO, and takes no lock of its own.
	int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (descriptor < 0)
		return false;
	struct flock lock = {};
	lock.l_type = F_RDLCK;
	lock.l_whence = SEEK_SET;
	bool locked = fcntl(descriptor, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
	close(descriptor);
	return locked;
}

}
