#include <algorithm>
#include <string.h>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Region.h>

#include "ClipData.h"
#include "TestPatternPainter.h"

using BPrivate::ClipRuns;

namespace {

const uint8 kGuard = 0xE7;
const size_t kMargin = 64;

struct Space {
	color_space space;
	int32 pixelSize;
};

const Space kSpaces[] = { { B_RGB32, 4 }, { B_RGB16, 2 }, { B_RGB15, 2 }, { B_CMAP8, 1 } };


// A picture laid out in a larger block of guard bytes, so that a write
// before the base or past the available size shows.
struct Picture {
	Picture(uint32 width, uint32 height, uint32 bytesPerRow)
		: width(width),
		  height(height),
		  bytesPerRow(bytesPerRow),
		  memory(kMargin + size_t(bytesPerRow) * height + kMargin, kGuard)
	{
	}

	uint8* Base() { return memory.data() + kMargin; }
	size_t Size() const { return size_t(bytesPerRow) * height; }

	uint32 width;
	uint32 height;
	uint32 bytesPerRow;
	std::vector<uint8> memory;
};


ClipRuns
RunsFor(const BRegion& region)
{
	std::vector<int16> data(8192);
	int32 format = 0;
	int32 size = data.size() * 2;
	EXPECT_EQ(B_OK, BPrivate::RegionToClipRuns(&region, &format, &size, data.data()));
	ClipRuns runs;
	EXPECT_EQ(B_OK, runs.SetTo(data.data(), size));
	return runs;
}


std::vector<uint8>
PaintWhole(
	TestPatternPainter& painter, const Space& space, uint32 width, uint32 height, uint32 frame)
{
	std::vector<uint8> picture(size_t(width) * height * space.pixelSize, 0);
	EXPECT_EQ(B_OK,
		painter.Paint(picture.data(), picture.size(), width, height, width * space.pixelSize,
			space.space, nullptr, frame));
	return picture;
}

} // namespace


TEST(TestPatternPainterTest, WritesOnlyTheNamedRunsInsideTheAvailableSize)
{
	const uint32 kWidth = 97;
	const uint32 kHeight = 61;

	BRegion holes(clipping_rect { 0, 0, 96, 60 });
	holes.Exclude(clipping_rect { 10, 5, 40, 30 });
	holes.Exclude(clipping_rect { 60, 20, 70, 58 });
	BRegion outside(clipping_rect { -20, -10, 30, 8 });
	outside.Include(clipping_rect { 80, 50, 300, 400 });
	BRegion stairs;
	for (int32 i = 0; i < 12; i++)
		stairs.Include(clipping_rect { i * 8, i * 5, i * 8 + 11, i * 5 + 6 });
	BRegion specks;
	for (int32 y = 0; y < 61; y += 3) {
		for (int32 x = y % 2; x < 97; x += 4)
			specks.Include(clipping_rect { x, y, x, y });
	}

	struct ClipCase {
		const char* name;
		bool clipped;
		BRegion region;
	};
	const ClipCase clips[] = {
		{ "before any clipping", false, BRegion() },
		{ "nothing visible", true, BRegion() },
		{ "everything visible", true, BRegion(clipping_rect { 0, 0, 96, 60 }) },
		{ "holes", true, holes },
		{ "partly outside the picture", true, outside },
		{ "stairs", true, stairs },
		{ "specks", true, specks },
	};

	for (const Space& space : kSpaces) {
		for (uint32 padding : { 0u, 13u }) {
			uint32 bytesPerRow = kWidth * space.pixelSize + padding;
			Picture reference(kWidth, kHeight, bytesPerRow);
			TestPatternPainter painter;
			ASSERT_EQ(B_OK,
				painter.Paint(reference.Base(), reference.Size(), kWidth, kHeight, bytesPerRow,
					space.space, nullptr, 1234));

			size_t full = reference.Size();
			const size_t sizes[] = { full, full - 1, full - padding - 1, full / 2 + 3,
				size_t(bytesPerRow) * 7 + 5, 1, 0 };
			for (const ClipCase& clip : clips) {
				ClipRuns runs = RunsFor(clip.region);
				std::vector<bool> visible(kWidth * kHeight);
				for (uint32 y = 0; y < kHeight; y++) {
					for (uint32 x = 0; x < kWidth; x++)
						visible[y * kWidth + x] = !clip.clipped || clip.region.Contains(x, y);
				}
				for (size_t size : sizes) {
					SCOPED_TRACE(testing::Message()
						<< "space " << space.space << " padding " << padding << " clip "
						<< clip.name << " size " << size);
					Picture picture(kWidth, kHeight, bytesPerRow);
					ASSERT_EQ(B_OK,
						painter.Paint(picture.Base(), size, kWidth, kHeight, bytesPerRow,
							space.space, clip.clipped ? &runs : nullptr, 1234));

					for (size_t i = 0; i < picture.memory.size(); i++) {
						int64 offset = int64(i) - int64(kMargin);
						bool named = false;
						if (offset >= 0 && size_t(offset) < full) {
							int64 y = offset / bytesPerRow;
							int64 x = offset % bytesPerRow / space.pixelSize;
							size_t pixelEnd = size_t(y * bytesPerRow + (x + 1) * space.pixelSize);
							named = offset % bytesPerRow < int64(kWidth) * space.pixelSize
								&& pixelEnd <= size && visible[y * kWidth + x];
						}
						uint8 expected = named ? reference.memory[i] : kGuard;
						ASSERT_EQ(expected, picture.memory[i]) << "byte " << offset;
					}
				}
			}
		}
	}
}


TEST(TestPatternPainterTest, EveryFrameDiffers)
{
	for (const Space& space : kSpaces) {
		SCOPED_TRACE(space.space);
		TestPatternPainter painter;
		std::vector<uint8> previous = PaintWhole(painter, space, 160, 120, 0);
		for (uint32 frame = 1; frame < 40; frame++) {
			std::vector<uint8> current = PaintWhole(painter, space, 160, 120, frame);
			ASSERT_NE(previous, current) << "frame " << frame;
			previous = current;
		}
		// Without the counter, the moving square alone still changes it.
		painter.SetShowsCounter(false);
		EXPECT_NE(PaintWhole(painter, space, 160, 120, 5), PaintWhole(painter, space, 160, 120, 6));
	}
}


// Each digit has a glyph of its own, row by row: the counter of frames 0
// to 9 (one digit at the top left, beside no square) reads ten different
// pictures, and every digit's glyph has rows that differ from each other.
TEST(TestPatternPainterTest, TheCounterShowsEachDigit)
{
	const uint32 kWidth = 320;
	const uint32 kHeight = 480;
	const int32 kScale = kHeight / 96;
	for (const Space& space : kSpaces) {
		SCOPED_TRACE(space.space);
		TestPatternPainter painter;
		std::vector<std::vector<uint8>> counters;
		for (uint32 frame = 0; frame < 10; frame++) {
			std::vector<uint8> picture = PaintWhole(painter, space, kWidth, kHeight, frame);
			size_t lineBytes = size_t(7 * kScale) * space.pixelSize;
			std::vector<std::vector<uint8>> lines;
			for (int32 y = 2 * kScale; y < 11 * kScale; y++) {
				const uint8* line
					= picture.data() + (size_t(y) * kWidth + 2 * kScale) * space.pixelSize;
				lines.emplace_back(line, line + lineBytes);
			}
			std::vector<std::vector<uint8>> distinct(lines);
			std::sort(distinct.begin(), distinct.end());
			distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
			EXPECT_GE(distinct.size(), 3u) << "frame " << frame;
			std::vector<uint8> counter;
			for (const std::vector<uint8>& line : lines)
				counter.insert(counter.end(), line.begin(), line.end());
			for (size_t i = 0; i < counters.size(); i++)
				EXPECT_NE(counters[i], counter) << "frames " << i << " and " << frame;
			counters.push_back(counter);
		}
	}
}


TEST(TestPatternPainterTest, SettingsChangeThePicture)
{
	struct SettingCase {
		const char* name;
		void (*apply)(TestPatternPainter&);
	};
	const SettingCase cases[] = {
		{ "brightness", [](TestPatternPainter& p) { p.SetBrightness(40); } },
		{ "darker", [](TestPatternPainter& p) { p.SetBrightness(-40); } },
		{ "contrast", [](TestPatternPainter& p) { p.SetContrast(50); } },
		{ "saturation", [](TestPatternPainter& p) { p.SetSaturation(0); } },
		{ "grid", [](TestPatternPainter& p) { p.SetPattern(TestPatternPainter::kGrid); } },
		{ "ramps", [](TestPatternPainter& p) { p.SetPattern(TestPatternPainter::kRamps); } },
		{ "no counter", [](TestPatternPainter& p) { p.SetShowsCounter(false); } },
	};
	for (const Space& space : kSpaces) {
		TestPatternPainter plain;
		std::vector<uint8> standard = PaintWhole(plain, space, 128, 96, 77);
		for (const SettingCase& setting : cases) {
			SCOPED_TRACE(testing::Message() << setting.name << " in " << space.space);
			TestPatternPainter painter;
			// Painted once before, so the prepared rows must follow the change.
			PaintWhole(painter, space, 128, 96, 77);
			setting.apply(painter);
			EXPECT_NE(standard, PaintWhole(painter, space, 128, 96, 77));
		}
	}

	TestPatternPainter painter;
	EXPECT_EQ(B_BAD_VALUE, painter.SetPattern(TestPatternPainter::kPatternCount));
	painter.SetContrast(500);
	EXPECT_EQ(200, painter.Contrast());
	painter.SetBrightness(-500);
	EXPECT_EQ(-100, painter.Brightness());

	// No saturation leaves grey: every 32-bit pixel has equal channels.
	painter.SetBrightness(0);
	painter.SetContrast(100);
	painter.SetSaturation(0);
	std::vector<uint8> grey = PaintWhole(painter, kSpaces[0], 64, 48, 3);
	for (size_t i = 0; i < grey.size(); i += 4) {
		ASSERT_EQ(grey[i], grey[i + 1]);
		ASSERT_EQ(grey[i], grey[i + 2]);
	}
}


TEST(TestPatternPainterTest, ColoursAreTheScreensOwn)
{
	TestPatternPainter painter;
	painter.SetShowsCounter(false);
	const uint32 kWidth = 70;
	std::vector<uint8> rgb32 = PaintWhole(painter, kSpaces[0], kWidth, 40, 0);
	std::vector<uint8> rgb16 = PaintWhole(painter, kSpaces[1], kWidth, 40, 0);
	std::vector<uint8> rgb15 = PaintWhole(painter, kSpaces[2], kWidth, 40, 0);
	std::vector<uint8> cmap8 = PaintWhole(painter, kSpaces[3], kWidth, 40, 0);
	const color_map* palette = system_colors();

	// The top-left pixel lies in the first bar, away from the square.
	for (uint32 x : { 0u, 15u, 35u, 65u }) {
		const uint8* bgra = &rgb32[x * 4];
		EXPECT_EQ(255, bgra[3]);
		uint16 value16 = rgb16[x * 2] | rgb16[x * 2 + 1] << 8;
		EXPECT_EQ((bgra[2] >> 3) << 11 | (bgra[1] >> 2) << 5 | bgra[0] >> 3, value16);
		uint16 value15 = rgb15[x * 2] | rgb15[x * 2 + 1] << 8;
		EXPECT_EQ((bgra[2] >> 3) << 10 | (bgra[1] >> 3) << 5 | bgra[0] >> 3, value15);
		EXPECT_EQ(palette->index_map[value15], cmap8[x]);
	}
}


TEST(TestPatternPainterTest, RefusesWhatItCannotPaint)
{
	TestPatternPainter painter;
	uint8 memory[64];
	EXPECT_EQ(B_BAD_VALUE, painter.Paint(nullptr, 64, 4, 4, 16, B_RGB32, nullptr, 0));
	EXPECT_EQ(B_BAD_VALUE, painter.Paint(memory, 64, 4, 4, 16, B_YCbCr422, nullptr, 0));
	EXPECT_EQ(B_BAD_VALUE, painter.Paint(memory, 64, 4, 4, 15, B_RGB32, nullptr, 0));
	EXPECT_EQ(B_OK, painter.Paint(memory, 64, 0, 4, 16, B_RGB32, nullptr, 0));
}
