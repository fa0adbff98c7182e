#include <stdlib.h>

#include <gtest/gtest.h>

#include "PrivateRuntimeFolder.h"
#include "Watchdog.h"


int
main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);
	// Applications that tests make register with the roster: in a folder of
	// this run's own, they never meet those of other tests running at the
	// same time, nor the user's own programs.
	PrivateRuntimeFolder runtime;
	// Without a session bus, SDL's video start-up has libdbus fork a bus
	// launcher; a child forked from a process this full of threads may
	// never reach its exec under a sanitizer, and the start-up then waits
	// on it for good. Tests need no bus: an address that cannot be opened
	// makes every attempt fail at once.
	setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

	const char* limit = getenv("VIX2_TEST_TIMEOUT");
	int seconds = limit != nullptr ? atoi(limit) : 0;
	if (seconds <= 0)
		seconds = 60;
	testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(seconds));

	return RUN_ALL_TESTS();
}
