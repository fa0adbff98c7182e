// The simulated desktop with nothing moving on it: the window server and
// its display as vix2 starts them, for the whole-program comparison to
// measure what a still screen costs. Runs until killed.

#include <unistd.h>

#include "ServerSettings.h"
#include "WindowServer.h"


int
main()
{
	if (WindowServer::Start(ServerSettings::FromEnvironment()) != B_OK)
		return 1;
	for (;;)
		pause();
}
