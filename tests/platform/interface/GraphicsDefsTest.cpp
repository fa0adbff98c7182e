/*
 * Pins down the graphics definitions that programs calculate with or store: pixel sizes for each
 * colour space, the tables of the 8 bit system palette, and the numeric values of screen modes,
 * drawing modes and alignments. The tests share no state and need no server, since they only call
 * plain functions and compare constants.
 */
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>

#include <gtest/gtest.h>


namespace {

TEST(GraphicsDefsTest, PixelSizes)
{
	// A chunk is the smallest run of whole bytes and holds the given number of pixels: one byte of
	// B_GRAY1 has 8 pixels, four bytes of B_YCbCr422 have 2.
	struct {
		color_space space;
		size_t chunk;
		size_t alignment;
		size_t pixels;
	} const cases[] = {
		{ B_RGB32, 4, 4, 1 },
		{ B_RGBA32, 4, 4, 1 },
		{ B_RGB32_BIG, 4, 4, 1 },
		{ B_RGB24, 3, 3, 1 },
		{ B_RGB16, 2, 2, 1 },
		{ B_RGB15, 2, 2, 1 },
		{ B_RGBA15, 2, 2, 1 },
		{ B_RGB16_BIG, 2, 2, 1 },
		{ B_CMAP8, 1, 1, 1 },
		{ B_GRAY8, 1, 1, 1 },
		{ B_GRAY1, 1, 1, 8 },
		{ B_YCbCr422, 4, 4, 2 },
	};
	for (const auto& test : cases) {
		// Reset for each case, so that a value left from the one before cannot pass.
		size_t chunk = 0;
		size_t alignment = 0;
		size_t pixels = 0;
		ASSERT_EQ(B_OK, get_pixel_size_for(test.space, &chunk, &alignment, &pixels)) << test.space;
		EXPECT_EQ(test.chunk, chunk) << test.space;
		EXPECT_EQ(test.alignment, alignment) << test.space;
		EXPECT_EQ(test.pixels, pixels) << test.space;
	}

	// A marker value: a failed call must leave the caller's variable alone.
	size_t chunk = 77;
	EXPECT_EQ(B_BAD_VALUE, get_pixel_size_for(B_NO_COLOR_SPACE, &chunk, nullptr, nullptr));
	EXPECT_EQ(77u, chunk);
	EXPECT_EQ(B_BAD_VALUE, get_pixel_size_for((color_space)0x1234, &chunk, nullptr, nullptr));
	// Results that are not wanted may be null.
	EXPECT_EQ(B_OK, get_pixel_size_for(B_RGB32, nullptr, nullptr, nullptr));
}


TEST(GraphicsDefsTest, SystemPaletteMapsBackToItself)
{
	const color_map* map = system_colors();
	ASSERT_NE(nullptr, map);
	// Repeated calls return the same table, not a new copy.
	EXPECT_EQ(map, system_colors());

	// Black, white and the interface colours are in the palette.
	auto index = [map](uint8 r, uint8 g, uint8 b) {
		// The table is keyed by the top five bits of each channel. (51, 102, 152) becomes 6, 12
		// and 19, which is entry 6 * 1024 + 12 * 32 + 19 = 6547.
		return map->index_map[((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3)];
	};
	EXPECT_EQ(make_color(0, 0, 0), map->color_list[index(0, 0, 0)]);
	EXPECT_EQ(make_color(255, 255, 255), map->color_list[index(255, 255, 255)]);
	// 152 and 153 both shift down to 19, so either finds the palette's 153. Likewise 203 and 204
	// both give 25.
	EXPECT_EQ(make_color(51, 102, 153), map->color_list[index(51, 102, 152)]);
	EXPECT_EQ(make_color(255, 204, 0), map->color_list[index(255, 203, 0)]);
	// 15 bits cannot tell 216 from 222: the nearest grey of that step wins.
	rgb_color panel = map->color_list[index(216, 216, 216)];
	// The tolerance spans the whole step, 216 to 223, whose values all share the key 27.
	EXPECT_NEAR(216, panel.red, 7);
	EXPECT_EQ(panel.red, panel.green);
	EXPECT_EQ(panel.red, panel.blue);

	// Every 15 bit key must lead to a real colour, never to the index reserved for transparency.
	for (int32 i = 0; i < 32768; i++)
		ASSERT_NE(B_TRANSPARENT_MAGIC_CMAP8, map->index_map[i]);

	// The inversion of black is white and back.
	uint8 black = index(0, 0, 0);
	uint8 white = index(255, 255, 255);
	EXPECT_EQ(white, map->inversion_map[black]);
	EXPECT_EQ(black, map->inversion_map[white]);
}


TEST(GraphicsDefsTest, ScreenSpaceConstants)
{
	// Compared as unsigned because one of the constants uses the top bit, 0x80000000.
	EXPECT_EQ(0x400u, (uint32)B_32_BIT_640x480);
	EXPECT_EQ(0x20u, (uint32)B_16_BIT_640x480);
	EXPECT_EQ(0x40000u, (uint32)B_15_BIT_640x480);
	EXPECT_EQ(0x80000000u, (uint32)B_8_BIT_640x400);
	EXPECT_EQ(0x800000u, (uint32)B_15_BIT_1152x900);
}


// Where a BeOS program finds them, with the values that archives and
// messages carry.
TEST(GraphicsDefsTest, DrawingModesAndAlignmentsComeWithTheDefinitionHeaders)
{
	const struct {
		int32 value;
		int32 expected;
	} cases[] = {
		{ B_OP_COPY, 0 },
		{ B_OP_OVER, 1 },
		{ B_OP_INVERT, 3 },
		{ B_OP_ALPHA, 10 },
		{ B_ALIGN_LEFT, 0 },
		{ B_ALIGN_RIGHT, 1 },
		{ B_ALIGN_CENTER, 2 },
	};
	for (const auto& entry : cases)
		EXPECT_EQ(entry.expected, entry.value);
	// Variables of the enumeration types show that the constants belong to them, beyond having the
	// right numbers.
	drawing_mode mode = B_OP_OVER;
	alignment align = B_ALIGN_CENTER;
	EXPECT_NE(mode, B_OP_COPY);
	EXPECT_NE(align, B_ALIGN_LEFT);
}

}
