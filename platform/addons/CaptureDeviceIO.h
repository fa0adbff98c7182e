#ifndef _CAPTURE_DEVICE_IO_H
#define _CAPTURE_DEVICE_IO_H

#include <stddef.h>
#include <string>
#include <sys/types.h>
#include <vector>

// What the capture producer asks of the operating system about a video
// device: the few system calls it makes, so that a test can stand a device
// of its own in. Every call answers as the system call does, with errno's
// value negated in place of -1.
class CaptureDeviceIO {
public:
	virtual ~CaptureDeviceIO();

	// The device nodes there are now, sorted.
	virtual std::vector<std::string> ListDevices() = 0;
	// A file descriptor, opened for reading and writing without blocking.
	virtual int Open(const char* path) = 0;
	virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
	// nullptr when the mapping fails.
	virtual void* Map(int fd, size_t length, off_t offset) = 0;
	virtual void Unmap(void* address, size_t length) = 0;
	// Waits at most `timeoutMs` for any of `events` (poll(2) bits); the
	// bits that came, 0 on time-out.
	virtual int Poll(int fd, short events, int timeoutMs) = 0;
	virtual void Close(int fd) = 0;
};

#endif
