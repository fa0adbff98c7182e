/*
 * Passes requests straight to the kernel and gives its errors one form: calls that return an int
 * answer with the negated errno on failure, and Map answers with null. Nothing is kept between
 * calls, so the caller has to close the descriptors and unmap the memory it gets.
 */
#include "KernelCaptureDeviceIO.h"

#include <algorithm>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>


CaptureDeviceIO::~CaptureDeviceIO()
{
}


std::vector<std::string>
KernelCaptureDeviceIO::ListDevices()
{
	std::vector<std::string> devices;
	DIR* directory = opendir("/dev");
	if (directory == nullptr)
		return devices;
	while (dirent* entry = readdir(directory)) {
		if (strncmp(entry->d_name, "video", 5) == 0)
			devices.push_back(std::string("/dev/") + entry->d_name);
	}
	closedir(directory);
	// video10 after video9.
	std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
		return a.size() != b.size() ? a.size() < b.size() : a < b;
	});
	return devices;
}


int
KernelCaptureDeviceIO::Open(const char* path)
{
	// Without O_NONBLOCK, dequeuing a frame that is not there yet would block in ioctl instead of
	// failing with EAGAIN.
	int fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
	return fd >= 0 ? fd : -errno;
}


int
KernelCaptureDeviceIO::Ioctl(int fd, unsigned long request, void* argument)
{
	int result;
	do {
		result = ioctl(fd, request, argument);
	} while (result < 0 && errno == EINTR);
	return result >= 0 ? result : -errno;
}


void*
KernelCaptureDeviceIO::Map(int fd, size_t length, off_t offset)
{
	void* address = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
	return address == MAP_FAILED ? nullptr : address;
}


void
KernelCaptureDeviceIO::Unmap(void* address, size_t length)
{
	munmap(address, length);
}


int
KernelCaptureDeviceIO::Poll(int fd, short events, int timeoutMs)
{
	pollfd entry = { fd, events, 0 };
	int result = poll(&entry, 1, timeoutMs);
	// A signal ends the wait early and looks like a time-out, so 0 can come back before timeoutMs
	// has passed.
	if (result < 0)
		return errno == EINTR ? 0 : -errno;
	return result == 0 ? 0 : entry.revents;
}


void
KernelCaptureDeviceIO::Close(int fd)
{
	close(fd);
}
