/*
 * Checks bitmaps from two sides. The layout, validation and SetBits() tests work on memory alone,
 * while the drawing tests judge a bitmap by the screen pixels it leaves. The latter share a
 * fixture that starts a server, shows a window with one view and passes that view to a lambda
 * while the window is locked. Drawing takes effect later than the call, so each drawing test waits
 * for the server to go idle before it reads a pixel.
 */
#include <Bitmap.h>

#include <string.h>

#include <gtest/gtest.h>

#include <OS.h>
#include <View.h>
#include <Window.h>

#include "ServerTesting.h"

namespace {

const rgb_color kRed = { 255, 0, 0, 255 };
const rgb_color kGreen = { 0, 255, 0, 255 };
const rgb_color kBlue = { 0, 0, 255, 255 };
const rgb_color kWhite = { 255, 255, 255, 255 };


// A 2 by 2 picture: red, green on the first row, blue, white on the second.
void
FillQuarters(BBitmap& bitmap)
{
	// Indexed by y * 2 + x: the pixel at x 0, y 1 is entry 2, blue.
	const rgb_color colors[] = { kRed, kGreen, kBlue, kWhite };
	for (int32 y = 0; y < 2; y++) {
		// Steps by BytesPerRow(), not by the width, because a row may end in padding.
		uint32* row = (uint32*)((uint8*)bitmap.Bits() + y * bitmap.BytesPerRow());
		for (int32 x = 0; x < 2; x++) {
			const rgb_color& color = colors[y * 2 + x];
			// Alpha in the top byte, then red, green and blue: kRed becomes 0xffff0000.
			row[x] = 0xff000000 | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
		}
	}
}


class BitmapDrawTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(B_OK, ServerTesting::Start("640x480x32"));
		// The content starts at (100, 100) on the screen, the offset At() adds. It is 200 pixels
		// wide, so the view's last column is 199.
		fWindow = new BWindow(BRect(100, 100, 299, 199), "bitmaps", B_TITLED_WINDOW, 0);
		fView = new BView(fWindow->Bounds(), "view", B_FOLLOW_ALL, B_WILL_DRAW);
		fWindow->AddChild(fView);
		fWindow->Show();
		// The window's own first update has to be over, or it could paint over what a test draws.
		ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	}

	void TearDown() override
	{
		// Quit() needs the lock and deletes the window together with its view, so neither pointer
		// may be used afterwards. It comes before Stop() because the window still needs its
		// server.
		if (fWindow->Lock())
			fWindow->Quit();
		ServerTesting::Stop();
	}

	// Draws as a program would, outside Draw(), with the window locked.
	template <typename Drawing> void Draw(Drawing drawing)
	{
		ASSERT_TRUE(fWindow->Lock());
		drawing(fView);
		fWindow->Unlock();
	}

	// The screen pixel at (x, y) of the view.
	static rgb_color At(int32 x, int32 y) { return ServerTesting::PixelAt(100 + x, 100 + y); }

	BWindow* fWindow = nullptr;
	BView* fView = nullptr;
};

}


TEST(BitmapTest, RowsAreAlignedAndTheBitsLiveInAnArea)
{
	struct Case {
		color_space space;
		int32 bytesPerRow;
	};
	// Ten pixels a row, rounded up to a multiple of four bytes: B_CMAP8 needs 10 and gets 12, the
	// 16 bit spaces need 20 and stay there.
	const Case cases[] = {
		{ B_RGB32, 40 },
		{ B_RGB16, 20 },
		{ B_RGB15, 20 },
		{ B_CMAP8, 12 },
		{ B_YCbCr422, 20 },
	};
	for (const Case& entry : cases) {
		BBitmap bitmap(BRect(0, 0, 9, 4), entry.space);
		ASSERT_EQ(B_OK, bitmap.InitCheck()) << entry.space;
		EXPECT_EQ(entry.bytesPerRow, bitmap.BytesPerRow()) << entry.space;
		// The edges of a BRect are inclusive, so 0 to 4 is five rows.
		EXPECT_EQ(entry.bytesPerRow * 5, bitmap.BitsLength()) << entry.space;
		EXPECT_EQ(BRect(0, 0, 9, 4), bitmap.Bounds());
		EXPECT_EQ(entry.space, bitmap.ColorSpace());
		// area_for() finds the area an address lies in, which must be the one the bitmap reports.
		EXPECT_EQ(bitmap.Area(), area_for(bitmap.Bits()));
		// All of it is there to write.
		memset(bitmap.Bits(), 0x5a, bitmap.BitsLength());
	}

	// Bounds anywhere: the bitmap's own start at 0, 0.
	BBitmap moved(BRect(50, 60, 52, 61), B_RGB32);
	EXPECT_EQ(BRect(0, 0, 2, 1), moved.Bounds());

	// An invalid rectangle, no colour space and an unknown one. The constructor cannot return an
	// error, so InitCheck() carries it and the object stays usable but without bits.
	for (BBitmap* bad :
		{ new BBitmap(BRect(), B_RGB32), new BBitmap(BRect(0, 0, 9, 9), B_NO_COLOR_SPACE),
			new BBitmap(BRect(0, 0, 9, 9), (color_space)0x7777) }) {
		EXPECT_EQ(B_BAD_VALUE, bad->InitCheck());
		EXPECT_FALSE(bad->IsValid());
		EXPECT_EQ(nullptr, bad->Bits());
		EXPECT_EQ(0, bad->BitsLength());
		delete bad;
	}
}


TEST(BitmapTest, SetBitsCopiesWithinTheBitsInTheirOwnColourSpaceOnly)
{
	BBitmap bitmap(BRect(0, 0, 3, 1), B_CMAP8);
	// Four one-byte pixels in two rows need no padding, so the comparisons below cover the whole
	// buffer.
	ASSERT_EQ(8, bitmap.BitsLength());
	memset(bitmap.Bits(), 0, bitmap.BitsLength());
	const uint8 data[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
	// Only six bytes fit after offset 2. The last four of the ten are dropped, not written past
	// the end.
	bitmap.SetBits(data, sizeof(data), 2, B_CMAP8);
	const uint8 expected[] = { 0, 0, 1, 2, 3, 4, 5, 6 };
	EXPECT_EQ(0, memcmp(bitmap.Bits(), expected, sizeof(expected)));
	// Not converted: left as it was.
	bitmap.SetBits(data, sizeof(data), 0, B_RGB32);
	EXPECT_EQ(0, memcmp(bitmap.Bits(), expected, sizeof(expected)));
	// An offset equal to the length leaves no room, so nothing is copied.
	bitmap.SetBits(data, sizeof(data), 8, B_CMAP8);
	EXPECT_EQ(0, memcmp(bitmap.Bits(), expected, sizeof(expected)));
}


TEST_F(BitmapDrawTest, DrawsAtAPointScaledIntoARectAndOnlyWithinTheView)
{
	BBitmap bitmap(BRect(0, 0, 1, 1), B_RGB32);
	FillQuarters(bitmap);
	Draw([&](BView* view) {
		view->DrawBitmap(&bitmap, BPoint(10, 10));
		view->DrawBitmap(&bitmap, BRect(40, 10, 43, 13));
		// A quarter of it, four times as large.
		view->DrawBitmap(&bitmap, BRect(1, 0, 1, 0), BRect(60, 10, 63, 13));
		view->MovePenTo(80, 10);
		// Given no position, the bitmap goes where the pen is, at (80, 10).
		view->DrawBitmapAsync(&bitmap);
		// Half beyond the view's right edge.
		view->DrawBitmap(&bitmap, BPoint(199, 50));
	});
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());

	EXPECT_EQ(kRed, At(10, 10));
	EXPECT_EQ(kGreen, At(11, 10));
	EXPECT_EQ(kBlue, At(10, 11));
	EXPECT_EQ(kWhite, At(11, 11));
	// Each source pixel two by two.
	const struct {
		int32 x;
		int32 y;
		rgb_color color;
	} kScaled[] = {
		{ 40, 10, kRed },
		{ 41, 11, kRed },
		{ 42, 10, kGreen },
		{ 43, 11, kGreen },
		{ 40, 12, kBlue },
		{ 43, 13, kWhite },
	};
	// Two pixels are stretched over four, so column 42 comes from source column (42 - 40) / 2 = 1,
	// the green one.
	for (const auto& entry : kScaled)
		EXPECT_EQ(entry.color, At(entry.x, entry.y)) << entry.x << ", " << entry.y;
	// The source rectangle is the single pixel (1, 0), so all sixteen target pixels are green.
	for (int32 y = 10; y <= 13; y++) {
		for (int32 x = 60; x <= 63; x++)
			EXPECT_EQ(kGreen, At(x, y)) << x << ", " << y;
	}
	EXPECT_EQ(kRed, At(80, 10));
	EXPECT_EQ(kWhite, At(81, 11));
	EXPECT_EQ(kRed, At(199, 50));
	// The window's border lies beyond the view, untouched.
	EXPECT_NE(kGreen, At(200, 50));
}


TEST_F(BitmapDrawTest, ConvertsFromTheBitmapsColourSpace)
{
	BBitmap bitmap(BRect(0, 0, 1, 0), B_RGB16);
	uint16* pixels = (uint16*)bitmap.Bits();
	// In 5-6-5 layout these set all five red bits, then all five blue bits.
	pixels[0] = 0xf800;
	pixels[1] = 0x001f;
	Draw([&](BView* view) { view->DrawBitmap(&bitmap, BPoint(5, 5)); });
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	rgb_color red = At(5, 5);
	rgb_color blue = At(6, 5);
	// A full five-bit channel widens to 248 if shifted and to 255 if its high bits are repeated.
	// Both pass.
	EXPECT_GE(red.red, 248);
	EXPECT_EQ(0, red.green);
	EXPECT_EQ(0, red.blue);
	EXPECT_GE(blue.blue, 248);
	EXPECT_EQ(0, blue.red);
}
