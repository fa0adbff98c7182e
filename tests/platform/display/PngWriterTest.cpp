/*
 * Writes in-memory pixel buffers out as PNG and checks the result on disk. One test paints a
 * buffer per colour space, writes it, reads it back and compares each pixel; the other feeds in
 * bad arguments, then checks the folder's contents. Both work in a temporary folder made afresh
 * for each test.
 */
#include "PngWriter.h"

#include <png.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Painter.h"
#include "PixelFormat.h"
#include "PngReader.h"


namespace {

class PngWriterTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vix2-png-XXXXXX";
		// mkdtemp fills in the X's in place, so the pattern has to be a writable array.
		ASSERT_NE(nullptr, mkdtemp(pattern));
		fFolder = pattern;
	}

	void TearDown() override
	{
		std::string command = "rm -rf '" + fFolder + "'";
		ASSERT_EQ(0, system(command.c_str()));
	}

	std::string fFolder;
};


TEST_F(PngWriterTest, EveryColorSpaceReadsBackPixelByPixel)
{
	const int32 kWidth = 37;
	const int32 kHeight = 23;
	for (color_space space : { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 }) {
		SCOPED_TRACE(space);
		// A stride well past the row, so that a writer assuming width times
		// pixel size reads the wrong bytes.
		int32 bytesPerRow = kWidth * PixelFormat::BytesPerPixel(space) + 28;
		// Rounds the stride up to a multiple of 4: at one byte per pixel, 37 + 28 = 65 becomes 68.
		bytesPerRow = (bytesPerRow + 3) / 4 * 4;
		std::vector<uint8> memory((size_t)bytesPerRow * kHeight, 0x5a);
		PixelBuffer buffer;
		buffer.bits = memory.data();
		buffer.bytesPerRow = bytesPerRow;
		buffer.width = kWidth;
		buffer.height = kHeight;
		buffer.space = space;

		Painter painter(buffer);
		ASSERT_EQ(B_OK, painter.InitCheck());
		for (int32 y = 0; y < kHeight; y++) {
			for (int32 x = 0; x < kWidth; x++) {
				// BRect edges are inclusive, so this fills one pixel. Blue can wrap: x = 35, y =
				// 20 gives 55 * 5 = 275, stored as 19.
				painter.FillRect(BRect(x, y, x, y),
					make_color((uint8)(x * 7), (uint8)(y * 11), (uint8)((x ^ y) * 5)));
			}
		}
		painter.DrawString("Vix", BPoint(2, 15), *be_plain_font);

		std::string path = fFolder + "/shot.png";
		ASSERT_EQ(B_OK, PngWriter::Write(path.c_str(), buffer));

		std::vector<uint8> rgb;
		int32 width = 0;
		int32 height = 0;
		ASSERT_TRUE(ReadPng(path, &rgb, &width, &height));
		ASSERT_EQ(kWidth, width);
		ASSERT_EQ(kHeight, height);
		for (int32 y = 0; y < kHeight; y++) {
			for (int32 x = 0; x < kWidth; x++) {
				// The expectation comes from the buffer, not from the painted colour, because the
				// 16-bit, 15-bit and palette formats cannot hold every colour exactly.
				rgb_color expected = PixelFormat::ColorAt(
					space, buffer.RowAt(y) + x * PixelFormat::BytesPerPixel(space));
				// The decoded rows are packed, three bytes a pixel without padding: (1, 2) starts
				// at (2 * 37 + 1) * 3 = 225.
				const uint8* actual = &rgb[(size_t)(y * kWidth + x) * 3];
				ASSERT_EQ(expected.red, actual[0]) << x << "," << y;
				ASSERT_EQ(expected.green, actual[1]) << x << "," << y;
				ASSERT_EQ(expected.blue, actual[2]) << x << "," << y;
			}
		}
	}
}


TEST_F(PngWriterTest, FailuresLeaveNothingBehind)
{
	std::vector<uint32> memory(16, 0);
	PixelBuffer buffer;
	buffer.bits = memory.data();
	buffer.bytesPerRow = 16;
	buffer.width = 4;
	buffer.height = 4;
	buffer.space = B_RGB32;

	EXPECT_EQ(B_BAD_VALUE, PngWriter::Write(nullptr, buffer));
	EXPECT_EQ(B_BAD_VALUE, PngWriter::Write("", buffer));
	EXPECT_NE(B_OK, PngWriter::Write((fFolder + "/missing/shot.png").c_str(), buffer));
	PixelBuffer invalid = buffer;
	invalid.space = B_NO_COLOR_SPACE;
	EXPECT_EQ(B_BAD_VALUE, PngWriter::Write((fFolder + "/shot.png").c_str(), invalid));

	// An existing file is replaced whole; no temporary file stays.
	std::string path = fFolder + "/shot.png";
	FILE* file = fopen(path.c_str(), "w");
	ASSERT_NE(nullptr, file);
	fputs("old", file);
	fclose(file);
	ASSERT_EQ(B_OK, PngWriter::Write(path.c_str(), buffer));
	std::vector<uint8> rgb;
	int32 width;
	int32 height;
	EXPECT_TRUE(ReadPng(path, &rgb, &width, &height));
	// Leftovers of the failed writes above would count here too, as they share the folder.
	std::string command = "test $(ls '" + fFolder + "' | wc -l) -eq 1";
	EXPECT_EQ(0, system(command.c_str()));
}

}
