/*
 * Checks the encoder that turns a region into 16 bit clip runs, and ClipRuns, which decodes them.
 * The data starts with an origin, x then y. Groups follow: a count, that many values forming
 * inclusive left and right pairs relative to the origin, and a repeat value r of zero or less,
 * which makes the group cover 1 - r lines. The tests encode regions and compare pixels after
 * decoding, compare the output with literal arrays, or feed broken data to the decoder. Encoder
 * and decoder take sizes in bytes while the vectors count int16 values, hence the factors of 2.
 */
#include <algorithm>
#include <random>
#include <string.h>
#include <vector>

#include <gtest/gtest.h>

#include <MediaDefs.h>
#include <Region.h>

#include "ClipData.h"

using BPrivate::ClipRuns;
using BPrivate::EncodeClipRuns;
using BPrivate::RegionToClipRuns;

namespace {

struct RegionCase {
	const char* name;
	// Coordinates are inclusive on all sides: { 0, 0, 0, 0 } is one pixel.
	std::vector<clipping_rect> include;
	std::vector<clipping_rect> exclude;
};


BRegion
MakeRegion(const RegionCase& regionCase)
{
	BRegion region;
	for (const clipping_rect& rect : regionCase.include)
		region.Include(rect);
	// Excluding comes after all including, so a later rectangle of the case cannot fill a hole
	// again.
	for (const clipping_rect& rect : regionCase.exclude)
		region.Exclude(rect);
	return region;
}


std::vector<int16>
Encode(const BRegion& region, status_t* status = nullptr, int32 capacity = 1 << 20)
{
	// The capacity is in bytes; the extra element leaves room for an odd capacity and gives data()
	// something to point to when it is 0.
	std::vector<int16> data(capacity / 2 + 1);
	int32 format = B_CLIP_SHORT_RUNS;
	int32 size = capacity;
	status_t result = RegionToClipRuns(&region, &format, &size, data.data());
	if (status != nullptr)
		*status = result;
	// The call has replaced size by the number of bytes written, so this drops the unused tail,
	// also after a failure.
	data.resize(size / 2);
	return data;
}


// Every pixel of the box (-margin ... extent + margin) agrees.
void
ExpectSamePixels(const BRegion& region, const ClipRuns& runs, int32 margin = 3)
{
	clipping_rect frame = region.FrameInt();
	// The box is stretched to include (0, 0), where lines and columns in front of the region would
	// show up if an offset got lost. The rectangle from (37, 12) to (100, 40) is compared from
	// (-3, -3) to (103, 43).
	int32 left = std::min(frame.left, 0) - margin;
	int32 top = std::min(frame.top, 0) - margin;
	int32 right = std::max(frame.right, 0) + margin;
	int32 bottom = std::max(frame.bottom, 0) + margin;
	for (int32 y = top; y <= bottom; y++) {
		for (int32 x = left; x <= right; x++) {
			// A failed ASSERT leaves this helper, not the test that called it.
			ASSERT_EQ(region.Contains(x, y), runs.Contains(x, y)) << "at " << x << ", " << y;
		}
	}
}


const std::vector<RegionCase>&
RegionCases()
{
	// StopsAfterTheLastWholeGroupThatFits picks "covered window" by its index 10, so new cases
	// belong behind it. "very tall" has 70001 equal lines, more than one 16 bit repeat value can
	// express, so it has to be split into several groups.
	static const std::vector<RegionCase> sCases = {
		{ "empty", {}, {} },
		{ "one pixel", { { 0, 0, 0, 0 } }, {} },
		{ "one rectangle", { { 0, 0, 639, 479 } }, {} },
		{ "offset rectangle", { { 37, 12, 100, 40 } }, {} },
		{ "hole", { { 0, 0, 99, 99 } }, { { 20, 30, 60, 70 } } },
		{ "two holes side by side", { { 0, 0, 99, 49 } },
			{ { 10, 10, 20, 20 }, { 40, 5, 50, 30 } } },
		{ "stairs", { { 0, 0, 9, 9 }, { 10, 10, 19, 19 }, { 20, 20, 29, 29 }, { 5, 5, 14, 14 } },
			{} },
		{ "cross", { { 40, 0, 59, 99 }, { 0, 40, 99, 59 } }, {} },
		{ "gaps between bands", { { 0, 5, 9, 6 }, { 3, 20, 4, 20 }, { 0, 300, 2, 301 } }, {} },
		{ "negative coordinates", { { -30, -20, 10, 5 }, { -5, 8, 3, 9 } }, {} },
		{ "covered window", { { 0, 0, 639, 479 } },
			{ { 100, 50, 300, 200 }, { 500, 400, 700, 600 } } },
		{ "very tall", { { 0, 0, 3, 70000 } }, {} },
	};
	return sCases;
}


// A region of many bands and many rectangles per band, from a seed.
BRegion
RandomRegion(uint32 seed, int32 count)
{
	// The generator's sequence is fixed by the C++ standard, but the distributions are not: a seed
	// gives the same region again with the same standard library, not necessarily with another.
	std::mt19937 random(seed);
	std::uniform_int_distribution<int32> coordinate(0, 200);
	std::uniform_int_distribution<int32> extent(0, 30);
	BRegion region;
	for (int32 i = 0; i < count; i++) {
		int32 left = coordinate(random);
		int32 top = coordinate(random);
		// Values in braces are evaluated from left to right, so the width is drawn before the
		// height and the result stays repeatable.
		clipping_rect rect = { left, top, left + extent(random), top + extent(random) };
		// Rectangles 2, 5, 8 and so on cut holes into what is there so far; later ones may fill
		// them again.
		if (i % 3 == 2)
			region.Exclude(rect);
		else
			region.Include(rect);
	}
	return region;
}


// What a consumer does to move clip data to a new origin, one line group
// of empty lines inserted in front when the origin moves up.
std::vector<int16>
Rebase(const std::vector<int16>& data, int16 originX, int16 originY)
{
	std::vector<int16> result;
	// The picture stays in place: what the origin loses, each left and right value gains. From
	// origin x 3 to 0, the run 0 to 5 becomes 3 to 8.
	int16 dx = data[0] - originX;
	int32 dy = data[1] - originY;
	result.push_back(originX);
	result.push_back(originY);
	// An empty group of dy lines takes up the distance, and its repeat value is 1 - dy: two lines
	// give -1. There is no counterpart for an origin further down, so originY must not be greater
	// than data[1].
	if (originY < data[1]) {
		result.push_back(0);
		result.push_back(static_cast<int16>(1 - dy));
	}
	// Counts and repeat values both pass through the top of this loop. After a count, i skips its
	// values and lands on the repeat value next; that is zero or less, so it is copied without any
	// pairs behind it. The counts have to be even, as the encoder writes them.
	for (size_t i = 2; i < data.size(); i++) {
		int16 count = data[i];
		result.push_back(count);
		if (count > 0) {
			for (int32 k = 0; k < count / 2; k++) {
				result.push_back(data[i + 1 + 2 * k] + dx);
				result.push_back(data[i + 2 + 2 * k] + dx);
			}
			i += count;
		}
	}
	return result;
}

} // namespace


TEST(ClipDataTest, RoundTripsRegions)
{
	for (const RegionCase& regionCase : RegionCases()) {
		SCOPED_TRACE(regionCase.name);
		BRegion region = MakeRegion(regionCase);
		status_t status;
		std::vector<int16> data = Encode(region, &status);
		ASSERT_EQ(B_OK, status);
		ClipRuns runs;
		ASSERT_EQ(B_OK, runs.SetTo(data.data(), data.size() * 2));
		ExpectSamePixels(region, runs);
	}
	// Fixed seeds make a failure repeatable, and the trace names the one that failed.
	for (uint32 seed = 1; seed <= 20; seed++) {
		SCOPED_TRACE(testing::Message() << "seed " << seed);
		BRegion region = RandomRegion(seed, 40);
		std::vector<int16> data = Encode(region);
		ClipRuns runs;
		ASSERT_EQ(B_OK, runs.SetTo(data.data(), data.size() * 2));
		ExpectSamePixels(region, runs);
	}
}


TEST(ClipDataTest, WritesTheExactLayout)
{
	struct LayoutCase {
		const char* name;
		std::vector<clipping_rect> rects;
		std::vector<int16> expected;
	};
	const LayoutCase cases[] = {
		{ "nothing: the origin alone", {}, { 0, 0 } },
		{ "one line", { { 2, 0, 5, 0 } }, { 0, 0, 2, 2, 5, 0 } },
		{ "lines above the first band are one empty group", { { 2, 3, 5, 4 } },
			{ 0, 0, 0, -2, 2, 2, 5, -1 } },
		{ "identical consecutive bands share a group", { { 0, 0, 9, 4 }, { 0, 5, 9, 9 } },
			{ 0, 0, 2, 0, 9, -9 } },
		{ "touching rectangles of a band are one run", { { 0, 0, 4, 0 }, { 5, 0, 9, 0 } },
			{ 0, 0, 2, 0, 9, 0 } },
		{ "two runs, a gap line, one run", { { 0, 0, 1, 0 }, { 4, 0, 6, 0 }, { 3, 2, 3, 2 } },
			{ 0, 0, 4, 0, 1, 4, 6, 0, 0, 0, 2, 3, 3, 0 } },
		{ "a negative top moves the origin", { { 1, -2, 1, -1 } }, { 0, -2, 2, 1, 1, -1 } },
	};
	for (const LayoutCase& layoutCase : cases) {
		SCOPED_TRACE(layoutCase.name);
		std::vector<int16> data(64);
		// Goes in as the room in bytes and comes back as the bytes used. Comparing whole vectors
		// therefore checks the length too.
		int32 size = data.size() * 2;
		ASSERT_EQ(B_OK,
			EncodeClipRuns(layoutCase.rects.data(), layoutCase.rects.size(), data.data(), &size));
		data.resize(size / 2);
		EXPECT_EQ(layoutCase.expected, data);
	}
}


TEST(ClipDataTest, StopsAfterTheLastWholeGroupThatFits)
{
	BRegion region = MakeRegion(RegionCases()[10]);
	// The random rectangles add many bands, so that there are many group boundaries to stop at.
	region.Include(RandomRegion(7, 30));
	status_t status;
	std::vector<int16> full = Encode(region, &status);
	ASSERT_EQ(B_OK, status);
	int32 fullSize = full.size() * 2;
	ASSERT_GT(fullSize, 40);

	const uint8 kGuard = 0xA5;
	// Goes through all sizes byte by byte, odd ones included, up to a little more than is needed.
	for (int32 capacity = 0; capacity <= fullSize + 3; capacity++) {
		SCOPED_TRACE(testing::Message() << "capacity " << capacity);
		std::vector<uint8> bytes(fullSize + 16, kGuard);
		// Format 0 is accepted and replaced by the format really written, even when the space runs
		// out.
		int32 format = 0;
		int32 size = capacity;
		status = RegionToClipRuns(&region, &format, &size, bytes.data());
		EXPECT_EQ(B_CLIP_SHORT_RUNS, format);
		ASSERT_LE(size, capacity);
		// Nothing may be written from the given capacity on, not even half of a value.
		for (size_t i = capacity; i < bytes.size(); i++)
			ASSERT_EQ(kGuard, bytes[i]) << "byte " << i << " written";
		if (capacity >= fullSize) {
			EXPECT_EQ(B_OK, status);
			EXPECT_EQ(fullSize, size);
			continue;
		}
		EXPECT_EQ(B_NO_MEMORY, status);
		// The origin takes 4 bytes. With less room nothing is written, not even its x.
		if (capacity < 4) {
			EXPECT_EQ(0, size);
			continue;
		}
		// What was written is the full data up to the last group boundary
		// that fits.
		ASSERT_EQ(0, memcmp(bytes.data(), full.data(), size));
		// Counts int16 values and starts behind the origin. A group takes its count, the values
		// and the repeat value, so count + 2. For { 0, 0, 2, 2, 5, 0 } the next boundary is 2 + 2
		// + 2 = 6, or 12 bytes; with a capacity of 11 the result has to end at 4 bytes.
		int32 boundary = 2;
		while (boundary < static_cast<int32>(full.size())) {
			int32 next = boundary + full[boundary] + 2;
			if (next * 2 > capacity)
				break;
			boundary = next;
		}
		EXPECT_EQ(boundary * 2, size);
	}
}


TEST(ClipDataTest, InsertingAnEmptyGroupRebasesExactly)
{
	for (const RegionCase& regionCase : RegionCases()) {
		SCOPED_TRACE(regionCase.name);
		BRegion region = MakeRegion(regionCase);
		std::vector<int16> data = Encode(region);
		ClipRuns original;
		ASSERT_EQ(B_OK, original.SetTo(data.data(), data.size() * 2));
		for (int16 dy : { 1, 2, 7, 300 }) {
			SCOPED_TRACE(testing::Message() << "dy " << dy);
			// The new x is the old one, so just the lines move. For dy 300 the inserted group is
			// 0, -299.
			std::vector<int16> moved = Rebase(data, data[0], data[1] - dy);
			ASSERT_EQ(data.size() + 2, moved.size());
			EXPECT_EQ(0, moved[2]);
			EXPECT_EQ(1 - dy, moved[3]);
			ClipRuns rebased;
			ASSERT_EQ(B_OK, rebased.SetTo(moved.data(), moved.size() * 2));
			ExpectSamePixels(region, rebased);
		}
	}

	// Data whose origin lies inside the picture, moved to (0, 0).
	std::vector<int16> data = { 3, 2, 2, 0, 5, -1 };
	std::vector<int16> moved = Rebase(data, 0, 0);
	EXPECT_EQ((std::vector<int16> { 0, 0, 0, -1, 2, 3, 8, -1 }), moved);
	ClipRuns before;
	ClipRuns after;
	ASSERT_EQ(B_OK, before.SetTo(data.data(), data.size() * 2));
	ASSERT_EQ(B_OK, after.SetTo(moved.data(), moved.size() * 2));
	for (int32 y = -2; y < 8; y++) {
		for (int32 x = -2; x < 12; x++) {
			EXPECT_EQ(before.Contains(x, y), after.Contains(x, y));
			// Comparing with the known rectangle as well catches a mistake that both versions
			// would share.
			EXPECT_EQ(y >= 2 && y <= 3 && x >= 3 && x <= 8, after.Contains(x, y));
		}
	}
}


TEST(ClipDataTest, RefusesWhatItCannotWrite)
{
	int16 data[32];
	int32 size = sizeof(data);

	// Overlapping bands are not banded.
	clipping_rect overlapping[] = { { 0, 0, 5, 5 }, { 0, 3, 5, 8 } };
	EXPECT_EQ(B_BAD_VALUE, EncodeClipRuns(overlapping, 2, data, &size));
	// On failure, size tells how much valid data was written before the bad rectangle: 4 bytes of
	// origin and 8 for the group 2, 0, 5, -5.
	EXPECT_EQ(12, size);

	// The calls overwrite size, so it has to be set to the full room again each time.
	size = sizeof(data);
	clipping_rect unsorted[] = { { 6, 0, 8, 0 }, { 0, 0, 2, 0 } };
	EXPECT_EQ(B_BAD_VALUE, EncodeClipRuns(unsorted, 2, data, &size));
	// The second rectangle belongs to the same band as the first but lies left of it. The band
	// fails as a whole, and the origin alone remains.
	EXPECT_EQ(4, size);

	size = sizeof(data);
	// The right edge, 40000, does not fit into an int16, whose largest value is 32767. It has to
	// be refused, not cut off.
	clipping_rect wide[] = { { 0, 0, 40000, 0 } };
	EXPECT_EQ(B_BAD_VALUE, EncodeClipRuns(wide, 1, data, &size));
	EXPECT_EQ(4, size);

	size = sizeof(data);
	int32 format = 2;
	BRegion region(clipping_rect { 0, 0, 1, 1 });
	EXPECT_EQ(B_MEDIA_BAD_CLIP_FORMAT, RegionToClipRuns(&region, &format, &size, data));
	EXPECT_EQ(0, size);
}


TEST(ClipDataTest, DecodesMalformedDataToItsValidPrefix)
{
	struct MalformedCase {
		const char* name;
		std::vector<int16> data;
		// A negative value stands for the full length of data; 11 cuts the last value of its case
		// in half.
		int32 byteCount;
		status_t status;
		// Pixels that must show, even with B_BAD_DATA: the groups before the broken one stay in
		// use. The hidden pixels are those the broken part might wrongly add.
		std::vector<std::pair<int32, int32>> visible;
		std::vector<std::pair<int32, int32>> hidden;
	};
	// Bad structure, such as a count that is negative or too large or a repeat value that is
	// missing or positive, ends the decoding with B_BAD_DATA. Odd values inside a sound group do
	// not: a left over value and a reversed pair are skipped, and overlapping pairs are joined.
	const MalformedCase cases[] = {
		{ "no origin", { 5 }, 2, B_BAD_DATA, {}, { { 0, 0 } } },
		{ "half a value", { 0, 0, 2, 0, 3, 0 }, 11, B_BAD_DATA, {}, { { 0, 0 } } },
		{ "negative count", { 0, 0, 2, 0, 3, 0, -4, 1, 2, 0 }, -1, B_BAD_DATA, { { 1, 0 } },
			{ { 1, 1 } } },
		{ "count past the end", { 0, 0, 2, 0, 3, 0, 30000, 1, 2 }, -1, B_BAD_DATA, { { 3, 0 } },
			{ { 1, 1 } } },
		{ "missing repeat record", { 0, 0, 2, 0, 3, 0, 2, 1, 2 }, -1, B_BAD_DATA, { { 0, 0 } },
			{ { 1, 1 } } },
		{ "positive repeat record", { 0, 0, 2, 0, 3, 0, 2, 1, 2, 5 }, -1, B_BAD_DATA, { { 2, 0 } },
			{ { 1, 1 } } },
		{ "odd count ignores its last value", { 0, 0, 3, 1, 2, 7, 0 }, -1, B_OK, { { 1, 0 } },
			{ { 7, 0 } } },
		{ "reversed pair shows nothing", { 0, 0, 4, 5, 2, 8, 9, 0 }, -1, B_OK, { { 8, 0 } },
			{ { 3, 0 } } },
		{ "overlapping pairs merge", { 0, 0, 4, 0, 5, 3, 9, 0 }, -1, B_OK, { { 0, 0 }, { 9, 0 } },
			{ { 10, 0 } } },
		{ "origin moves everything", { -3, 4, 2, 0, 0, -1 }, -1, B_OK, { { -3, 4 }, { -3, 5 } },
			{ { 0, 4 }, { -3, 6 }, { -3, 3 } } },
	};
	for (const MalformedCase& malformed : cases) {
		SCOPED_TRACE(malformed.name);
		int32 bytes = malformed.byteCount >= 0 ? malformed.byteCount : malformed.data.size() * 2;
		ClipRuns runs;
		EXPECT_EQ(malformed.status, runs.SetTo(malformed.data.data(), bytes));
		for (auto [x, y] : malformed.visible)
			EXPECT_TRUE(runs.Contains(x, y)) << x << ", " << y;
		for (auto [x, y] : malformed.hidden)
			EXPECT_FALSE(runs.Contains(x, y)) << x << ", " << y;
	}

	// Endless groups of the longest repeat must not wrap the line count.
	std::vector<int16> tall = { 0, 32767 };
	// Each group covers 1 + 32767 = 32768 lines, so 200000 of them make about 6.5 billion, while
	// an int32 ends near 2.1 billion. The decoder has to stop with B_BAD_DATA before that.
	for (int32 i = 0; i < 200000; i++) {
		tall.push_back(2);
		tall.push_back(0);
		tall.push_back(0);
		tall.push_back(-32767);
	}
	ClipRuns runs;
	EXPECT_EQ(B_BAD_DATA, runs.SetTo(tall.data(), tall.size() * 2));
	for (int32 i = 1; i < runs.CountGroups(); i++) {
		const BPrivate::ClipLineGroup& group = runs.GroupAt(i);
		// A wrapped line number would show as a top that is not below the one before.
		EXPECT_GT(group.top, runs.GroupAt(i - 1).top);
	}
}


TEST(ClipDataTest, RandomDataNeverReadsOutOfBounds)
{
	const uint32 kSeed = 20240611;
	std::mt19937 random(kSeed);
	// Small values make many counts fit into the at most 64 values, so that decoding often gets
	// past the first group.
	std::uniform_int_distribution<int32> value(-40, 40);
	std::uniform_int_distribution<int32> length(0, 64);
	for (int32 round = 0; round < 2000; round++) {
		// An exactly sized heap block: any read past it is caught by the
		// address sanitizer build.
		int32 count = length(random);
		std::unique_ptr<int16[]> data(new int16[count > 0 ? count : 1]);
		for (int32 i = 0; i < count; i++)
			data[i] = static_cast<int16>(value(random));
		ClipRuns runs;
		status_t status = runs.SetTo(data.get(), count * 2);
		// Either result will do for random data; what has been decoded must keep the rules below
		// in both cases.
		ASSERT_TRUE(status == B_OK || status == B_BAD_DATA) << "seed " << kSeed;
		for (int32 i = 0; i < runs.CountGroups(); i++) {
			const BPrivate::ClipLineGroup& group = runs.GroupAt(i);
			// Lines that show nothing get no group of their own; they appear as a gap between the
			// tops of two groups.
			ASSERT_GT(group.lineCount, 0);
			ASSERT_GT(group.spanCount, 0);
			const BPrivate::ClipSpan* spans = runs.SpansOf(group);
			for (int32 k = 0; k < group.spanCount; k++) {
				ASSERT_LE(spans[k].left, spans[k].right);
				if (k > 0) {
					// Spans are sorted and at least one hidden pixel apart. Touching ones such as
					// 0 to 5 and 6 to 9 have to be stored as 0 to 9, since 6 is not greater than 5
					// + 1.
					ASSERT_GT(spans[k].left, spans[k - 1].right + 1);
				}
			}
		}
	}
}
