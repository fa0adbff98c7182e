/*
 * Supplies the defaults of a media add-on: it offers no flavors, makes no nodes and does not start
 * by itself, so a subclass overrides what it supports.
 */
#include <MediaAddOn.h>


BMediaAddOn::BMediaAddOn(image_id image)
	: fImage(image),
	  fAddonID(-1)
{
}


BMediaAddOn::~BMediaAddOn()
{
}


status_t
BMediaAddOn::InitCheck(const char** failureText)
{
	// Success still sets the text, so a caller can read it whatever the status.
	if (failureText != nullptr)
		*failureText = "";
	return B_OK;
}


int32
BMediaAddOn::CountFlavors()
{
	return 0;
}


status_t
BMediaAddOn::GetFlavorAt(int32, const flavor_info**)
{
	return B_BAD_INDEX;
}


BMediaNode*
BMediaAddOn::InstantiateNodeFor(const flavor_info*, BMessage*, status_t* outError)
{
	// The error pointer is optional; null is returned either way.
	if (outError != nullptr)
		*outError = B_ERROR;
	return nullptr;
}


status_t
BMediaAddOn::GetConfigurationFor(BMediaNode*, BMessage*)
{
	return B_ERROR;
}


bool
BMediaAddOn::WantsAutoStart()
{
	return false;
}


status_t
BMediaAddOn::AutoStart(int, BMediaNode**, int32*, bool*)
{
	return B_ERROR;
}


image_id
BMediaAddOn::ImageID()
{
	return fImage;
}


media_addon_id
BMediaAddOn::AddonID()
{
	return fAddonID;
}
