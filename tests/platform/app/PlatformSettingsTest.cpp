/*
 * Feeds made-up environments to PlatformSettings::Read and checks what comes back. From wraps a
 * map as the lookup callback that Read takes, so the process's real environment is not touched.
 * One test runs a table of accepted and refused words and compares the exact refusal text; the
 * other checks that free-form values arrive unchanged and that a mode list with nothing in it
 * yields a notice.
 */
#include "PlatformSettings.h"

#include <map>
#include <string>

#include <gtest/gtest.h>


namespace {

PlatformSettings::Lookup
From(const std::map<std::string, std::string>& environment)
{
	// The map is captured by copy because the returned lookup outlives the parameter. The pointers
	// it hands out point into that copy, so they hold only as long as the lookup itself.
	return [environment](const char* name) -> const char* {
		auto found = environment.find(name);
		return found != environment.end() ? found->second.c_str() : nullptr;
	};
}


TEST(PlatformSettingsTest, WordsOutsideTheirSetAreRefusedByName)
{
	struct Case {
		std::map<std::string, std::string> environment;
		bool accepted;
		const char* refusal;
	};
	const Case cases[] = {
		{ {}, true, "" },
		{ { { "VIX2_DISPLAY", "sdl" }, { "VIX2_MEDIA_SERVER", "broken" },
			  { "VIX2_DESKBAR", "top-left" } },
			true, "" },
		// Empty is unset, as the shell's VAR= means.
		{ { { "VIX2_DISPLAY", "" } }, true, "" },
		{ { { "VIX2_DISPLAY", "SDL" } }, false,
			"vix2: VIX2_DISPLAY: unknown value \"SDL\" (accepts sdl, headless)" },
		{ { { "VIX2_DISPLAY", "headless " } }, false,
			"vix2: VIX2_DISPLAY: unknown value \"headless \" (accepts sdl, headless)" },
		{ { { "VIX2_MEDIA_SERVER", "nonsense" } }, false,
			"vix2: VIX2_MEDIA_SERVER: unknown value \"nonsense\" (accepts running, stopped, "
			"broken)" },
		{ { { "VIX2_DESKBAR", "bottom-left" } }, false,
			"vix2: VIX2_DESKBAR: unknown value \"bottom-left\" (accepts top-right, top-left)" },
	};
	// Settings and refusal are fresh for each case, so a refusal cannot carry over from the row
	// before.
	for (const Case& test : cases) {
		PlatformSettings settings;
		std::string refusal;
		EXPECT_EQ(
			test.accepted, PlatformSettings::Read(From(test.environment), &settings, &refusal))
			<< test.refusal;
		EXPECT_EQ(test.refusal, refusal);
	}
}


TEST(PlatformSettingsTest, EveryValueIsTakenAndAnEmptyModeListReported)
{
	PlatformSettings settings;
	std::string refusal;
	ASSERT_TRUE(PlatformSettings::Read(
		From({ { "VIX2_SCREEN", "800x600x16" }, { "VIX2_SHOT", "/tmp/a b.png" },
			{ "VIX2_VIDEO_INPUT", "Test Pattern" }, { "VIX2_VIDEO_DIR", "/srv/videos" } }),
		&settings, &refusal));
	EXPECT_EQ("800x600x16", settings.screen);
	EXPECT_EQ("/tmp/a b.png", settings.shotPath);
	EXPECT_EQ("Test Pattern", settings.videoInput);
	EXPECT_EQ("/srv/videos", settings.videoDir);
	EXPECT_TRUE(settings.notices.empty());

	for (const char* modes : { "", "  " }) {
		ASSERT_TRUE(PlatformSettings::Read(From({ { "VIX2_MODES", modes } }), &settings, &refusal));
		EXPECT_EQ("", settings.modes);
		// The same settings object goes through both rounds, so a count of exactly one also shows
		// that Read does not pile new notices on old ones.
		ASSERT_EQ(1u, settings.notices.size());
		EXPECT_EQ(
			"vix2: VIX2_MODES: no modes listed, offering the default modes", settings.notices[0]);
	}
}

} // namespace
