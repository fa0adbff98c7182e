#include <Deskbar.h>

#include "WindowServer.h"


BDeskbar::BDeskbar()
{
}


BDeskbar::~BDeskbar()
{
}


BRect
BDeskbar::Frame() const
{
	std::shared_ptr<WindowServer> server = WindowServer::Get();
	return server ? server->DeskbarFrame() : BRect();
}


deskbar_location
BDeskbar::Location(bool* isExpanded) const
{
	if (isExpanded != nullptr)
		*isExpanded = true;
	std::shared_ptr<WindowServer> server = WindowServer::Get();
	if (server && server->DeskbarPlacement() == B_DESKBAR_TOP_LEFT)
		return B_DESKBAR_LEFT_TOP;
	return B_DESKBAR_RIGHT_TOP;
}


bool
BDeskbar::IsExpanded() const
{
	return true;
}
