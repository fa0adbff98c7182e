/*
 * Forwards both lookups to WindowServer, so callers need only this interface.
 */
#include "ServerLink.h"

#include "WindowServer.h"


std::shared_ptr<ServerLink>
ServerLink::Get()
{
	return WindowServer::Get();
}


std::shared_ptr<ServerLink>
ServerLink::Current()
{
	return WindowServer::Current();
}
