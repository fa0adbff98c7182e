// The producers installed into the platform, registered with the media
// services in the order the media server installs them: capture devices
// first, then the test pattern, then video files and streams. This file is
// linked into every program that links the add-ons (see CMakeLists.txt),
// since nothing refers to it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "AddOnRegistry.h"
#include "CaptureAddOn.h"
#include "SimulatedCaptureDeviceIO.h"
#include "TestPatternAddOn.h"
#include "VideoFileAddOn.h"


namespace {

// VIX2_CAPTURE_DEVICES: the system's video devices, or a simulated camera or
// TV input for trying the program on a machine without one.
BMediaAddOn*
MakeCapture(image_id image)
{
	const char* devices = getenv("VIX2_CAPTURE_DEVICES");
	if (devices == nullptr || devices[0] == '\0' || strcmp(devices, "system") == 0)
		return new CaptureAddOn(image);
	bool analog = strcmp(devices, "simulated-tv") == 0;
	if (analog || strcmp(devices, "simulated") == 0) {
		SimulatedCaptureDeviceIO* simulated = new SimulatedCaptureDeviceIO;
		if (analog)
			simulated->MakeAnalog(false);
		simulated->DeliverContinuously();
		return new CaptureAddOn(image, std::unique_ptr<CaptureDeviceIO>(simulated));
	}
	fprintf(stderr,
		"vix2: VIX2_CAPTURE_DEVICES: unknown value \"%s\" (system, simulated or simulated-tv)\n",
		devices);
	exit(2);
}


BMediaAddOn*
MakeVideoFiles(image_id image)
{
	return new VideoFileAddOn(image);
}


BMediaAddOn*
MakeTestPattern(image_id image)
{
	return new TestPatternAddOn(image);
}


// Capture devices go ahead of the test pattern, so that the first of them
// is the default video input; files and streams are only chosen.
const BPrivate::media_add_on_maker kInstalledAddOns[]
	= { &MakeCapture, &MakeTestPattern, &MakeVideoFiles };


struct Installer {
	Installer()
	{
		for (BPrivate::media_add_on_maker maker : kInstalledAddOns)
			BPrivate::AddOnRegistry::Register(maker);
	}
};

const Installer sInstaller;

} // namespace
