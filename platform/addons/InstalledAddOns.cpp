// The producers installed into the platform, registered with the media
// services in the order the media server installs them: capture devices
// first, then the test pattern. This file is linked into every program that
// links the add-ons (see CMakeLists.txt), since nothing refers to it.
#include "AddOnRegistry.h"
#include "TestPatternAddOn.h"


namespace {

BMediaAddOn*
MakeTestPattern(image_id image)
{
	return new TestPatternAddOn(image);
}


// Capture devices go ahead of the test pattern when they come.
const BPrivate::media_add_on_maker kInstalledAddOns[] = { &MakeTestPattern };


struct Installer {
	Installer()
	{
		for (BPrivate::media_add_on_maker maker : kInstalledAddOns)
			BPrivate::AddOnRegistry::Register(maker);
	}
};

const Installer sInstaller;

} // namespace
