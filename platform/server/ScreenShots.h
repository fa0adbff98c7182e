#ifndef SCREEN_SHOTS_H
#define SCREEN_SHOTS_H

#include <memory>
#include <string>

#include <GraphicsDefs.h>
#include <OS.h>

#include "PixelBuffer.h"

class DisplayBackend;
class ScreenShooter;

// Pictures of the screen: on SIGUSR1 when VIX2_SHOT names a file, on
// request as a PNG file, and one pixel at a time for tests and tools.
class ScreenShots {
public:
	ScreenShots();
	~ScreenShots();

	// Takes a picture from backend on every SIGUSR1 while running; nothing
	// when path is empty or another shooter runs.
	void StartOnSignal(const std::string& path, DisplayBackend* backend);
	void Stop();
	ScreenShooter* Shooter() const { return fShooter.get(); }

	// B_NO_INIT without a backend.
	static status_t Write(DisplayBackend* backend, const char* path);
	// B_BAD_VALUE outside the buffer.
	static status_t ReadPixel(const PixelBuffer& buffer, int32 x, int32 y, rgb_color* color);

	ScreenShots(const ScreenShots&) = delete;
	ScreenShots& operator=(const ScreenShots&) = delete;

private:
	std::unique_ptr<ScreenShooter> fShooter;
};

#endif
