#ifndef _MEDIA_ADD_ON_H
#define _MEDIA_ADD_ON_H

#include <MediaDefs.h>

class BMediaNode;
class BMessage;

// The records that describe installed producers: an add-on offers flavours,
// and a dormant node is one flavour of one add-on, not yet running.

enum { B_FLAVOR_IS_GLOBAL = 0x100000, B_FLAVOR_IS_LOCAL = 0x200000 };


// Plain data owned by the add-on that describes it; the strings and format
// arrays stay valid as long as the add-on is loaded.
struct flavor_info {
	char* name;
	char* info;
	uint64 kinds;
	uint32 flavor_flags;
	int32 internal_id;
	int32 possible_count;

	int32 in_format_count;
	uint32 in_format_flags;
	const media_format* in_formats;

	int32 out_format_count;
	uint32 out_format_flags;
	const media_format* out_formats;

	uint32 _reserved_[16];
};


// Sent between applications byte for byte (as a B_RAW_TYPE message field),
// so its size is fixed.
struct dormant_node_info {
	dormant_node_info();

	media_addon_id addon;
	int32 flavor_id;
	char name[B_MEDIA_NAME_LENGTH];

private:
	char reserved[128];
};

static_assert(sizeof(dormant_node_info) == 200, "dormant_node_info travels as 200 raw bytes");

bool operator==(const dormant_node_info& a, const dormant_node_info& b);
bool operator!=(const dormant_node_info& a, const dormant_node_info& b);
bool operator<(const dormant_node_info& a, const dormant_node_info& b);

namespace BPrivate {
class MediaServer;
}


// An installed producer: it offers flavours and makes nodes of them. The
// media server keeps the installed add-ons and gives each its id.
class BMediaAddOn {
public:
	explicit BMediaAddOn(image_id image);
	virtual ~BMediaAddOn();

	// B_OK when the add-on can make nodes; otherwise *failureText says why.
	virtual status_t InitCheck(const char** failureText);
	virtual int32 CountFlavors();
	// The flavour stays the add-on's; B_BAD_INDEX past the last.
	virtual status_t GetFlavorAt(int32 index, const flavor_info** outInfo);
	// A new node, not yet registered; null with *outError on failure.
	virtual BMediaNode* InstantiateNodeFor(
		const flavor_info* info, BMessage* config, status_t* outError);
	virtual status_t GetConfigurationFor(BMediaNode* node, BMessage* intoMessage);
	virtual bool WantsAutoStart();
	virtual status_t AutoStart(
		int index, BMediaNode** outNode, int32* outInternalID, bool* outHasMore);

	image_id ImageID();
	media_addon_id AddonID();

	BMediaAddOn(const BMediaAddOn&) = delete;
	BMediaAddOn& operator=(const BMediaAddOn&) = delete;

private:
	friend class BPrivate::MediaServer;

	image_id fImage;
	media_addon_id fAddonID;
};

#endif
