#include <string.h>

#include <gtest/gtest.h>

#include <DirectWindow.h>
#include <InterfaceDefs.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include "HeadlessDisplay.h"
#include "Look.h"
#include "ProducerDamage.h"
#include "ServerTesting.h"
#include "WriteWatch.h"


// What the host is shown follows every change of the frame buffer: each
// kind of writer, presented through the headless presenter as a host
// window's would be.

namespace {

const rgb_color kRed = { 255, 0, 0, 255 };
const rgb_color kGreen = { 0, 255, 0, 255 };


class ColorView : public BView {
public:
	ColorView(BRect frame, rgb_color color)
		: BView(frame, "color", B_FOLLOW_ALL, B_WILL_DRAW),
		  fColor(color)
	{
	}

	void Draw(BRect) override
	{
		SetHighColor(fColor);
		FillRect(Bounds());
	}

	void SetColor(rgb_color color)
	{
		fColor = color;
		Invalidate();
	}

private:
	rgb_color fColor;
};


// Remembers where its content lies in the frame buffer.
class PaintedDirectWindow : public BDirectWindow {
public:
	PaintedDirectWindow(BRect frame)
		: BDirectWindow(frame, "Direct", B_TITLED_WINDOW, 0)
	{
	}

	~PaintedDirectWindow() override { Hide(); }

	void DirectConnected(direct_buffer_info* info) override
	{
		if ((info->buffer_state & B_DIRECT_MODE_MASK) == B_DIRECT_STOP)
			return;
		bits = (uint8*)info->bits;
		bytesPerRow = info->bytes_per_row;
		bounds = info->window_bounds;
	}

	// What a producer does: paints the content straight into the frame
	// buffer, then sends the buffer, which reports the bytes written.
	void Paint(uint32 pixel)
	{
		uint8* first = bits + (size_t)bounds.top * bytesPerRow + bounds.left * 4;
		for (int32 y = bounds.top; y <= bounds.bottom; y++) {
			uint32* row = (uint32*)(bits + (size_t)y * bytesPerRow);
			for (int32 x = bounds.left; x <= bounds.right; x++)
				row[x] = pixel;
		}
		uint8* end = bits + (size_t)bounds.bottom * bytesPerRow + (bounds.right + 1) * 4;
		BPrivate::WriteWatch::NoteWritten(first, end - first);
	}

	uint8* bits = nullptr;
	int32 bytesPerRow = 0;
	clipping_rect bounds = {};
};


class PresentationTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(B_OK, ServerTesting::Start("640x480x32", nullptr, true));
		ASSERT_STREQ("headless", ServerTesting::Server()->Backend()->Name());
		fDisplay = static_cast<HeadlessDisplay*>(ServerTesting::Server()->Backend());
		ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
		fDisplay->Present();
	}

	void TearDown() override { ServerTesting::Stop(); }

	// Presents what changed; the colour the host then shows at (x, y).
	rgb_color Presented(int32 x, int32 y)
	{
		EXPECT_EQ(B_OK, ServerTesting::WaitForIdle());
		fDisplay->Present();
		rgb_color color = {};
		EXPECT_EQ(B_OK, fDisplay->PresentedColorAt(x, y, &color));
		color.alpha = 255;
		return color;
	}

	static void Quit(BWindow* window)
	{
		if (window->Lock())
			window->Quit();
	}

	HeadlessDisplay* fDisplay = nullptr;
};


TEST_F(PresentationTest, NothingChangedNothingPresented)
{
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	fDisplay->Present();
	int64 presents = fDisplay->CountPresents();
	EXPECT_FALSE(fDisplay->Present());
	EXPECT_EQ(presents, fDisplay->CountPresents());
}


TEST_F(PresentationTest, AWindowDrawnIsPresented)
{
	BWindow* window = new BWindow(BRect(100, 100, 199, 199), "Colour", B_TITLED_WINDOW, 0);
	ColorView* view = new ColorView(window->Bounds(), kRed);
	window->AddChild(view);
	window->Show();
	EXPECT_EQ(kRed, Presented(150, 150));

	ASSERT_TRUE(window->Lock());
	view->SetColor(kGreen);
	window->Unlock();
	EXPECT_EQ(kGreen, Presented(150, 150));

	// Moved away: the desktop drawn where it was.
	ASSERT_TRUE(window->Lock());
	window->MoveTo(300, 250);
	window->Unlock();
	EXPECT_EQ(kDesktopColor, Presented(150, 150));
	EXPECT_EQ(kGreen, Presented(350, 300));
	Quit(window);
}


TEST_F(PresentationTest, AProducersFrameIsPresentedWhereTheWindowShows)
{
	PaintedDirectWindow* window = new PaintedDirectWindow(BRect(100, 100, 299, 249));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	ASSERT_NE(nullptr, window->bits);

	window->Paint(0xffff0000);
	EXPECT_EQ(kRed, Presented(150, 150));
	window->Paint(0xff00ff00);
	EXPECT_EQ(kGreen, Presented(150, 150));

	// Covered by another window: the producer's bytes damage nothing of the
	// cover.
	BWindow* cover = new BWindow(BRect(120, 120, 199, 199), "Cover", B_TITLED_WINDOW, 0);
	cover->AddChild(new ColorView(cover->Bounds(), kRed));
	cover->Show();
	EXPECT_EQ(kRed, Presented(150, 150));
	window->Paint(0xff00ff00);
	EXPECT_EQ(kGreen, Presented(250, 230));
	EXPECT_EQ(kRed, Presented(150, 150));
	Quit(cover);
	Quit(window);
}


// The server copies a moved direct window's picture to its new place; the
// host shows the copy at once, before the producer paints again, over what
// was there before (the desktop) and over the window's own old place.
TEST_F(PresentationTest, AMovedDirectWindowsPictureIsPresentedAtItsNewPlace)
{
	PaintedDirectWindow* window = new PaintedDirectWindow(BRect(100, 100, 299, 249));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	window->Paint(0xffff0000);
	EXPECT_EQ(kRed, Presented(150, 150));
	EXPECT_EQ(kDesktopColor, Presented(320, 280));

	ASSERT_TRUE(window->Lock());
	window->MoveBy(60, 50);
	window->Unlock();
	EXPECT_EQ(kRed, ServerTesting::PixelAt(320, 280));
	EXPECT_EQ(kRed, Presented(320, 280));
	EXPECT_EQ(kRed, Presented(200, 200));
	EXPECT_EQ(kDesktopColor, Presented(120, 120));

	// Far away, where nothing of the old place remains.
	ASSERT_TRUE(window->Lock());
	window->MoveTo(400, 300);
	window->Unlock();
	EXPECT_EQ(kRed, Presented(450, 350));
	EXPECT_EQ(kDesktopColor, Presented(320, 280));
	Quit(window);
}


TEST_F(PresentationTest, TheCursorShowsOverTheVideoAndNeverInTheFrameBuffer)
{
	PaintedDirectWindow* window = new PaintedDirectWindow(BRect(100, 100, 299, 249));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	window->Paint(0xffff0000);

	// Over the video: the arrow's fill shows on the host, the producer's
	// picture stays under it in the frame buffer, and a new frame painted
	// there does not erase it.
	ServerTesting::MouseMove(BPoint(150, 150));
	EXPECT_EQ(make_color(255, 255, 255), Presented(151, 153));
	EXPECT_EQ(kRed, ServerTesting::PixelAt(151, 153));
	window->Paint(0xff00ff00);
	EXPECT_EQ(make_color(255, 255, 255), Presented(151, 153));
	EXPECT_EQ(kGreen, Presented(180, 180));

	// Moved on: the video shows where it was.
	ServerTesting::MouseMove(BPoint(400, 400));
	EXPECT_EQ(kGreen, Presented(151, 153));
	EXPECT_EQ(make_color(255, 255, 255), Presented(401, 403));
	EXPECT_EQ(kDesktopColor, ServerTesting::PixelAt(401, 403));
	Quit(window);
}


TEST_F(PresentationTest, AModeChangeIsPresentedWhole)
{
	ASSERT_EQ(B_OK, set_screen_space(0, B_16_BIT_800x600, false));
	EXPECT_EQ(ServerTesting::PixelAt(700, 550), Presented(700, 550));
	BRect deskbar = ServerTesting::Server()->DeskbarFrame();
	int32 x = (int32)deskbar.left + 4;
	int32 y = (int32)deskbar.top + 4;
	EXPECT_EQ(ServerTesting::PixelAt(x, y), Presented(x, y));
	rgb_color outside;
	EXPECT_EQ(B_BAD_VALUE, fDisplay->PresentedColorAt(800, 10, &outside));
}


TEST(ProducerDamageTest, WrittenBytesBecomeDamage)
{
	uint32 pixels[100 * 10];
	PixelBuffer screen = { pixels, 100 * 4, 100, 10, B_RGB32 };
	BRegion direct(clipping_rect { 10, 2, 29, 5 });
	struct {
		const char* name;
		bool anyDirect;
		size_t offset;
		size_t size;
		BRegion expected;
	} const cases[] = {
		{ "rows of a direct window", true, 2 * 400 + 40, 4 * 400,
			BRegion(clipping_rect { 10, 2, 29, 5 }) },
		{ "the window's rows only", true, 4 * 400, 400, BRegion(clipping_rect { 10, 4, 29, 4 }) },
		{ "past the window", true, 7 * 400, 400, BRegion() },
		{ "no direct window: whole rows", false, 7 * 400 + 8, 4,
			BRegion(clipping_rect { 0, 7, 99, 7 }) },
		{ "cut to the screen", false, 9 * 400, 4000, BRegion(clipping_rect { 0, 9, 99, 9 }) },
		{ "nothing written", false, 0, 0, BRegion() },
	};
	for (const auto& test : cases) {
		EXPECT_EQ(test.expected,
			ProducerDamage::DamageFor(screen, direct, test.anyDirect, test.offset, test.size))
			<< test.name;
	}
}

} // namespace
