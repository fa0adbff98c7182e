#include <stdlib.h>

#include <gtest/gtest.h>

#include "Watchdog.h"


int
main(int argc, char** argv)
{
	testing::InitGoogleTest(&argc, argv);

	const char* limit = getenv("VIX2_TEST_TIMEOUT");
	int seconds = limit != nullptr ? atoi(limit) : 0;
	if (seconds <= 0)
		seconds = 60;
	testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(seconds));

	return RUN_ALL_TESTS();
}
