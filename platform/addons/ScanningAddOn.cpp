/*
 * Keeps each flavour ever offered in fFlavors and those of the latest scan in fPresent.
 * CountFlavors() scans anew and must come before GetFlavorAt(), whose index counts within that
 * scan, while InstantiateNodeFor() goes by internal_id, an index into fFlavors.
 */
#include "ScanningAddOn.h"

#include <string.h>


ScanningAddOn::ScanningAddOn(image_id image)
	: BMediaAddOn(image)
{
	fOutputFormat.type = B_MEDIA_RAW_VIDEO;
	fOutputFormat.u.raw_video = media_raw_video_format::wildcard;
}


ScanningAddOn::~ScanningAddOn()
{
}


int32
ScanningAddOn::CountFlavors()
{
	std::lock_guard<std::mutex> locker(fLock);
	fPresent.clear();
	ScanFlavors();
	return static_cast<int32>(fPresent.size());
}


status_t
ScanningAddOn::GetFlavorAt(int32 index, const flavor_info** outInfo)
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
ScanningAddOn::InstantiateNodeFor(const flavor_info* info, BMessage*, status_t* outError)
{
	std::string source;
	const flavor_info* flavor = nullptr;
	{
		// A flavour's id is its place among all ever found.
		std::lock_guard<std::mutex> locker(fLock);
		// An id outside the list leaves flavor null and ends in B_BAD_VALUE.
		if (info != nullptr && info->internal_id >= 0
			&& size_t(info->internal_id) < fFlavors.size()) {
			const Flavor& known = fFlavors[info->internal_id];
			source = known.source;
			flavor = &known.info;
		}
	}
	BMediaNode* node = nullptr;
	status_t status = flavor != nullptr ? MakeNodeFor(flavor, source, &node) : B_BAD_VALUE;
	if (outError != nullptr)
		*outError = status;
	return status == B_OK ? node : nullptr;
}


void
ScanningAddOn::OfferFlavor(const std::string& name, const std::string& source)
{
	// A new key gets a null entry, and assigning through this reference fills it in the map.
	Flavor*& flavor = fIndex[std::make_pair(source, name)];
	if (flavor == nullptr) {
		fFlavors.emplace_back();
		flavor = &fFlavors.back();
		flavor->source = source;
		flavor->name = name;
		memset(&flavor->info, 0, sizeof(flavor->info));
		// These pointers stay good because appending to a deque does not move its elements.
		flavor->info.name = const_cast<char*>(flavor->name.c_str());
		flavor->info.info = const_cast<char*>(flavor->source.c_str());
		flavor->info.internal_id = static_cast<int32>(fFlavors.size() - 1);
		flavor->info.kinds = B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT;
		flavor->info.out_format_count = 1;
		flavor->info.out_formats = &fOutputFormat;
	}
	// A flavour offered twice in one scan is listed twice.
	fPresent.push_back(flavor);
}
