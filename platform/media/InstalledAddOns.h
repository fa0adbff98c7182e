#ifndef _INSTALLED_ADD_ONS_H
#define _INSTALLED_ADD_ONS_H

#include <SupportDefs.h>

class BMediaAddOn;

namespace BPrivate {

// The producers linked into the platform, in the order the media server
// installs them: capture devices first, then the test pattern.
int32 CountInstalledAddOns();
// A new add-on object for the media server to own; null past the last.
BMediaAddOn* MakeInstalledAddOn(int32 index, image_id image);

} // namespace BPrivate

#endif
