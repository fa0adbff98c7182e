#include "ScreenShots.h"

#include <gtest/gtest.h>

#include "DisplayModes.h"
#include "FrameBuffer.h"
#include "Painter.h"


namespace {

// Rows longer than the screen is wide: the last pixel of the last row is
// read where it is, and a pixel just outside any edge is refused.
TEST(ScreenShotsTest, ReadPixelStaysWithinTheScreen)
{
	for (color_space space : { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 }) {
		SCOPED_TRACE(space);
		FrameBuffer frameBuffer;
		ASSERT_EQ(B_OK, frameBuffer.SetMode(DisplayModes::MakeMode(641, 479, space)));
		const PixelBuffer& buffer = frameBuffer.Buffer();
		ASSERT_GT(buffer.bytesPerRow, 641 * PixelFormat::BytesPerPixel(space));
		Painter(buffer).FillRect(BRect(640, 478, 640, 478), make_color(255, 255, 255));

		rgb_color color;
		ASSERT_EQ(B_OK, ScreenShots::ReadPixel(buffer, 640, 478, &color));
		EXPECT_EQ(255, color.red);
		ASSERT_EQ(B_OK, ScreenShots::ReadPixel(buffer, 639, 478, &color));
		EXPECT_EQ(0, color.red);
		for (BPoint outside : { BPoint(641, 0), BPoint(0, 479), BPoint(-1, 0), BPoint(0, -1) })
			EXPECT_EQ(B_BAD_VALUE, ScreenShots::ReadPixel(buffer, outside.x, outside.y, &color));
	}
}

} // namespace
