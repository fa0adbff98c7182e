#include <stdlib.h>
#include <string.h>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Region.h>

#include "ClipData.h"
#include "PixelFormat.h"
#include "VideoFrameConverter.h"
#include "VideoFrameTestKit.h"

using BPrivate::ClipRuns;

namespace {

const uint8 kGuard = 0xE7;
const size_t kMargin = 64;


// Target memory inside guard bytes, rows padded past their pixels.
struct Target {
	Target(color_space space, uint32 width, uint32 height, uint32 padding)
		: pixelSize(PixelFormat::BytesPerPixel(space)),
		  memory(kMargin + size_t(width * pixelSize + padding) * height + kMargin, kGuard)
	{
		target.space = space;
		target.lineWidth = width;
		target.lineCount = height;
		target.bytesPerRow = width * pixelSize + padding;
		target.sizeAvailable = size_t(target.bytesPerRow) * height;
		target.base = memory.data() + kMargin;
	}

	const uint8* Pixel(int32 x, int32 y) const
	{
		return static_cast<const uint8*>(target.base) + size_t(y) * target.bytesPerRow
			+ size_t(x) * pixelSize;
	}

	bool Untouched(int32 x, int32 y) const
	{
		const uint8* pixel = Pixel(x, y);
		for (int32 i = 0; i < pixelSize; i++) {
			if (pixel[i] != kGuard)
				return false;
		}
		return true;
	}

	// Every byte outside the lines' pixels and the available size.
	int64 CountTouchedGuardBytes() const
	{
		int64 touched = 0;
		const uint8* base = static_cast<const uint8*>(target.base);
		for (size_t i = 0; i < memory.size(); i++) {
			const uint8* byte = memory.data() + i;
			// Testing byte >= base first keeps the difference from going negative before the cast.
			// The remainder is the position within a row: with 256 bytes of pixels and 12 of
			// padding, remainders 256 to 267 are guards. Lowering sizeAvailable turns the bytes
			// past it into guards too.
			bool inside = byte >= base && size_t(byte - base) < target.sizeAvailable
				&& size_t(byte - base) % target.bytesPerRow < target.lineWidth * size_t(pixelSize);
			if (!inside && *byte != kGuard)
				touched++;
		}
		return touched;
	}

	int32 pixelSize;
	std::vector<uint8> memory;
	VideoFrameTarget target;
};


ClipRuns
RunsFor(const BRegion& region)
{
	std::vector<int16> data(8192);
	int32 format = 0;
	// Starts as the room in bytes, 16384 for 8192 values, and goes on to SetTo with whatever
	// length the call left in it.
	int32 size = data.size() * 2;
	EXPECT_EQ(B_OK, BPrivate::RegionToClipRuns(&region, &format, &size, data.data()));
	ClipRuns runs;
	EXPECT_EQ(B_OK, runs.SetTo(data.data(), size));
	return runs;
}


struct Case {
	color_space space;
	AVPixelFormat sourceFormat;
	int32 sourceWidth;
	int32 sourceHeight;
	uint32 targetWidth;
	uint32 targetHeight;
	// Where the picture lies at its display aspect; the sample aspect
	// ratio is the source's, 1:1 when it is left out.
	clipping_rect picture;
	AVRational sampleAspect = { 1, 1 };
};


const Case kCases[] = {
	{ B_RGB32, AV_PIX_FMT_YUYV422, 64, 48, 64, 48, { 0, 0, 63, 47 } },
	{ B_RGB16, AV_PIX_FMT_YUYV422, 64, 48, 64, 48, { 0, 0, 63, 47 } },
	{ B_RGB15, AV_PIX_FMT_NV12, 64, 48, 64, 48, { 0, 0, 63, 47 } },
	{ B_CMAP8, AV_PIX_FMT_YUV420P, 64, 48, 64, 48, { 0, 0, 63, 47 } },
	// Scaled up and down to the connection's size: 4:3 into wider frames
	// has black columns left and right.
	{ B_RGB32, AV_PIX_FMT_UYVY422, 64, 48, 100, 70, { 3, 0, 95, 69 } },
	{ B_RGB16, AV_PIX_FMT_RGB24, 128, 96, 50, 30, { 5, 0, 44, 29 } },
	{ B_RGB15, AV_PIX_FMT_BGR24, 64, 48, 90, 66, { 1, 0, 88, 65 } },
	{ B_CMAP8, AV_PIX_FMT_GRAY8, 64, 48, 80, 60, { 0, 0, 79, 59 } },
	// Lines that are no multiple of the scaler's vector blocks.
	{ B_RGB32, AV_PIX_FMT_YUV420P, 70, 48, 70, 48, { 0, 0, 69, 47 } },
	{ B_RGB16, AV_PIX_FMT_YUYV422, 66, 48, 66, 48, { 0, 0, 65, 47 } },
	{ B_RGB32, AV_PIX_FMT_YUYV422, 64, 48, 101, 71, { 3, 0, 97, 70 } },
	// A line short of the frame's height is no border.
	{ B_RGB15, AV_PIX_FMT_YUVJ422P, 64, 48, 37, 29, { 0, 0, 36, 28 } },
	// Anamorphic: 4:3 pixels make 64x48 a 16:9 picture, black above and
	// below.
	{ B_RGB32, AV_PIX_FMT_YUV420P, 64, 48, 64, 48, { 0, 6, 63, 41 }, { 4, 3 } },
	{ B_CMAP8, AV_PIX_FMT_YUV420P, 64, 48, 64, 48, { 0, 6, 63, 41 }, { 4, 3 } },
	// Tall, odd-sized and very wide pictures.
	{ B_RGB16, AV_PIX_FMT_YUV420P, 18, 64, 64, 48, { 25, 0, 38, 47 } },
	{ B_RGB32, AV_PIX_FMT_YUV420P, 33, 17, 64, 48, { 0, 7, 63, 39 } },
	{ B_RGB15, AV_PIX_FMT_YUV420P, 400, 4, 64, 48, { 0, 23, 63, 23 } },
	// A sample aspect no picture has is a broken tag: square pixels.
	{ B_RGB32, AV_PIX_FMT_YUV420P, 64, 48, 64, 48, { 0, 0, 63, 47 }, { 100, 1 } },
};


class VideoFrameConverterTest : public ::testing::TestWithParam<Case> { };

} // namespace


TEST_P(VideoFrameConverterTest, QuadrantsLandWhereTheyBelongAndOnlyInVisibleRuns)
{
	const Case& test = GetParam();
	VideoFrameTestKit::Frame source
		= VideoFrameTestKit::MakeQuadrants(test.sourceFormat, test.sourceWidth, test.sourceHeight);
	ASSERT_NE(nullptr, source.get());
	source->sample_aspect_ratio = test.sampleAspect;
	bool grey = test.sourceFormat == AV_PIX_FMT_GRAY8;

	int32 width = static_cast<int32>(test.targetWidth);
	int32 height = static_cast<int32>(test.targetHeight);
	// A window covering the middle: lines above and below are whole, lines
	// beside it are cut in two.
	BRegion visible(clipping_rect { 0, 0, width - 1, height - 1 });
	visible.Exclude(clipping_rect { width / 3, height / 3, width * 2 / 3, height * 2 / 3 });
	ClipRuns runs = RunsFor(visible);

	for (int32 run = 0; run < 8; run++) {
		bool clipped = run % 2 == 1;
		uint32 padding = run % 4 < 2 ? 0 : 12;
		bool keepAspect = run < 4;
		SCOPED_TRACE(testing::Message() << (clipped ? "clipped" : "whole") << ", padding "
										<< padding << (keepAspect ? "" : ", filling"));
		Target target(test.space, test.targetWidth, test.targetHeight, padding);
		target.target.clip = clipped ? &runs : nullptr;
		VideoFrameConverter converter;
		converter.SetKeepAspect(keepAspect);
		// Twice: the second frame goes through the kept scalers.
		for (int32 round = 0; round < 2; round++)
			ASSERT_EQ(B_OK, converter.Convert(source.get(), target.target));

		clipping_rect picture
			= keepAspect ? test.picture : clipping_rect { 0, 0, width - 1, height - 1 };
		int32 pictureWidth = picture.right - picture.left + 1;
		int32 pictureHeight = picture.bottom - picture.top + 1;
		int32 xBlend = 4 + 4 * (pictureWidth / test.sourceWidth);
		int32 yBlend = 4 + 4 * (pictureHeight / test.sourceHeight);
		EXPECT_EQ(0, target.CountTouchedGuardBytes());
		int32 misplaced = 0;
		int32 notBlack = 0;
		for (int32 y = 0; y < height; y++) {
			for (int32 x = 0; x < width; x++) {
				bool shown = !clipped || visible.Contains(BPoint(x, y));
				if (!shown) {
					misplaced += target.Untouched(x, y) ? 0 : 1;
					continue;
				}
				rgb_color color = VideoFrameTestKit::ReadPixel(target.Pixel(x, y), test.space);
				if (x < picture.left || x > picture.right || y < picture.top
					|| y > picture.bottom) {
					notBlack += color.red + color.green + color.blue == 0 ? 0 : 1;
					continue;
				}
				// Away from the edges between quadrants, which the scaler
				// blends over a source pixel or two (chroma).
				int32 column = (x - picture.left) * 2 / pictureWidth;
				int32 row = (y - picture.top) * 2 / pictureHeight;
				if (abs((x - picture.left) * 2 - pictureWidth) < xBlend
					|| abs((y - picture.top) * 2 - pictureHeight) < yBlend) {
					continue;
				}
				if (VideoFrameTestKit::NearestQuadrant(color, grey) != row * 2 + column)
					misplaced++;
			}
		}
		EXPECT_EQ(0, misplaced);
		EXPECT_EQ(0, notBlack);
	}
}


INSTANTIATE_TEST_SUITE_P(EverySpace, VideoFrameConverterTest, ::testing::ValuesIn(kCases));


TEST(VideoFrameConverterEdgeTest, ABufferShorterThanTheFrameIsWrittenOnlyAsFarAsItGoes)
{
	VideoFrameTestKit::Frame source = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUYV422, 64, 48);
	for (color_space space : { B_RGB32, B_CMAP8 }) {
		Target target(space, 64, 48, 8);
		// Ends in the middle of a pixel, half-way along line 20.
		target.target.sizeAvailable
			= size_t(target.target.bytesPerRow) * 20 + 33 * target.pixelSize - 1;
		VideoFrameConverter converter;
		ASSERT_EQ(B_OK, converter.Convert(source.get(), target.target));
		EXPECT_EQ(0, target.CountTouchedGuardBytes());
		EXPECT_FALSE(target.Untouched(31, 20));
		EXPECT_TRUE(target.Untouched(32, 20));
	}
	// A 16:9 picture, black above it from line 0 to 5: a buffer that ends
	// in line 3 is painted black up to there, and one that ends in the
	// picture's second line has its first line and the black above it.
	source->sample_aspect_ratio = { 4, 3 };
	for (int32 lines : { 3, 7 }) {
		Target target(B_RGB32, 64, 48, 8);
		target.target.sizeAvailable = size_t(target.target.bytesPerRow) * lines + 10 * 4;
		VideoFrameConverter converter;
		ASSERT_EQ(B_OK, converter.Convert(source.get(), target.target));
		EXPECT_EQ(0, target.CountTouchedGuardBytes());
		EXPECT_EQ(0, VideoFrameTestKit::ReadPixel(target.Pixel(0, 0), B_RGB32).green);
		rgb_color last = VideoFrameTestKit::ReadPixel(target.Pixel(9, lines), B_RGB32);
		if (lines == 3)
			EXPECT_EQ(0, last.red + last.green + last.blue);
		else
			EXPECT_EQ(0, VideoFrameTestKit::NearestQuadrant(last, false));
		EXPECT_TRUE(target.Untouched(10, lines));
	}
}


TEST(VideoFrameConverterEdgeTest, RefusesWhatItCannotWrite)
{
	VideoFrameTestKit::Frame source = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUYV422, 64, 48);
	VideoFrameConverter converter;
	Target target(B_RGB32, 64, 48, 0);

	// Copies of the description share the target's memory, so the checks at the end cover the
	// refused calls together. Here the row is one byte short of the 256 its pixels need.
	VideoFrameTarget shortRows = target.target;
	shortRows.bytesPerRow = 64 * 4 - 1;
	EXPECT_EQ(B_BAD_VALUE, converter.Convert(source.get(), shortRows));
	VideoFrameTarget otherSpace = target.target;
	otherSpace.space = B_YCbCr422;
	EXPECT_EQ(B_BAD_VALUE, converter.Convert(source.get(), otherSpace));
	VideoFrameTarget noBase = target.target;
	noBase.base = nullptr;
	EXPECT_EQ(B_BAD_VALUE, converter.Convert(source.get(), noBase));
	EXPECT_EQ(B_MEDIA_BAD_FORMAT, converter.Convert(nullptr, target.target));
	EXPECT_EQ(0, target.CountTouchedGuardBytes());
	EXPECT_TRUE(target.Untouched(0, 0));
}


TEST(VideoFrameConverterEdgeTest, WholeLinesGoStraightIntoTheTarget)
{
	// Lines of a whole number of the scaler's blocks, so that it can.
	VideoFrameTestKit::Frame source = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUYV422, 64, 48);
	BRegion visible(clipping_rect { 0, 0, 63, 47 });
	visible.Exclude(clipping_rect { 20, 16, 40, 31 });
	ClipRuns runs = RunsFor(visible);
	for (color_space space : { B_RGB32, B_RGB16, B_RGB15 }) {
		Target target(space, 64, 48, 0);
		VideoFrameConverter converter;
		ASSERT_EQ(B_OK, converter.Convert(source.get(), target.target));
		EXPECT_EQ(48, converter.DirectLines());
		target.target.clip = &runs;
		ASSERT_EQ(B_OK, converter.Convert(source.get(), target.target));
		EXPECT_EQ(32, converter.DirectLines());
	}
	// The lines of a narrower picture go straight in between black borders:
	// all of them, unclipped; clipped, those beside the hole too, when it
	// lies in the border.
	VideoFrameTestKit::Frame tall = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUYV422, 32, 48);
	visible = BRegion(clipping_rect { 0, 0, 63, 47 });
	visible.Exclude(clipping_rect { 0, 10, 10, 20 });
	runs = RunsFor(visible);
	Target target(B_RGB32, 64, 48, 0);
	VideoFrameConverter converter;
	ASSERT_EQ(B_OK, converter.Convert(tall.get(), target.target));
	EXPECT_EQ((PictureFit { 16, 0, 32, 48 }), converter.Picture());
	EXPECT_EQ(48, converter.DirectLines());
	Target clipped(B_RGB32, 64, 48, 0);
	clipped.target.clip = &runs;
	ASSERT_EQ(B_OK, converter.Convert(tall.get(), clipped.target));
	EXPECT_EQ(48, converter.DirectLines());
	EXPECT_TRUE(clipped.Untouched(5, 15));
	EXPECT_EQ(0, VideoFrameTestKit::ReadPixel(clipped.Pixel(11, 15), B_RGB32).red);
}


// A target of the same size elsewhere in memory (the window moved, the
// buffer is another) gets the next frame, and the first keeps what it had.
TEST(VideoFrameConverterEdgeTest, EachFrameGoesIntoTheTargetItIsGiven)
{
	VideoFrameTestKit::Frame source = VideoFrameTestKit::MakeQuadrants(AV_PIX_FMT_YUV420P, 64, 48);
	VideoFrameConverter converter;
	Target first(B_RGB32, 64, 48, 0);
	ASSERT_EQ(B_OK, converter.Convert(source.get(), first.target));
	memset(first.target.base, 0, first.target.sizeAvailable);
	Target second(B_RGB32, 64, 48, 0);
	ASSERT_EQ(B_OK, converter.Convert(source.get(), second.target));
	EXPECT_EQ(0,
		VideoFrameTestKit::NearestQuadrant(
			VideoFrameTestKit::ReadPixel(second.Pixel(8, 8), B_RGB32), false));
	EXPECT_EQ(3,
		VideoFrameTestKit::NearestQuadrant(
			VideoFrameTestKit::ReadPixel(second.Pixel(56, 40), B_RGB32), false));
	EXPECT_EQ(0, VideoFrameTestKit::ReadPixel(first.Pixel(56, 40), B_RGB32).red);
	EXPECT_EQ(0, second.CountTouchedGuardBytes());
}
