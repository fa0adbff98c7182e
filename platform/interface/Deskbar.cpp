/*
 * Asks the server link where the Deskbar is, and without a link answers with a default BRect and
 * the right top.
 */
#include <Deskbar.h>

#include "ServerLink.h"


BDeskbar::BDeskbar()
{
}


BDeskbar::~BDeskbar()
{
}


BRect
BDeskbar::Frame() const
{
	std::shared_ptr<ServerLink> server = ServerLink::Get();
	return server ? server->DeskbarFrame() : BRect();
}


deskbar_location
BDeskbar::Location(bool* isExpanded) const
{
	if (isExpanded != nullptr)
		*isExpanded = true;
	std::shared_ptr<ServerLink> server = ServerLink::Get();
	// Only the top left is told apart; any other placement is reported as right top.
	if (server && server->DeskbarPlacement() == B_DESKBAR_TOP_LEFT)
		return B_DESKBAR_LEFT_TOP;
	return B_DESKBAR_RIGHT_TOP;
}


bool
BDeskbar::IsExpanded() const
{
	return true;
}
