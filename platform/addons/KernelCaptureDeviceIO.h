#ifndef _KERNEL_CAPTURE_DEVICE_IO_H
#define _KERNEL_CAPTURE_DEVICE_IO_H

#include "CaptureDeviceIO.h"

// Video devices as the kernel has them: /dev/video* through open, ioctl,
// mmap, poll and close.
class KernelCaptureDeviceIO : public CaptureDeviceIO {
public:
	std::vector<std::string> ListDevices() override;
	int Open(const char* path) override;
	int Ioctl(int fd, unsigned long request, void* argument) override;
	void* Map(int fd, size_t length, off_t offset) override;
	void Unmap(void* address, size_t length) override;
	int Poll(int fd, short events, int timeoutMs) override;
	void Close(int fd) override;
};

#endif
