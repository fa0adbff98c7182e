/*
 * Checks how display modes are read from two settings, a list of modes and a starting mode, and
 * how screen constants and row lengths are worked out. FromSettings skips entries it cannot use,
 * collects a note for problems and still yields a usable list and starting mode. The tables give
 * the settings text beside the expected modes, so a new parsing rule is mostly a new row.
 */
#include "DisplayModes.h"

#include <InterfaceDefs.h>

#include <gtest/gtest.h>


namespace {

struct Mode {
	int32 width;
	int32 height;
	color_space space;
};


// Order counts as well as content. On a wrong count the ASSERT leaves this helper at once, so
// ModeAt is not asked for an index past the list, while the calling test goes on.
void
ExpectModes(const DisplayModes& modes, std::initializer_list<Mode> expected)
{
	ASSERT_EQ((int32)expected.size(), modes.CountModes());
	int32 index = 0;
	for (const Mode& mode : expected) {
		const display_mode& actual = modes.ModeAt(index++);
		EXPECT_EQ(mode.width, actual.virtual_width);
		EXPECT_EQ(mode.height, actual.virtual_height);
		EXPECT_EQ((uint32)mode.space, actual.space);
	}
}


TEST(DisplayModesTest, DefaultList)
{
	DisplayModes modes = DisplayModes::FromSettings(nullptr, nullptr);
	EXPECT_EQ(20, modes.CountModes());
	EXPECT_TRUE(modes.Errors().empty());
	// The null last argument asks only whether the mode is in the list.
	EXPECT_EQ(B_OK, modes.Find(1920, 1080, B_CMAP8, nullptr));
	EXPECT_EQ(B_OK, modes.Find(640, 480, B_RGB15, nullptr));
	EXPECT_EQ(1024, modes.InitialMode().virtual_width);
	EXPECT_EQ(768, modes.InitialMode().virtual_height);
	EXPECT_EQ((uint32)B_RGB32, modes.InitialMode().space);
	// The timing has to carry the same width as the virtual size.
	EXPECT_EQ(1024, modes.InitialMode().timing.h_display);
}


TEST(DisplayModesTest, ModeListParsing)
{
	// Blanks around an entry and a capital X are accepted. A depth of 24, a missing or extra part,
	// a sign, a zero, a width of 9000 and a number too large for an integer each cost one note,
	// and the remaining entries are kept. An empty entry and a repeated mode together add one
	// note, and the mode appears once.
	struct {
		const char* text;
		std::initializer_list<Mode> modes;
		size_t errors;
	} const cases[] = {
		{ "640x480x32", { { 640, 480, B_RGB32 } }, 0 },
		{ "640x480x32,800x600x16", { { 640, 480, B_RGB32 }, { 800, 600, B_RGB16 } }, 0 },
		{ " 320x240x15 , 1024X768X8 ", { { 320, 240, B_RGB15 }, { 1024, 768, B_CMAP8 } }, 0 },
		{ "640x480x24,640x480x32", { { 640, 480, B_RGB32 } }, 1 },
		{ "640x480,abc,640x480x32x1,x480x32,640x480x32", { { 640, 480, B_RGB32 } }, 4 },
		{ "-640x480x32,640x-480x32,0x480x32,9000x480x32,800x600x8", { { 800, 600, B_CMAP8 } }, 4 },
		{ "640x480x32,,640x480x32", { { 640, 480, B_RGB32 } }, 1 },
		{ "99999999999999999999x480x32,640x480x16", { { 640, 480, B_RGB16 } }, 1 },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.text);
		DisplayModes modes = DisplayModes::FromSettings(test.text, "640x480x32");
		ExpectModes(modes, test.modes);
		// The starting mode may add one note of its own when not offered.
		size_t errors = modes.Errors().size();
		// Example: the list with 320x240x15 and 1024X768X8 does not offer 640x480x32, so its
		// single note concerns the starting mode, and taking it off leaves the expected 0.
		if (!modes.IsOffered(DisplayModes::MakeMode(640, 480, B_RGB32)))
			errors--;
		EXPECT_EQ(test.errors, errors);
	}

	// Nothing usable: the default list, with a note.
	DisplayModes nothing = DisplayModes::FromSettings("bad,worse", nullptr);
	EXPECT_EQ(20, nothing.CountModes());
	// One note for each of the two bad entries and one for falling back to the default list.
	EXPECT_EQ(3u, nothing.Errors().size());
}


TEST(DisplayModesTest, StartingModeFallsBack)
{
	// The fallbacks in order: the mode asked for; the same size in another depth, where 800x600x32
	// becomes 800x600x16 even though 1024x768x32 is offered; 1024x768x32 if it is in the list;
	// otherwise the first entry. In the third row x16 wins over x8 although x8 is listed first.
	struct {
		const char* modes;
		const char* screen;
		Mode initial;
	} const cases[] = {
		{ nullptr, "800x600x16", { 800, 600, B_RGB16 } },
		{ nullptr, "garbage", { 1024, 768, B_RGB32 } },
		{ "800x600x8,800x600x16,1024x768x32", "800x600x32", { 800, 600, B_RGB16 } },
		{ "640x480x8,1024x768x32", "1600x1200x32", { 1024, 768, B_RGB32 } },
		{ "640x480x8,640x480x15", "1600x1200x32", { 640, 480, B_CMAP8 } },
		{ "640x480x8,640x480x15", nullptr, { 640, 480, B_CMAP8 } },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.screen != nullptr ? test.screen : "(default)");
		DisplayModes modes = DisplayModes::FromSettings(test.modes, test.screen);
		const display_mode& initial = modes.InitialMode();
		EXPECT_EQ(test.initial.width, initial.virtual_width);
		EXPECT_EQ(test.initial.height, initial.virtual_height);
		EXPECT_EQ((uint32)test.initial.space, initial.space);
		// Whichever fallback was taken, the result has to come from the offered list.
		EXPECT_TRUE(modes.IsOffered(initial));
	}
}


TEST(DisplayModesTest, ScreenSpacesAndRowBytes)
{
	display_mode mode;
	ASSERT_EQ(B_OK, DisplayModes::ModeForScreenSpace(B_32_BIT_640x480, &mode));
	EXPECT_EQ(640, mode.virtual_width);
	EXPECT_EQ((uint32)B_RGB32, mode.space);
	ASSERT_EQ(B_OK, DisplayModes::ModeForScreenSpace(B_15_BIT_1152x900, &mode));
	EXPECT_EQ(1152, mode.virtual_width);
	EXPECT_EQ(900, mode.virtual_height);
	EXPECT_EQ((uint32)B_RGB15, mode.space);
	ASSERT_EQ(B_OK, DisplayModes::ModeForScreenSpace(B_8_BIT_640x400, &mode));
	EXPECT_EQ(400, mode.virtual_height);
	EXPECT_EQ((uint32)B_CMAP8, mode.space);
	// The constants are single bits, so neither zero nor two of them combined names a mode.
	EXPECT_EQ(B_BAD_VALUE, DisplayModes::ModeForScreenSpace(0, &mode));
	EXPECT_EQ(
		B_BAD_VALUE, DisplayModes::ModeForScreenSpace(B_32_BIT_640x480 | B_16_BIT_640x480, &mode));

	// Rows are rounded up to 64 bytes unless another alignment is passed. 1024 * 4 = 4096 already
	// fits, 641 becomes 11 * 64 = 704, and 666 * 2 = 1332 becomes 21 * 64 = 1344; with an
	// alignment of 4, 1332 stays as it is.
	EXPECT_EQ(4096, DisplayModes::BytesPerRow(DisplayModes::MakeMode(1024, 768, B_RGB32)));
	EXPECT_EQ(704, DisplayModes::BytesPerRow(DisplayModes::MakeMode(641, 480, B_CMAP8)));
	EXPECT_EQ(1344, DisplayModes::BytesPerRow(DisplayModes::MakeMode(666, 480, B_RGB16)));
	EXPECT_EQ(1332, DisplayModes::BytesPerRow(DisplayModes::MakeMode(666, 480, B_RGB16), 4));
}

}
