/*
 * Paints pictures into plain memory and judges the painter by the bytes it leaves there. Clipping
 * and short buffers are checked byte by byte against an unclipped picture of the same frame, with
 * guard bytes marking what was not written. The other tests paint whole pictures without padding
 * and compare them with each other, with colours worked out from the 32-bit picture, or with
 * stored fingerprints. The order of kSpaces matters, because some tests pick a space by its index
 * and the fingerprints are listed in that order.
 */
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

// The value of a byte that nobody wrote; the clipping test expects it in both margins, in row
// padding and in hidden or cut pixels.
const uint8 kGuard = 0xE7;
const size_t kMargin = 64;

struct Space {
	color_space space;
	int32 pixelSize;
};

// Tests below use 0 for 32 bits, 1 for 16, 2 for 15 and 3 for the palette, so a new space belongs
// at the end, with a fifth fingerprint for each pinned picture.
const Space kSpaces[] = { { B_RGB32, 4 }, { B_RGB16, 2 }, { B_RGB15, 2 }, { B_CMAP8, 1 } };


// A picture laid out in a larger block of guard bytes, so that a write
// before the base or past the available size shows.
struct Picture {
	// The block is one margin, all rows with their padding, and another margin. The cast comes
	// before the multiplication so that the product is formed in size_t and not in 32 bits.
	Picture(uint32 width, uint32 height, uint32 bytesPerRow)
		: width(width),
		  height(height),
		  bytesPerRow(bytesPerRow),
		  memory(kMargin + size_t(bytesPerRow) * height + kMargin, kGuard)
	{
	}

	uint8* Base() { return memory.data() + kMargin; }
	// Leaves out both margins but counts the padding of the last row.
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
	// Capacity in bytes, not in elements: 8192 values of two bytes make 16384.
	int32 size = data.size() * 2;
	EXPECT_EQ(B_OK, BPrivate::RegionToClipRuns(&region, &format, &size, data.data()));
	ClipRuns runs;
	EXPECT_EQ(B_OK, runs.SetTo(data.data(), size));
	return runs;
}


// Rows follow each other without padding and no clip is passed, so the whole vector is picture and
// two results can be compared directly. The painter comes from the caller, and with it the
// settings and whatever it keeps between calls.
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


uint64
Fingerprint(const std::vector<uint8>& bytes)
{
	// FNV-1a: enough to tell one picture from another.
	uint64 hash = 0xcbf29ce484222325ull;
	// The product wraps modulo 2^64, as intended for this hash. Each byte is mixed in before the
	// multiplication, so the order of the bytes counts and not just their values.
	for (uint8 byte : bytes)
		hash = (hash ^ byte) * 0x100000001b3ull;
	return hash;
}

} // namespace


TEST(TestPatternPainterTest, WritesOnlyTheNamedRunsInsideTheAvailableSize)
{
	const uint32 kWidth = 97;
	const uint32 kHeight = 61;

	BRegion holes(clipping_rect { 0, 0, 96, 60 });
	holes.Exclude(clipping_rect { 10, 5, 40, 30 });
	holes.Exclude(clipping_rect { 60, 20, 70, 58 });
	// Both rectangles reach past the picture, to the left and top and to the right and bottom;
	// only columns 0 to 96 and rows 0 to 60 may be painted.
	BRegion outside(clipping_rect { -20, -10, 30, 8 });
	outside.Include(clipping_rect { 80, 50, 300, 400 });
	BRegion stairs;
	// Each step is 12 by 7 pixels and overlaps the next by 4 columns and 2 rows, so the number of
	// runs changes from row to row. The last step ends at column 99 and row 61, outside the
	// picture.
	for (int32 i = 0; i < 12; i++)
		stairs.Include(clipping_rect { i * 8, i * 5, i * 8 + 11, i * 5 + 6 });
	BRegion specks;
	// Single pixels, four apart, on every third row: row 0 starts at column 0, row 3 at column 1.
	// This gives many runs of the shortest length.
	for (int32 y = 0; y < 61; y += 3) {
		for (int32 x = y % 2; x < 97; x += 4)
			specks.Include(clipping_rect { x, y, x, y });
	}

	struct ClipCase {
		const char* name;
		// False passes a null clip, which means paint everything. An empty region with true means
		// paint nothing, so the first two cases must give opposite results.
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
			// Painted at full size without a clip. Every case below repeats frame 1234 with the
			// same painter, so a named pixel must match this one exactly, and nothing kept from an
			// earlier clip or size may show.
			Picture reference(kWidth, kHeight, bytesPerRow);
			TestPatternPainter painter;
			ASSERT_EQ(B_OK,
				painter.Paint(reference.Base(), reference.Size(), kWidth, kHeight, bytesPerRow,
					space.space, nullptr, 1234));

			size_t full = reference.Size();
			// Sizes that end in awkward places. In 32 bits with 13 bytes of padding a row is 401
			// bytes and the picture 24461: full - 1 loses only padding, full - padding - 1 cuts
			// the last byte of the last pixel, and seven rows plus 5 bytes hold one whole pixel of
			// row 7 and a quarter of the next.
			const size_t sizes[] = { full, full - 1, full - padding - 1, full / 2 + 3,
				size_t(bytesPerRow) * 7 + 5, 1, 0 };
			for (const ClipCase& clip : clips) {
				ClipRuns runs = RunsFor(clip.region);
				// Worked out from the region itself and not from the runs, so that the expectation
				// does not depend on the conversion under test.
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

					// Walks the whole block, margins included; offset is counted from the base, so
					// the first byte is at -64.
					for (size_t i = 0; i < picture.memory.size(); i++) {
						int64 offset = int64(i) - int64(kMargin);
						bool named = false;
						if (offset >= 0 && size_t(offset) < full) {
							int64 y = offset / bytesPerRow;
							int64 x = offset % bytesPerRow / space.pixelSize;
							// A pixel may be painted only if all its bytes fit. With rows of 401
							// bytes and 4-byte pixels, offset 811 is row 2, byte 9, so pixel 2,
							// which ends at 814: with a size of 813 none of its bytes may be
							// written.
							size_t pixelEnd = size_t(y * bytesPerRow + (x + 1) * space.pixelSize);
							// The padding test must come first: in padding x can be 97, which
							// would index the next row of visible, or past its end on the last
							// row.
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
			// Compares neighbouring frames only; a picture may come back later.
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
	// 480 / 96 gives 5 picture pixels for each unit the window below is measured in.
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
			// std::unique drops only neighbouring repeats, so equal lines must first be sorted
			// together. A blank window would leave one distinct line, short of the three asked
			// for.
			std::sort(distinct.begin(), distinct.end());
			distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
			EXPECT_GE(distinct.size(), 3u) << "frame " << frame;
			std::vector<uint8> counter;
			for (const std::vector<uint8>& line : lines)
				counter.insert(counter.end(), line.begin(), line.end());
			// Runs before this counter is added, so a frame is never compared with itself and each
			// pair is compared once.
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
		// A plain function pointer is enough because the lambdas capture nothing.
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
			// A new painter for each case, so that a setting cannot lean on one applied before it.
			TestPatternPainter painter;
			// Painted once before, so the prepared rows must follow the change.
			PaintWhole(painter, space, 128, 96, 77);
			setting.apply(painter);
			EXPECT_NE(standard, PaintWhole(painter, space, 128, 96, 77));
		}
	}

	TestPatternPainter painter;
	// kPatternCount is refused with an error, while contrast and brightness out of range are
	// accepted and clamped: 500 becomes 200 and -500 becomes -100.
	EXPECT_EQ(B_BAD_VALUE, painter.SetPattern(TestPatternPainter::kPatternCount));
	painter.SetContrast(500);
	EXPECT_EQ(200, painter.Contrast());
	painter.SetBrightness(-500);
	EXPECT_EQ(-100, painter.Brightness());

	// No saturation leaves grey: every 32-bit pixel has equal channels.
	painter.SetBrightness(0);
	// The clamped 200 would otherwise still hold for the grey picture.
	painter.SetContrast(100);
	painter.SetSaturation(0);
	std::vector<uint8> grey = PaintWhole(painter, kSpaces[0], 64, 48, 3);
	// Steps by whole pixels and compares the three colour bytes; the fourth is not part of the
	// grey.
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
		// The low byte comes first in memory. Red keeps 5 bits, green 6 and blue 5: red 255, green
		// 128 and blue 0 give 31 << 11 | 32 << 5 = 64512.
		uint16 value16 = rgb16[x * 2] | rgb16[x * 2 + 1] << 8;
		EXPECT_EQ((bgra[2] >> 3) << 11 | (bgra[1] >> 2) << 5 | bgra[0] >> 3, value16);
		uint16 value15 = rgb15[x * 2] | rgb15[x * 2 + 1] << 8;
		// Green keeps only 5 bits here and the top bit stays clear: the same colour gives 31 << 10
		// | 16 << 5 = 32256.
		EXPECT_EQ((bgra[2] >> 3) << 10 | (bgra[1] >> 3) << 5 | bgra[0] >> 3, value15);
		// index_map has an entry for each 15-bit colour, so the 15-bit pixel is itself the index
		// of the expected palette entry.
		EXPECT_EQ(palette->index_map[value15], cmap8[x]);
	}
}


TEST(TestPatternPainterTest, RefusesWhatItCannotPaint)
{
	TestPatternPainter painter;
	// Exactly 4 by 4 pixels of 4 bytes, so each refusal below comes from the one argument that is
	// wrong: no memory, a space the painter does not know, or rows of 15 bytes where four pixels
	// need 16. An empty picture is no error.
	uint8 memory[64];
	EXPECT_EQ(B_BAD_VALUE, painter.Paint(nullptr, 64, 4, 4, 16, B_RGB32, nullptr, 0));
	EXPECT_EQ(B_BAD_VALUE, painter.Paint(memory, 64, 4, 4, 16, B_YCbCr422, nullptr, 0));
	EXPECT_EQ(B_BAD_VALUE, painter.Paint(memory, 64, 4, 4, 15, B_RGB32, nullptr, 0));
	EXPECT_EQ(B_OK, painter.Paint(memory, 64, 0, 4, 16, B_RGB32, nullptr, 0));
}


// The picture is pinned: a faster painter must paint every pixel as this
// one always has, for each pattern, colour space, size and frame (sizes
// with long bands of identical lines, odd widths, a counter of many digits,
// one that the picture cuts).
TEST(TestPatternPainterTest, PaintsThePinnedPicture)
{
	struct PictureCase {
		int32 pattern;
		uint32 width;
		uint32 height;
		uint32 frame;
		bool counter;
		// One value for each entry of kSpaces, in its order. Every byte of the picture counts, so
		// any change to what is painted changes them.
		uint64 fingerprint[4];
	};
	const PictureCase cases[] = {
		{ 0, 640, 480, 1234u, true,
			{ 0x0dbd50009c3a3a2cull, 0x7cb2ea70596b0b91ull, 0xca38c9d82958719cull,
				0x17977e2e7d160c1eull } },
		{ 0, 97, 61, 7u, true,
			{ 0x855fb2ff3221d629ull, 0xf968ab79a14a92e7ull, 0x09b3d46c528bf76full,
				0xca6bcf8dd37a0a7eull } },
		{ 0, 1920, 1080, 4294967295u, true,
			{ 0xef9b21058bc80a1full, 0x377b08a4879055f1ull, 0x64c4ffab39f29a34ull,
				0x9a741b12064aa6d1ull } },
		{ 0, 33, 5, 0u, true,
			{ 0x7577c33be422bebaull, 0x2d2475b50d9bbe9full, 0xfaa6bfda51301ba2ull,
				0xe5b4b87955968626ull } },
		{ 0, 640, 480, 77u, false,
			{ 0x754db3b4d9f9b9e5ull, 0x0554c527a32268b5ull, 0x58a1ea5f48b41485ull,
				0xbd924af8531860d5ull } },
		{ 0, 1280, 720, 250u, true,
			{ 0xf12fd242e63ba62cull, 0x9e79c2f48ecfb3d5ull, 0x2fbd34310c27839cull,
				0xe99ad894792dfedaull } },
		{ 1, 640, 480, 1234u, true,
			{ 0x61b44cdc5e8fff7cull, 0x348152ce00c28467ull, 0x1b4c8a8b1ce1ad17ull,
				0x2e65fcde27be2dcaull } },
		{ 1, 97, 61, 7u, true,
			{ 0xf04b06aec7e322b9ull, 0x58651278b5c716efull, 0x92cfd3802396e407ull,
				0x7c9a96ccfbb4915cull } },
		{ 1, 1920, 1080, 4294967295u, true,
			{ 0x655d1758670a0d25ull, 0xe42dda98ae00ad72ull, 0xe3e12027fb07fcf5ull,
				0x6b3fd0d41d5205d9ull } },
		{ 1, 33, 5, 0u, true,
			{ 0x5db73d3f8379b539ull, 0x0698b43624a853a7ull, 0x4c0ea5d71c0bd647ull,
				0x7368e7ed82df3b74ull } },
		{ 1, 640, 480, 77u, false,
			{ 0xf7e67e0d116104b5ull, 0xbdf9fa74c2fac0f9ull, 0x7c6c6f1ff8d568a1ull,
				0x99b99bba9ab66c69ull } },
		{ 1, 1280, 720, 250u, true,
			{ 0xb9e1020140309875ull, 0x4e541e80200b6476ull, 0xcb3c8858fe5b2241ull,
				0x51e0867dfd51d15dull } },
		{ 2, 640, 480, 1234u, true,
			{ 0x5bd72834137e6390ull, 0x495b886bb99f4209ull, 0x65a989c8bb832fb9ull,
				0x3d3e4b34c05e6cbdull } },
		{ 2, 97, 61, 7u, true,
			{ 0xe63d5a3ee8d61089ull, 0x24f68d4cee75124eull, 0x4003dd30a6051582ull,
				0x878a9404f0ce6232ull } },
		{ 2, 1920, 1080, 4294967295u, true,
			{ 0xce5da8caf6ddb170ull, 0x2cb9b57e083b386dull, 0x80ece59effe037a7ull,
				0x7f76a3550ace7d8aull } },
		{ 2, 33, 5, 0u, true,
			{ 0x84c3a769b3f508ceull, 0x1578d50cb8db263bull, 0xd7b85b6404adf43bull,
				0xf98bbcd26d5ea7fcull } },
		{ 2, 640, 480, 77u, false,
			{ 0xd439a2e47a3a06a5ull, 0xf7365321116c9d95ull, 0x5c58310264b0fc15ull,
				0xc759fe306ba10bc5ull } },
		{ 2, 1280, 720, 250u, true,
			{ 0xc3e3c2cc82bccaafull, 0xabdacd27377be0f9ull, 0x176d1084f57b7bd1ull,
				0x254df12ae69f133full } },
		// A counter wider than the picture, in digits taller than a line
		// is wide.
		{ 0, 160, 4800, 4294967295u, true,
			{ 0x2dbc0fa25d11b3a5ull, 0x6ad281ce9b156815ull, 0x95ed82171e7631bdull,
				0xb0192692de59af89ull } },
	};
	for (const PictureCase& picture : cases) {
		for (int32 i = 0; i < 4; i++) {
			// A fresh painter for each picture, so that a fingerprint does not depend on the size,
			// space or pattern painted before it.
			TestPatternPainter painter;
			painter.SetPattern(picture.pattern);
			painter.SetShowsCounter(picture.counter);
			uint64 fingerprint = Fingerprint(
				PaintWhole(painter, kSpaces[i], picture.width, picture.height, picture.frame));
			EXPECT_EQ(picture.fingerprint[i], fingerprint)
				<< "pattern " << picture.pattern << " " << picture.width << "x" << picture.height
				<< " frame " << picture.frame << " in " << kSpaces[i].space;
		}
	}
}
