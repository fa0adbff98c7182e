#ifndef _CAPTURE_ADD_ON_H
#define _CAPTURE_ADD_ON_H

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <MediaAddOn.h>

#include "CaptureDeviceIO.h"

class CaptureDeviceIO;

// The installed capture producer: one flavour for each video capture
// device there is, named after the device's card. The devices are looked
// for again each time the flavours are counted, so that one plugged in
// later is offered from then on; a flavour keeps its id for as long as its
// device node stays.
class CaptureAddOn : public BMediaAddOn {
public:
	// Without `io`, the kernel's devices.
	CaptureAddOn(image_id image, std::unique_ptr<CaptureDeviceIO> io = nullptr);
	~CaptureAddOn() override;

	int32 CountFlavors() override;
	status_t GetFlavorAt(int32 index, const flavor_info** outInfo) override;
	BMediaNode* InstantiateNodeFor(
		const flavor_info* info, BMessage* config, status_t* outError) override;

private:
	struct Flavor {
		std::string path;
		std::string name;
		flavor_info info;
	};

	void _Scan();

	std::unique_ptr<CaptureDeviceIO> fIO;
	std::mutex fLock;
	// Flavours are never removed, so that the records handed out stay.
	std::deque<Flavor> fFlavors;
	std::vector<Flavor*> fPresent;
	media_format fOutputFormat;
};

#endif
