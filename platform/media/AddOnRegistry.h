#ifndef _ADD_ON_REGISTRY_H
#define _ADD_ON_REGISTRY_H

#include <mutex>
#include <vector>

#include <SupportDefs.h>

class BMediaAddOn;

namespace BPrivate {

typedef BMediaAddOn* (*media_add_on_maker)(image_id image);

// The producers installed into the platform register here, before main()
// runs; the media server makes one of each, in the order they registered,
// whenever it starts. The media kit itself knows none of them.
class AddOnRegistry {
public:
	static void Register(media_add_on_maker maker);
	static int32 CountAddOns();
	// A new add-on object for the media server to own; null past the last.
	static BMediaAddOn* MakeAddOn(int32 index, image_id image);

private:
	static std::mutex& _Lock();
	static std::vector<media_add_on_maker>& _Makers();
};

} // namespace BPrivate

#endif
