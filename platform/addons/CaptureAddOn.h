#ifndef _CAPTURE_ADD_ON_H
#define _CAPTURE_ADD_ON_H

#include <memory>

#include "CaptureDeviceIO.h"
#include "ScanningAddOn.h"

// The installed capture producer: one flavour for each video capture
// device there is, named after the device's card. The devices are looked
// for again each time the flavours are counted, so that one plugged in
// later is offered from then on; a flavour keeps its id for as long as its
// device node has the same card.
class CaptureAddOn : public ScanningAddOn {
public:
	// Without `io`, the kernel's devices.
	CaptureAddOn(image_id image, std::unique_ptr<CaptureDeviceIO> io = nullptr);
	~CaptureAddOn() override;

protected:
	void ScanFlavors() override;
	status_t MakeNodeFor(
		const flavor_info* flavor, const std::string& path, BMediaNode** outNode) override;

private:
	std::unique_ptr<CaptureDeviceIO> fIO;
};

#endif
