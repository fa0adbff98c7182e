/*
 * Keeps a list of maker functions and calls one by its index, which is its place in registration
 * order; one mutex guards the list.
 */
#include "AddOnRegistry.h"


namespace BPrivate {

void
AddOnRegistry::Register(media_add_on_maker maker)
{
	std::lock_guard<std::mutex> lock(_Lock());
	_Makers().push_back(maker);
}


int32
AddOnRegistry::CountAddOns()
{
	std::lock_guard<std::mutex> lock(_Lock());
	return static_cast<int32>(_Makers().size());
}


BMediaAddOn*
AddOnRegistry::MakeAddOn(int32 index, image_id image)
{
	media_add_on_maker maker;
	{
		std::lock_guard<std::mutex> lock(_Lock());
		if (index < 0 || index >= static_cast<int32>(_Makers().size()))
			return nullptr;
		// Copied out so that the maker runs with the lock released: it may call the registry
		// itself without deadlock, and a slow one holds nobody up.
		maker = _Makers()[index];
	}
	return maker(image);
}


// Function-local, so that registrations made during static initialisation
// of other files find them built.
std::mutex&
AddOnRegistry::_Lock()
{
	static std::mutex sLock;
	return sLock;
}


std::vector<media_add_on_maker>&
AddOnRegistry::_Makers()
{
	static std::vector<media_add_on_maker> sMakers;
	return sMakers;
}

} // namespace BPrivate
