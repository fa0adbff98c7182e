#include "DisplayBackend.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "HeadlessDisplay.h"
#include "PixelFormat.h"
#include "PngWriter.h"
#include "SdlDisplay.h"


DisplayBackend::DisplayBackend()
	: fClient(nullptr)
{
}


DisplayBackend::~DisplayBackend()
{
}


status_t
DisplayBackend::Start(DisplayClient* client)
{
	fClient = client;
	return B_OK;
}


void
DisplayBackend::Stop()
{
}


status_t
DisplayBackend::SetScreen(const PixelBuffer& screen)
{
	if (screen.bits != nullptr && !screen.IsValid())
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> lock(fScreenLock);
	fScreen = screen;
	return B_OK;
}


PixelBuffer
DisplayBackend::Screen() const
{
	std::lock_guard<std::mutex> lock(fScreenLock);
	return fScreen;
}


status_t
DisplayBackend::WriteScreenShot(const char* path)
{
	// Copy out under the locks, encode without them.
	std::vector<uint8> rgb;
	int32 width = 0;
	int32 height = 0;
	if (fClient != nullptr)
		fClient->LockScreen();
	{
		std::lock_guard<std::mutex> lock(fScreenLock);
		if (fScreen.IsValid()) {
			width = fScreen.width;
			height = fScreen.height;
			rgb.resize((size_t)width * height * 3);
			for (int32 y = 0; y < height; y++) {
				PixelFormat::RowToRgb(
					fScreen.space, fScreen.RowAt(y), &rgb[(size_t)y * width * 3], width);
			}
		}
	}
	if (fClient != nullptr)
		fClient->UnlockScreen();
	if (rgb.empty())
		return B_NO_INIT;
	return PngWriter::WriteRgb(path, rgb.data(), width, height);
}


std::unique_ptr<DisplayBackend>
DisplayBackend::Create(const char* setting, DisplayClient* client, const PixelBuffer& screen)
{
	bool wantSdl;
	if (setting == nullptr || setting[0] == '\0') {
		const char* x11 = getenv("DISPLAY");
		const char* wayland = getenv("WAYLAND_DISPLAY");
		wantSdl = (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
	} else if (strcmp(setting, "sdl") == 0) {
		wantSdl = true;
	} else {
		if (strcmp(setting, "headless") != 0)
			fprintf(
				stderr, "vix2: VIX2_DISPLAY: unknown display \"%s\", using headless\n", setting);
		wantSdl = false;
	}

	if (wantSdl) {
		std::unique_ptr<DisplayBackend> sdl = std::make_unique<SdlDisplay>();
		sdl->SetScreen(screen);
		status_t status = sdl->Start(client);
		if (status == B_OK)
			return sdl;
		if (setting != nullptr && setting[0] != '\0')
			fprintf(stderr, "vix2: VIX2_DISPLAY: SDL display unavailable, using headless\n");
	}

	std::unique_ptr<DisplayBackend> headless = std::make_unique<HeadlessDisplay>();
	headless->SetScreen(screen);
	headless->Start(client);
	return headless;
}
