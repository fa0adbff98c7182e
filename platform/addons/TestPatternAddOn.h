#ifndef _TEST_PATTERN_ADD_ON_H
#define _TEST_PATTERN_ADD_ON_H

#include <MediaAddOn.h>

// The installed test pattern producer: one flavour per starting pattern,
// each a physical video input with controls.
class TestPatternAddOn : public BMediaAddOn {
public:
	explicit TestPatternAddOn(image_id image);
	~TestPatternAddOn() override;

	int32 CountFlavors() override;
	status_t GetFlavorAt(int32 index, const flavor_info** outInfo) override;
	BMediaNode* InstantiateNodeFor(
		const flavor_info* info, BMessage* config, status_t* outError) override;

private:
	enum { kFlavorCount = 2 };

	flavor_info fFlavors[kFlavorCount];
	media_format fOutputFormat;
};

#endif
