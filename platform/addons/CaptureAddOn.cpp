#include "CaptureAddOn.h"

#include <string.h>

#include "CaptureDevice.h"
#include "CaptureNode.h"
#include "KernelCaptureDeviceIO.h"


CaptureAddOn::CaptureAddOn(image_id image, std::unique_ptr<CaptureDeviceIO> io)
	: BMediaAddOn(image),
	  fIO(io != nullptr ? std::move(io) : std::make_unique<KernelCaptureDeviceIO>())
{
	fOutputFormat.type = B_MEDIA_RAW_VIDEO;
	fOutputFormat.u.raw_video = media_raw_video_format::wildcard;
}


CaptureAddOn::~CaptureAddOn()
{
}


void
CaptureAddOn::_Scan()
{
	fPresent.clear();
	for (const std::string& path : fIO->ListDevices()) {
		// Only nodes that capture video: a device's output, metadata or
		// radio nodes answer without it.
		CaptureDevice device(*fIO);
		if (device.Open(path.c_str()) != B_OK)
			continue;
		// A record handed out keeps its name: another card on the same node
		// gets a flavour of its own.
		Flavor* flavor = nullptr;
		for (Flavor& known : fFlavors) {
			if (known.path == path && known.name == device.CardName())
				flavor = &known;
		}
		if (flavor == nullptr) {
			fFlavors.emplace_back();
			flavor = &fFlavors.back();
			flavor->path = path;
			flavor->name = device.CardName();
			memset(&flavor->info, 0, sizeof(flavor->info));
			flavor->info.name = const_cast<char*>(flavor->name.c_str());
			flavor->info.info = const_cast<char*>(flavor->path.c_str());
			flavor->info.internal_id = static_cast<int32>(fFlavors.size() - 1);
			flavor->info.kinds = B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT;
			flavor->info.possible_count = 0;
			flavor->info.out_format_count = 1;
			flavor->info.out_formats = &fOutputFormat;
		}
		fPresent.push_back(flavor);
	}
}


int32
CaptureAddOn::CountFlavors()
{
	std::lock_guard<std::mutex> locker(fLock);
	_Scan();
	return static_cast<int32>(fPresent.size());
}


status_t
CaptureAddOn::GetFlavorAt(int32 index, const flavor_info** outInfo)
{
	if (outInfo == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> locker(fLock);
	if (index < 0 || size_t(index) >= fPresent.size())
		return B_BAD_INDEX;
	*outInfo = &fPresent[index]->info;
	return B_OK;
}


BMediaNode*
CaptureAddOn::InstantiateNodeFor(const flavor_info* info, BMessage*, status_t* outError)
{
	std::string path;
	const flavor_info* flavor = nullptr;
	{
		std::lock_guard<std::mutex> locker(fLock);
		for (const Flavor& known : fFlavors) {
			if (info != nullptr && info->internal_id == known.info.internal_id) {
				path = known.path;
				flavor = &known.info;
			}
		}
	}
	status_t status = flavor != nullptr ? B_OK : B_BAD_VALUE;
	CaptureNode* node = nullptr;
	if (status == B_OK) {
		node = new CaptureNode(this, flavor, path.c_str(), *fIO);
		status = node->InitCheck();
		if (status != B_OK) {
			delete node;
			node = nullptr;
		}
	}
	if (outError != nullptr)
		*outError = status;
	return node;
}
