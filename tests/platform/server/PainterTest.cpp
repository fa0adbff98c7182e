/*
 * Checks the software painter pixel by pixel in memory: colour conversion, clipping, shapes,
 * overlapping copies and text. Most tests draw into a TestBuffer, which owns the pixels and
 * surrounds them with known bytes, and then read the result back through PixelFormat. The painter
 * works straight on that memory, so the buffer has to outlive it. Expected pixels come from simple
 * formulas in the tests, not from stored images.
 */
#include "Painter.h"

#include <random>
#include <string.h>
#include <vector>

#include <gtest/gtest.h>

#include "PixelFormat.h"


namespace {

const color_space kSpaces[] = { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 };


// A buffer with a stride wider than its rows and a margin of guard bytes
// around it, so that a write past any edge shows.
class TestBuffer {
public:
	static constexpr int32 kGuard = 64;
	static constexpr uint8 kGuardByte = 0xa5;

	// The whole memory starts as guard bytes and then only the real pixels are zeroed, so the row
	// padding keeps its guard value. A 20 by 20 B_RGB32 buffer has 80 pixel bytes and a stride of
	// 92 per row, and takes 92 * 20 + 2 * 64 = 1968 bytes.
	TestBuffer(int32 width, int32 height, color_space space, int32 extraRowBytes = 12)
		: fMemory((size_t)Stride(width, space, extraRowBytes) * height + 2 * kGuard, kGuardByte)
	{
		fBuffer.width = width;
		fBuffer.height = height;
		fBuffer.space = space;
		fBuffer.bytesPerRow = Stride(width, space, extraRowBytes);
		fBuffer.bits = fMemory.data() + kGuard;
		for (int32 y = 0; y < height; y++)
			memset(fBuffer.RowAt(y), 0, (size_t)width * PixelFormat::BytesPerPixel(space));
	}

	// Rows padded past their pixels, to a multiple of four bytes.
	static int32 Stride(int32 width, color_space space, int32 extraRowBytes)
	{
		// Adding 3 before the division rounds up: 33 one-byte pixels with 4 extra bytes give 40 /
		// 4 * 4 = 40, which leaves 7 bytes of padding.
		return (width * PixelFormat::BytesPerPixel(space) + extraRowBytes + 3) / 4 * 4;
	}

	const PixelBuffer& Buffer() const { return fBuffer; }

	rgb_color ColorAt(int32 x, int32 y) const
	{
		return PixelFormat::ColorAt(fBuffer.space,
			fBuffer.RowAt(y) + (ptrdiff_t)x * PixelFormat::BytesPerPixel(fBuffer.space));
	}

	// Alpha is left out because a zeroed pixel and a drawn black one may differ there. For B_CMAP8
	// this relies on palette index 0 reading as black.
	bool IsBlack(int32 x, int32 y) const
	{
		rgb_color color = ColorAt(x, y);
		return color.red == 0 && color.green == 0 && color.blue == 0;
	}

	// Guards before, after and in the padding of every row untouched.
	bool GuardsIntact() const
	{
		int32 rowBytes = fBuffer.width * PixelFormat::BytesPerPixel(fBuffer.space);
		for (int32 i = 0; i < kGuard; i++) {
			// One pass checks both margins, the front one forwards and the back one from the last
			// byte down.
			if (fMemory[i] != kGuardByte || fMemory[fMemory.size() - 1 - i] != kGuardByte)
				return false;
		}
		for (int32 y = 0; y < fBuffer.height; y++) {
			const uint8* row = fBuffer.RowAt(y);
			for (int32 i = rowBytes; i < fBuffer.bytesPerRow; i++) {
				if (row[i] != kGuardByte)
					return false;
			}
		}
		return true;
	}

private:
	// fBuffer.bits points into this vector, so it must not be resized after construction.
	std::vector<uint8> fMemory;
	PixelBuffer fBuffer;
};


bool
Near(rgb_color a, rgb_color b, int tolerance)
{
	return abs(a.red - b.red) <= tolerance && abs(a.green - b.green) <= tolerance
		&& abs(a.blue - b.blue) <= tolerance;
}


TEST(PainterTest, PixelValuesPerColorSpace)
{
	// Worked example for B_RGB16: 51, 102, 152 become 51 >> 3 = 6, 102 >> 2 = 25 and 152 >> 3 =
	// 19, and 6 << 11 | 25 << 5 | 19 is 0x3333. B_RGB32 stores full alpha even for a colour whose
	// alpha is 0, and B_RGB15 leaves its top bit clear.
	struct {
		color_space space;
		rgb_color color;
		uint32 pixel;
	} const cases[] = {
		{ B_RGB32, { 51, 102, 152, 255 }, 0xff336698 },
		{ B_RGB32, { 255, 0, 0, 0 }, 0xffff0000 },
		{ B_RGB16, { 255, 0, 0, 255 }, 0xf800 },
		{ B_RGB16, { 0, 255, 0, 255 }, 0x07e0 },
		{ B_RGB16, { 0, 0, 255, 255 }, 0x001f },
		{ B_RGB16, { 51, 102, 152, 255 }, 0x3333 },
		{ B_RGB15, { 255, 0, 0, 255 }, 0x7c00 },
		{ B_RGB15, { 0, 255, 0, 255 }, 0x03e0 },
		{ B_RGB15, { 0, 0, 255, 255 }, 0x001f },
		{ B_RGB15, { 255, 255, 255, 255 }, 0x7fff },
	};
	for (const auto& test : cases) {
		EXPECT_EQ(test.pixel, PixelFormat::PixelFor(test.space, test.color)) << test.space;
		TestBuffer buffer(4, 2, test.space);
		Painter painter(buffer.Buffer());
		ASSERT_EQ(B_OK, painter.InitCheck());
		// Filling the second pixel instead of the first also proves the step from one pixel to the
		// next.
		painter.FillRect(BRect(1, 0, 1, 0), test.color);
		// Starting from zero keeps the unread upper bytes clear when a pixel has only two, so the
		// comparison with a 32-bit value holds on a little-endian machine.
		uint32 stored = 0;
		memcpy(&stored, buffer.Buffer().RowAt(0) + PixelFormat::BytesPerPixel(test.space),
			PixelFormat::BytesPerPixel(test.space));
		EXPECT_EQ(test.pixel, stored) << test.space;
	}

	// B_RGB32 lies B, G, R, A in memory.
	TestBuffer rgb32(1, 1, B_RGB32);
	Painter(rgb32.Buffer()).FillRect(BRect(0, 0, 0, 0), make_color(1, 2, 3));
	const uint8* bytes = rgb32.Buffer().RowAt(0);
	EXPECT_EQ(3, bytes[0]);
	EXPECT_EQ(2, bytes[1]);
	EXPECT_EQ(1, bytes[2]);

	// B_CMAP8 stores the palette index whose colour is nearest.
	const color_map* map = system_colors();
	for (rgb_color color : { make_color(0, 0, 0), make_color(255, 255, 255),
			 make_color(51, 102, 152), make_color(255, 203, 0) }) {
		uint32 index = PixelFormat::PixelFor(B_CMAP8, color);
		// Checked with ASSERT because the index is used on the 256-entry palette next.
		ASSERT_LT(index, 256u);
		EXPECT_TRUE(Near(map->color_list[index], color, 4));
		uint8 pixel = (uint8)index;
		EXPECT_TRUE(Near(PixelFormat::ColorAt(B_CMAP8, &pixel), color, 4));
	}
	// Reading back widens 5 and 6 bits to full range.
	uint16 white16 = 0xffff;
	// Shifting 31 left by three would give only 248, so full white would come back grey.
	EXPECT_EQ(make_color(255, 255, 255), PixelFormat::ColorAt(B_RGB16, &white16));
	uint16 red15 = 0x7c00;
	EXPECT_EQ(make_color(255, 0, 0), PixelFormat::ColorAt(B_RGB15, &red15));
}


// Everything a painter draws stays inside its clipping: a region with a hole
// and a notch, drawn over with every primitive, leaves every pixel outside
// it black and the guards around the buffer untouched.
TEST(PainterTest, NothingIsWrittenOutsideTheClipping)
{
	// The edges are inclusive. The region holds 60 * 42 = 2520 pixels, less 16 * 11 = 176 for the
	// hole and 10 * 8 = 80 for the notch, which leaves 2264.
	BRegion clip(clipping_rect { 10, 8, 69, 49 });
	clip.Exclude(clipping_rect { 30, 20, 45, 30 });
	clip.Exclude(clipping_rect { 60, 8, 69, 15 });

	for (color_space space : kSpaces) {
		SCOPED_TRACE(space);
		TestBuffer buffer(80, 60, space);
		Painter painter(buffer.Buffer());
		ASSERT_EQ(B_OK, painter.InitCheck());
		painter.SetClipping(clip);
		painter.SetHighColor(make_color(255, 255, 255));

		// Without a colour argument the high colour is used, so a stray write shows as non-black.
		painter.FillRect(BRect(-100, -100, 1000, 1000));
		painter.StrokeRect(BRect(-5, -5, 84, 64));
		painter.StrokeLine(BPoint(-50, -40), BPoint(200, 170));
		painter.StrokeLine(BPoint(79, 0), BPoint(0, 59));
		painter.StrokeLine(BPoint(-1000, 25), BPoint(1000, 25));
		painter.FillRoundRect(BRect(-10, -10, 90, 70), 20, 20);
		painter.StrokeRoundRect(BRect(0, 0, 79, 59), 8, 8);
		painter.FillTriangle(BPoint(-20, -20), BPoint(100, 0), BPoint(40, 100));
		// The text starts left of the buffer and contains a three-byte UTF-8 character, so both
		// glyph clipping and decoding are exercised.
		painter.DrawString("Hello, Vix\xe2\x80\xa6 WWWWWWWW", BPoint(-3, 30), *be_bold_font);
		painter.DrawString("gjpqy", BPoint(5, 52), *be_plain_font);
		// These copies also bring in black pixels from outside the clipping, so the inside does
		// not stay fully white. That is why the check below asks for more than 1000 lit pixels
		// rather than all 2264.
		painter.CopyBits(BRect(0, 0, 79, 59), BRect(7, 5, 86, 64));
		painter.CopyBits(BRect(0, 0, 79, 59), BRect(-7, -5, 72, 54));

		EXPECT_TRUE(buffer.GuardsIntact());
		int32 outside = 0;
		int32 inside = 0;
		for (int32 y = 0; y < 60; y++) {
			for (int32 x = 0; x < 80; x++) {
				if (!clip.Contains(x, y))
					outside += buffer.IsBlack(x, y) ? 0 : 1;
				else
					inside += buffer.IsBlack(x, y) ? 0 : 1;
			}
		}
		EXPECT_EQ(0, outside);
		EXPECT_GT(inside, 1000);
	}
}


// Shapes that reach past the buffer's edges are cut to it, whatever the
// clipping asked for.
TEST(PainterTest, ClippingIsCutToTheBuffer)
{
	for (color_space space : kSpaces) {
		TestBuffer buffer(33, 17, space, 4);
		Painter painter(buffer.Buffer());
		BRegion huge(clipping_rect { -1000, -1000, 1000, 1000 });
		painter.SetClipping(huge);
		// The cut happens when the clipping is set: a region reaching 1000 pixels each way comes
		// back as columns 0 to 32 and rows 0 to 16.
		EXPECT_EQ(BRect(0, 0, 32, 16), painter.Clipping().Frame());
		painter.SetHighColor(make_color(200, 10, 10));
		painter.FillRect(BRect(-5, -5, 40, 40));
		painter.StrokeLine(BPoint(-10, -3), BPoint(50, 30));
		painter.DrawString("Wide text past the edge", BPoint(20, 10), *be_plain_font);
		painter.CopyBits(BRect(0, 0, 32, 16), BRect(20, 10, 52, 26));
		// Only the source pixel (0, 0) lies on the buffer, and the move by 100 takes it past the
		// far corner, so the usable part of this copy is empty.
		painter.CopyBits(BRect(-100, -100, 0, 0), BRect(0, 0, 100, 100));
		// Far-away coordinates cost no more than the rows on the buffer.
		painter.StrokeLine(BPoint(-1e9f, -1e9f), BPoint(1e9f, 5e8f));
		painter.FillRoundRect(BRect(-1e9f, -1e9f, 1e9f, 1e9f), 1e6f, 1e6f);
		painter.StrokeRoundRect(BRect(-1e9f, -1e9f, 1e9f, 1e9f), 10, 10);
		painter.FillTriangle(BPoint(-1e9f, 0), BPoint(1e9f, -1e9f), BPoint(0, 1e9f));
		EXPECT_TRUE(buffer.GuardsIntact()) << space;
	}
}


TEST(PainterTest, RejectsUnusableBuffers)
{
	std::vector<uint32> memory(64);
	PixelBuffer buffer;
	buffer.bits = memory.data();
	buffer.width = 4;
	buffer.height = 4;
	buffer.space = B_RGB32;
	// Four pixels of four bytes need 16 bytes a row; 15 is one short.
	buffer.bytesPerRow = 15;
	EXPECT_EQ(B_BAD_VALUE, Painter(buffer).InitCheck());
	buffer.bytesPerRow = 16;
	EXPECT_EQ(B_OK, Painter(buffer).InitCheck());
	buffer.space = B_YCbCr422;
	EXPECT_EQ(B_BAD_VALUE, Painter(buffer).InitCheck());
	buffer.space = B_CMAP8;
	// Six bytes hold four one-byte pixels with room to spare, so the refusal is not about width: a
	// row length also has to be suitably rounded, as Stride does to four.
	buffer.bytesPerRow = 6;
	EXPECT_EQ(B_BAD_VALUE, Painter(buffer).InitCheck());

	// A painter that could not start draws nothing and does not crash.
	Painter broken(buffer);
	broken.FillRect(BRect(0, 0, 3, 3));
	broken.DrawString("x", BPoint(0, 3), *be_plain_font);
	EXPECT_EQ(0u, memory[0]);
}


TEST(PainterTest, LinesAndRectanglesArePixelExact)
{
	TestBuffer buffer(20, 20, B_RGB32);
	Painter painter(buffer.Buffer());
	painter.SetHighColor(make_color(255, 255, 255));

	painter.StrokeRect(BRect(2, 3, 6, 5));
	for (int32 y = 0; y < 20; y++) {
		for (int32 x = 0; x < 20; x++) {
			// The outline covers 5 * 3 = 15 pixels less the three in the middle of row 4, so 12
			// are lit and the interior must stay black.
			bool edge
				= x >= 2 && x <= 6 && y >= 3 && y <= 5 && (x == 2 || x == 6 || y == 3 || y == 5);
			ASSERT_EQ(edge, !buffer.IsBlack(x, y)) << x << "," << y;
		}
	}

	// Each line sets its end points, one pixel per step of its longer axis,
	// and the same pixels both ways round.
	struct {
		BPoint from;
		BPoint to;
		// The count is the longer of the two distances plus one: from (0, 4) to (12, 4) it is 12 +
		// 1 = 13, and a line from a point to itself sets one pixel.
		int32 pixels;
	} const lines[] = {
		{ BPoint(0, 0), BPoint(19, 19), 20 },
		{ BPoint(0, 10), BPoint(19, 13), 20 },
		{ BPoint(5, 0), BPoint(7, 19), 20 },
		{ BPoint(19, 0), BPoint(0, 7), 20 },
		{ BPoint(3, 3), BPoint(3, 3), 1 },
		{ BPoint(0, 4), BPoint(12, 4), 13 },
	};
	for (const auto& line : lines) {
		TestBuffer forward(20, 20, B_CMAP8);
		TestBuffer backward(20, 20, B_CMAP8);
		Painter(forward.Buffer()).StrokeLine(line.from, line.to, make_color(255, 255, 255));
		Painter(backward.Buffer()).StrokeLine(line.to, line.from, make_color(255, 255, 255));
		int32 count = 0;
		for (int32 y = 0; y < 20; y++) {
			int32 inRow = 0;
			for (int32 x = 0; x < 20; x++) {
				// Where a line passes midway between two pixels, the rounding must not depend on
				// the direction; otherwise a line drawn back over itself would leave stray pixels.
				ASSERT_EQ(forward.IsBlack(x, y), backward.IsBlack(x, y));
				inRow += forward.IsBlack(x, y) ? 0 : 1;
			}
			count += inRow;
		}
		EXPECT_EQ(line.pixels, count);
		EXPECT_FALSE(forward.IsBlack((int32)line.from.x, (int32)line.from.y));
		EXPECT_FALSE(forward.IsBlack((int32)line.to.x, (int32)line.to.y));
	}
}


TEST(PainterTest, RoundRectsAndTriangles)
{
	TestBuffer buffer(40, 40, B_RGB32);
	Painter painter(buffer.Buffer());
	painter.SetHighColor(make_color(255, 255, 255));
	painter.FillRoundRect(BRect(0, 0, 39, 39), 10, 10);
	// Corners cut, middles of the edges kept, the shape symmetric.
	EXPECT_TRUE(buffer.IsBlack(0, 0));
	EXPECT_TRUE(buffer.IsBlack(39, 39));
	EXPECT_FALSE(buffer.IsBlack(20, 0));
	EXPECT_FALSE(buffer.IsBlack(0, 20));
	EXPECT_FALSE(buffer.IsBlack(39, 20));
	for (int32 y = 0; y < 40; y++) {
		for (int32 x = 0; x < 40; x++) {
			// Mirrored left to right, top to bottom and across the diagonal. The last holds
			// because the rectangle is square and both radii are 10.
			ASSERT_EQ(buffer.IsBlack(x, y), buffer.IsBlack(39 - x, y));
			ASSERT_EQ(buffer.IsBlack(x, y), buffer.IsBlack(x, 39 - y));
			ASSERT_EQ(buffer.IsBlack(x, y), buffer.IsBlack(y, x));
		}
	}

	TestBuffer triangle(20, 20, B_RGB16);
	Painter trianglePainter(triangle.Buffer());
	trianglePainter.SetHighColor(make_color(255, 255, 255));
	trianglePainter.FillTriangle(BPoint(0, 0), BPoint(9, 0), BPoint(0, 9));
	int32 count = 0;
	for (int32 y = 0; y < 20; y++) {
		for (int32 x = 0; x < 20; x++) {
			// Pixels on the slanted edge belong to the triangle, so the rows hold 10, 9 and so on
			// down to 1, in total 55.
			bool inside = x + y <= 9;
			ASSERT_EQ(inside, !triangle.IsBlack(x, y)) << x << "," << y;
			count += inside;
		}
	}
	EXPECT_EQ(55, count);
}


TEST(PainterTest, CopyBitsHandlesOverlapInEveryDirection)
{
	const int32 kSize = 24;
	// A fixed seed makes a failure repeatable, and random values make a pixel copied from the
	// wrong place stand out.
	std::mt19937 random(7);
	// The signs cover the four diagonal quadrants and pure moves along each axis, since the order
	// in which rows and columns can be copied depends on them.
	struct {
		int32 dx;
		int32 dy;
	} const moves[]
		= { { 3, 2 }, { -3, -2 }, { 4, -1 }, { -4, 1 }, { 0, 5 }, { 0, -5 }, { 6, 0 }, { -6, 0 } };

	for (const auto& move : moves) {
		SCOPED_TRACE(testing::Message() << move.dx << "," << move.dy);
		TestBuffer buffer(kSize, kSize, B_RGB32);
		std::vector<uint32> before(kSize * kSize);
		for (int32 y = 0; y < kSize; y++) {
			for (int32 x = 0; x < kSize; x++) {
				uint32 value = random() | 0xff000000u;
				// The copy is taken before painting, so expected values do not depend on the order
				// in which the painter overwrites its own source.
				before[y * kSize + x] = value;
				memcpy(buffer.Buffer().RowAt(y) + x * 4, &value, 4);
			}
		}
		Painter painter(buffer.Buffer());
		// A clipping of two parts in one band, so boxes in a row matter.
		BRegion clip(clipping_rect { 0, 0, kSize - 1, kSize - 1 });
		clip.Exclude(clipping_rect { 10, 0, 12, kSize - 1 });
		// With dx = 4, column 13 right of the gap is read from column 9, which the copy also
		// writes in the left part. The right part therefore has to be copied first; for a move to
		// the left the order turns round.
		painter.SetClipping(clip);
		BRect source(4, 4, 17, 17);
		painter.CopyBits(source, source.OffsetByCopy(move.dx, move.dy));

		for (int32 y = 0; y < kSize; y++) {
			for (int32 x = 0; x < kSize; x++) {
				int32 sx = x - move.dx;
				int32 sy = y - move.dy;
				// Only the destination is clipped. A source pixel inside the excluded columns 10
				// to 12 is still read, as when dx = 3 brings column 10 to column 13.
				bool moved = clip.Contains(x, y) && sx >= 4 && sx <= 17 && sy >= 4 && sy <= 17;
				uint32 expected = moved ? before[sy * kSize + sx] : before[y * kSize + x];
				uint32 actual;
				memcpy(&actual, buffer.Buffer().RowAt(y) + x * 4, 4);
				ASSERT_EQ(expected, actual) << x << "," << y;
			}
		}
		EXPECT_TRUE(buffer.GuardsIntact());
	}
}


TEST(PainterTest, TextIsDrawnAntiAliasedInTheHighColor)
{
	for (color_space space : kSpaces) {
		SCOPED_TRACE(space);
		TestBuffer buffer(120, 24, space);
		Painter painter(buffer.Buffer());
		painter.FillRect(BRect(0, 0, 119, 23), make_color(255, 255, 255));
		painter.SetHighColor(make_color(0, 0, 0));
		// The point is the left end of the baseline, and the returned one is moved right by the
		// string's width, so a next string can be drawn from there.
		BPoint end = painter.DrawString("Vix2 Hello", BPoint(4, 16), *be_plain_font);
		EXPECT_FLOAT_EQ(4 + be_plain_font->StringWidth("Vix2 Hello"), end.x);

		int32 dark = 0;
		int32 grey = 0;
		int32 right = 0;
		for (int32 y = 0; y < 24; y++) {
			for (int32 x = 0; x < 120; x++) {
				rgb_color color = buffer.ColorAt(x, y);
				// On a white ground, red below 60 counts as solid ink and 60 to 229 as a blended
				// edge.
				if (color.red < 60)
					dark++;
				else if (color.red < 230)
					grey++;
				// Keeps the rightmost inked column, which is compared with the returned end point
				// below.
				if (color.red < 230)
					right = std::max(right, x);
				// Nothing above the ascent or below the descent.
				if (y < 3 || y > 19) {
					ASSERT_GT(color.red, 230) << x << "," << y;
				}
			}
		}
		EXPECT_GT(dark, 40);
		// Blended greys are not required of the palette format, where each pixel must settle for
		// one of 256 colours.
		if (space != B_CMAP8) {
			EXPECT_GT(grey, 10);
		}
		// The ink may pass the returned end by one pixel at most, and has to come within ten of
		// it, so a string cut short would also fail.
		EXPECT_LE(right, (int32)end.x + 1);
		EXPECT_GT(right, (int32)end.x - 10);
	}
}

}
