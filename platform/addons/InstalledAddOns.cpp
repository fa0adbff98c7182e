#include "InstalledAddOns.h"

#include "CaptureAddOn.h"
#include "TestPatternAddOn.h"


namespace {

typedef BMediaAddOn* (*AddOnMaker)(image_id image);


BMediaAddOn*
MakeCapture(image_id image)
{
	return new CaptureAddOn(image);
}


BMediaAddOn*
MakeTestPattern(image_id image)
{
	return new TestPatternAddOn(image);
}


// Capture devices go ahead of the test pattern, so that the first of them
// is the default video input.
const AddOnMaker kInstalledAddOns[] = { &MakeCapture, &MakeTestPattern };

} // namespace


namespace BPrivate {

int32
CountInstalledAddOns()
{
	return sizeof(kInstalledAddOns) / sizeof(kInstalledAddOns[0]);
}


BMediaAddOn*
MakeInstalledAddOn(int32 index, image_id image)
{
	if (index < 0 || index >= CountInstalledAddOns())
		return NULL;
	return kInstalledAddOns[index](image);
}

} // namespace BPrivate
