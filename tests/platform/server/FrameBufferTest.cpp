/*
 * Checks the memory area behind the screen: its size and layout in each pixel format, its
 * replacement on a mode change and the faults just outside it. SetMode must succeed before the
 * bits, area or row length mean anything, and a later successful call makes earlier pointers and
 * area ids stale. Release ends the area's life.
 */
#include "FrameBuffer.h"

#include <string.h>

#include <gtest/gtest.h>

#include "Painter.h"
#include "PixelFormat.h"


namespace {

TEST(FrameBufferTest, EveryModeGetsAGuardedArea)
{
	for (color_space space : { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 }) {
		FrameBuffer buffer;
		// An odd size makes the rows need padding: 641 one-byte pixels do not fill a whole number
		// of aligned units.
		ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(641, 479, space)));
		EXPECT_TRUE(buffer.IsValid());
		EXPECT_GE(buffer.Area(), 0);
		EXPECT_EQ(buffer.Area(), area_for(buffer.Bits()));
		EXPECT_EQ(641, buffer.Buffer().width);
		EXPECT_EQ(479, buffer.Buffer().height);
		EXPECT_EQ(0, buffer.BytesPerRow() % DisplayModes::kRowAlignment);
		EXPECT_GE(buffer.BytesPerRow(), 641 * PixelFormat::BytesPerPixel(space));

		// The pixels end where the area ends.
		area_info info;
		ASSERT_EQ(B_OK, get_area_info(buffer.Area(), &info));
		// With the pixels flush against the end of the area, the first byte past them is already
		// outside it; any slack from page rounding lies before Bits().
		EXPECT_EQ((uint8*)info.address + info.size, (uint8*)buffer.Bits() + buffer.Size());

		// Zeroed, and every byte of it writable.
		const uint8* bytes = (const uint8*)buffer.Bits();
		EXPECT_EQ(0, bytes[0]);
		EXPECT_EQ(0, bytes[buffer.Size() - 1]);
		Painter painter(buffer.Buffer());
		painter.FillRect(BRect(0, 0, 640, 478), make_color(255, 255, 255));
		// Size() covers the row padding too, which FillRect need not touch.
		memset(buffer.Bits(), 0x11, buffer.Size());
	}
}


TEST(FrameBufferTest, ModeChangeRemakesTheArea)
{
	FrameBuffer buffer;
	ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(1024, 768, B_RGB32)));
	area_id first = buffer.Area();
	ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_RGB16)));
	EXPECT_NE(first, buffer.Area());
	area_info info;
	// The old id must be gone, not just replaced, or each mode change would leak an area.
	EXPECT_NE(B_OK, get_area_info(first, &info));
	EXPECT_EQ(B_RGB16, buffer.ColorSpace());
	EXPECT_EQ(16, buffer.BitsPerPixel());
	EXPECT_EQ(1280, buffer.BytesPerRow());

	// 15-bit pixels take two bytes: the bits per pixel say so, so that a
	// window's byte offset (bits / 8 * x) lands on its pixel.
	ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_RGB15)));
	EXPECT_EQ(16, buffer.BitsPerPixel());
	ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_CMAP8)));
	EXPECT_EQ(8, buffer.BitsPerPixel());
	ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_RGB16)));

	// A refused mode keeps the buffer there is.
	area_id kept = buffer.Area();
	// An unsupported colour space, a zero width and a row alignment of 6 are refused before the
	// present area is given up.
	EXPECT_EQ(B_BAD_VALUE, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_YCbCr422)));
	EXPECT_EQ(B_BAD_VALUE, buffer.SetMode(DisplayModes::MakeMode(0, 480, B_RGB32)));
	EXPECT_EQ(B_BAD_VALUE, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_RGB32), 6));
	EXPECT_EQ(kept, buffer.Area());

	buffer.Release();
	EXPECT_FALSE(buffer.IsValid());
	EXPECT_EQ(nullptr, buffer.Bits());
	EXPECT_NE(B_OK, get_area_info(kept, &info));
}


TEST(FrameBufferDeathTest, WritesPastEitherEndFault)
{
	// This style runs the test again in a new process for each death check, so the fault ends that
	// child and the test itself continues.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	FrameBuffer buffer;
	ASSERT_EQ(B_OK, buffer.SetMode(DisplayModes::MakeMode(640, 480, B_RGB32)));
	// volatile keeps the compiler from dropping writes whose result is not read.
	volatile uint8* bits = (volatile uint8*)buffer.Bits();
	size_t size = buffer.Size();
	EXPECT_DEATH(bits[size] = 1, "");
	area_info info;
	ASSERT_EQ(B_OK, get_area_info(buffer.Area(), &info));
	// The lower end is the area's own address, not Bits(), since there may be slack between the
	// two.
	volatile uint8* start = (volatile uint8*)info.address;
	EXPECT_DEATH(start[-1] = 1, "");
}

}
