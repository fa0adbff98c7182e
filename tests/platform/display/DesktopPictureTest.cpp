/*
 * Draws a complete desktop into plain memory, without a server, once for each of four pixel
 * formats. The panel and the window frames first give their shapes; VisibleRegions::Compute then
 * yields the part of each that can be seen, and the drawing is clipped to those parts so that
 * nothing covers what lies in front of it. The cursor goes on last. One desktop pixel is compared
 * with the expected colour, and the picture can be written out for looking at.
 */
#include <stdlib.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Decorator.h"
#include "DeskbarPanel.h"
#include "HostCursor.h"
#include "Look.h"
#include "Painter.h"
#include "PixelFormat.h"
#include "PngWriter.h"
#include "VisibleRegions.h"


namespace {

// The whole server core at once: two decorated windows, one partly over
// the other, the Deskbar and the cursor, drawn through the visible regions
// as the window server does it. VIX2_DESKTOP_SHOT names a file to keep the
// picture in.
TEST(DesktopPictureTest, TwoWindowsDeskbarAndCursor)
{
	for (color_space space : { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 }) {
		SCOPED_TRACE(space);
		const int32 kWidth = 800;
		const int32 kHeight = 600;
		PixelBuffer buffer;
		buffer.width = kWidth;
		buffer.height = kHeight;
		buffer.space = space;
		// Rounded up to a multiple of 64 with at least 64 bytes to spare: 800 bytes of B_CMAP8
		// become 896, 3200 of B_RGB32 become 3264. Rows are thus longer than their pixels, and
		// code that takes the width for the row length shows up.
		buffer.bytesPerRow = (kWidth * PixelFormat::BytesPerPixel(space) + 64 + 63) / 64 * 64;
		std::vector<uint8> memory((size_t)buffer.bytesPerRow * kHeight);
		buffer.bits = memory.data();

		DeskbarPanel deskbar;
		deskbar.SetScreenSize(kWidth, kHeight);
		deskbar.SetEntries({ "Tracker", "Vix2" });
		deskbar.SetClock("12:34");

		Decorator front;
		front.SetFrame(BRect(300, 220, 619, 459));
		front.SetTitle("Video Source");
		front.SetFlags(true, false, false);
		front.SetActive(true);
		Decorator back;
		back.SetFrame(BRect(85, 104, 484, 403));
		back.SetTitle("Vix2");
		back.SetFlags(true, true, false);

		// Front to back; visible uses the same indices below.
		std::vector<WindowShape> shapes(3);
		shapes[0].content.Set(deskbar.Frame());
		shapes[1].content.Set(front.ContentFrame());
		shapes[1].decoration = front.DecorationRegion();
		shapes[2].content.Set(back.ContentFrame());
		shapes[2].decoration = back.DecorationRegion();
		std::vector<WindowVisibility> visible;
		BRegion desktop;
		// The rectangle includes its last row and column, hence the minus 1.
		VisibleRegions::Compute(
			clipping_rect { 0, 0, kWidth - 1, kHeight - 1 }, shapes, 0, &visible, &desktop);

		Painter painter(buffer);
		ASSERT_EQ(B_OK, painter.InitCheck());
		painter.FillRegion(desktop, kDesktopColor);
		deskbar.Draw(painter, visible[0].content);
		front.Draw(painter, visible[1].decoration);
		back.Draw(painter, visible[2].decoration);

		// Window contents: light grey panels with a line of text.
		struct {
			const Decorator* decorator;
			const WindowVisibility* visibility;
			const char* text;
		} const windows[] = {
			{ &front, &visible[1], "Choose a video source:" },
			{ &back, &visible[2], "Live video appears here \xe2\x80\xa6" },
		};
		for (const auto& window : windows) {
			painter.SetClipping(window.visibility->content);
			painter.FillRect(window.decorator->ContentFrame(), kPanelColor);
			painter.SetHighColor(kTextColor);
			BPoint origin = window.decorator->ContentFrame().LeftTop();
			painter.DrawString(window.text, origin + BPoint(12, 24), *be_plain_font);
			painter.StrokeRoundRect(
				BRect(origin.x + 12, origin.y + 40, origin.x + 120, origin.y + 64), 4, 4);
			painter.DrawString("OK", origin + BPoint(56, 57), *be_plain_font);
		}
		painter.SetClipping(nullptr);

		HostCursor cursor;
		cursor.Draw(buffer, BPoint(350, 300), BRegion(buffer.Bounds()));

		// (10, 590) lies left of and below both windows. The tolerance of 8 allows for formats
		// that store fewer bits per colour.
		rgb_color desktopPixel = PixelFormat::ColorAt(
			space, buffer.RowAt(590) + 10 * PixelFormat::BytesPerPixel(space));
		EXPECT_NEAR(kDesktopColor.red, desktopPixel.red, 8);
		EXPECT_NEAR(kDesktopColor.green, desktopPixel.green, 8);
		EXPECT_NEAR(kDesktopColor.blue, desktopPixel.blue, 8);

		const char* shot = getenv("VIX2_DESKTOP_SHOT");
		if (shot != nullptr && space == B_RGB32) {
			ASSERT_EQ(B_OK, PngWriter::Write(shot, buffer));
		}
		// The palette format gets a file of its own next to the first.
		if (shot != nullptr && space == B_CMAP8) {
			ASSERT_EQ(B_OK, PngWriter::Write((std::string(shot) + ".cmap8.png").c_str(), buffer));
		}
	}
}

}
