/*
 * Offers the flavours of a fixed table and makes a node for the one chosen. The constructor turns
 * each row into a flavor_info that carries the row's index as its id. InstantiateNodeFor looks
 * that id up again and passes the row's pattern to the new node as its starting one.
 */
#include "TestPatternAddOn.h"

#include <string.h>

#include "TestPatternNode.h"
#include "TestPatternPainter.h"


namespace {

struct FlavorText {
	const char* name;
	const char* info;
	int32 pattern;
};

// kFlavorCount in the header has to match the number of rows, as the loops index this table by it.
const FlavorText kFlavorTexts[] = {
	{ "Test Pattern", "Colour bars with a moving square and a frame counter",
		TestPatternPainter::kColorBars },
	{ "Test Pattern (Ramps)", "Colour ramps with a moving square and a frame counter",
		TestPatternPainter::kRamps },
};

} // namespace


TestPatternAddOn::TestPatternAddOn(image_id image)
	: BMediaAddOn(image)
{
	fOutputFormat.type = B_MEDIA_RAW_VIDEO;
	fOutputFormat.u.raw_video = media_raw_video_format::wildcard;
	for (int32 i = 0; i < kFlavorCount; i++) {
		flavor_info& flavor = fFlavors[i];
		memset(&flavor, 0, sizeof(flavor));
		flavor.name = const_cast<char*>(kFlavorTexts[i].name);
		flavor.info = const_cast<char*>(kFlavorTexts[i].info);
		flavor.kinds = B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT;
		flavor.flavor_flags = 0;
		flavor.internal_id = i;
		flavor.possible_count = 0;
		flavor.out_format_count = 1;
		// The flavours share this one member, so the pointer holds as long as the add-on lives.
		flavor.out_formats = &fOutputFormat;
	}
}


TestPatternAddOn::~TestPatternAddOn()
{
}


int32
TestPatternAddOn::CountFlavors()
{
	return kFlavorCount;
}


status_t
TestPatternAddOn::GetFlavorAt(int32 index, const flavor_info** outInfo)
{
	if (outInfo == nullptr)
		return B_BAD_VALUE;
	if (index < 0 || index >= kFlavorCount)
		return B_BAD_INDEX;
	*outInfo = &fFlavors[index];
	return B_OK;
}


BMediaNode*
TestPatternAddOn::InstantiateNodeFor(const flavor_info* info, BMessage*, status_t* outError)
{
	int32 index = -1;
	// With null info nothing matches, and index stays -1.
	for (int32 i = 0; i < kFlavorCount; i++) {
		if (info != nullptr && info->internal_id == fFlavors[i].internal_id)
			index = i;
	}
	if (index < 0) {
		if (outError != nullptr)
			*outError = B_BAD_VALUE;
		return nullptr;
	}
	if (outError != nullptr)
		*outError = B_OK;
	return new TestPatternNode(this, &fFlavors[index], kFlavorTexts[index].pattern);
}
