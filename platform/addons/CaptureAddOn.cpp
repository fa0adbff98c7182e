/*
 * Probes each device path its I/O object lists, offering a flavour for those that open as capture
 * devices, and builds the node for a chosen flavour on that same I/O object.
 */
#include "CaptureAddOn.h"

#include "CaptureDevice.h"
#include "CaptureNode.h"
#include "KernelCaptureDeviceIO.h"


CaptureAddOn::CaptureAddOn(image_id image, std::unique_ptr<CaptureDeviceIO> io)
	: ScanningAddOn(image),
	  fIO(io != nullptr ? std::move(io) : std::make_unique<KernelCaptureDeviceIO>())
{
}


CaptureAddOn::~CaptureAddOn()
{
}


void
CaptureAddOn::ScanFlavors()
{
	for (const std::string& path : fIO->ListDevices()) {
		// Only nodes that capture video: a device's output, metadata or
		// radio nodes answer without it.
		CaptureDevice device(*fIO);
		if (device.Open(path.c_str()) == B_OK)
			OfferFlavor(device.CardName(), path);
	}
}


status_t
CaptureAddOn::MakeNodeFor(const flavor_info* flavor, const std::string& path, BMediaNode** outNode)
{
	CaptureNode* node = new CaptureNode(this, flavor, path.c_str(), *fIO);
	// A node that fails its own check is deleted here, and outNode stays untouched.
	status_t status = node->InitCheck();
	if (status != B_OK) {
		delete node;
		return status;
	}
	*outNode = node;
	return B_OK;
}
