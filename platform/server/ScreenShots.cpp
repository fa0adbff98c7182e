/*
 * Owns the shooter that takes pictures on a signal, and offers single pictures and pixel reads
 * that need no shooter.
 */
#include "ScreenShots.h"

#include "DisplayBackend.h"
#include "PixelFormat.h"
#include "ScreenShooter.h"


ScreenShots::ScreenShots()
{
}


ScreenShots::~ScreenShots()
{
	Stop();
}


void
ScreenShots::StartOnSignal(const std::string& path, DisplayBackend* backend)
{
	if (!path.empty()) {
		fShooter = std::make_unique<ScreenShooter>();
		// A shooter that fails to start is dropped, so Shooter() returns null then.
		if (fShooter->Start(path.c_str(), backend) != B_OK)
			fShooter.reset();
	}
}


void
ScreenShots::Stop()
{
	// Does nothing without a shooter, so the destructor may follow an earlier Stop.
	if (fShooter) {
		fShooter->Stop();
		fShooter.reset();
	}
}


status_t
ScreenShots::Write(DisplayBackend* backend, const char* path)
{
	if (backend == nullptr)
		return B_NO_INIT;
	return backend->WriteScreenShot(path);
}


status_t
ScreenShots::ReadPixel(const PixelBuffer& buffer, int32 x, int32 y, rgb_color* color)
{
	// Width and height are themselves outside: a buffer 640 wide has x from 0 to 639.
	if (x < 0 || y < 0 || x >= buffer.width || y >= buffer.height)
		return B_BAD_VALUE;
	*color = PixelFormat::ColorAt(
		buffer.space, buffer.RowAt(y) + x * PixelFormat::BytesPerPixel(buffer.space));
	return B_OK;
}
