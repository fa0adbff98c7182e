#include "InstalledAddOns.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "CaptureAddOn.h"
#include "SimulatedCaptureDeviceIO.h"
#include "TestPatternAddOn.h"
#include "VideoFileAddOn.h"


namespace {

typedef BMediaAddOn* (*AddOnMaker)(image_id image);


// VIX2_CAPTURE_DEVICES: the system's video devices, or a simulated camera
// for trying the program on a machine without one.
BMediaAddOn*
MakeCapture(image_id image)
{
	const char* devices = getenv("VIX2_CAPTURE_DEVICES");
	if (devices == NULL || devices[0] == '\0' || strcmp(devices, "system") == 0)
		return new CaptureAddOn(image);
	if (strcmp(devices, "simulated") == 0) {
		SimulatedCaptureDeviceIO* simulated = new SimulatedCaptureDeviceIO;
		simulated->DeliverContinuously();
		return new CaptureAddOn(image, std::unique_ptr<CaptureDeviceIO>(simulated));
	}
	fprintf(stderr, "vix2: VIX2_CAPTURE_DEVICES: unknown value \"%s\" (system or simulated)\n",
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
const AddOnMaker kInstalledAddOns[] = { &MakeCapture, &MakeTestPattern, &MakeVideoFiles };

} // namespace


namespace BPrivate {

int32
CountInstalledAddOns()
{
	return sizeof(kInstalledAddOns) / sizeof(kInstalledAddOns[0]);
}


BMediaAddOn*
MakeInstalledAddOn(int32 index, image_id image)
{
	if (index < 0 || index >= CountInstalledAddOns())
		return NULL;
	return kInstalledAddOns[index](image);
}

} // namespace BPrivate
