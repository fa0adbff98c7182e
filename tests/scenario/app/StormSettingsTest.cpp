/*
 * Checks how the storm length and seed are read from the environment. Refused values must end a
 * death-test child with exit code 2 and a line naming the setting; accepted ones are then read
 * back in the test's own process.
 */
#include <stdlib.h>

#include <gtest/gtest.h>

#include "StormSettings.h"


namespace {

// A storm asked for in a way it cannot run ends before it starts, with the
// setting named, instead of running another length or seed than asked.
TEST(StormSettingsTest, ValuesThatAreNoWholeNumbersInRangeAreRefused)
{
	// This style runs the test binary afresh for each child instead of only forking.
	testing::FLAGS_gtest_death_test_style = "threadsafe";
	struct Case {
		const char* setting;
		const char* value;
		const char* line;
	};
	// 4294967396 is 2^32 + 100, so cutting it to 32 bits would pass as 100 steps.
	const Case kCases[] = {
		{ "VIX2_STORM_STEPS", "abc", "VIX2_STORM_STEPS: \"abc\" is not a whole number from 1" },
		{ "VIX2_STORM_STEPS", "-5", "VIX2_STORM_STEPS: \"-5\" is not a whole number" },
		{ "VIX2_STORM_STEPS", "0", "VIX2_STORM_STEPS: \"0\" is not a whole number" },
		{ "VIX2_STORM_STEPS", "4294967396", "VIX2_STORM_STEPS: \"4294967396\"" },
		{ "VIX2_STORM_STEPS", "12 ", "VIX2_STORM_STEPS: \"12 \"" },
		{ "VIX2_STORM_SEED", "4294967296",
			"VIX2_STORM_SEED: \"4294967296\" is not a whole "
			"number from 0 to 4294967295" },
		{ "VIX2_STORM_SEED", "0x10", "VIX2_STORM_SEED: \"0x10\"" },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(std::string(test.setting) + "=" + test.value);
		// The setenv happens in the child alone, so no case leaks into the next.
		EXPECT_EXIT(
			{
				setenv(test.setting, test.value, 1);
				StormSettings::Seed();
				StormSettings::Steps(5);
			},
			testing::ExitedWithCode(2), test.line);
	}

	setenv("VIX2_STORM_STEPS", "100000000", 1);
	setenv("VIX2_STORM_SEED", "4294967295", 1);
	EXPECT_EQ(StormSettings::Steps(5), 100000000);
	EXPECT_EQ(StormSettings::Seed(), 4294967295u);
	setenv("VIX2_STORM_STEPS", "", 1);
	EXPECT_EQ(StormSettings::Steps(5), 5);
	unsetenv("VIX2_STORM_STEPS");
	unsetenv("VIX2_STORM_SEED");
}

}
