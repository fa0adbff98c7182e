/*
 * Converts between banded rectangles and clip data. Going out, EncodeClipRuns and RegionToClipRuns
 * hand Encode a way to fetch a rectangle by index; Encode checks and merges one band at a time and
 * passes it to ClipWriter, which either extends the last group or starts another. Coming in,
 * ClipRuns::SetTo parses the data and _AddGroup stores line groups whose sorted spans share one
 * vector, an order that Contains relies on. MakeCroppingRuns chains both directions to build the
 * crop that RunsToPaint falls back on.
 */
#include "ClipData.h"

#include <algorithm>
#include <new>
#include <string.h>

#include <MediaDefs.h>


namespace BPrivate {

namespace {

// A repeat record reaches down to -32767 at most: -32768 is left alone so
// that 1 - m never leaves 16 bits for a reader that keeps it in an int16.
const int32 kMaxGroupLines = 32768;
// The largest even int16, since a run count is two values per span: 16383 spans make 32766, and
// one more would overflow the record.
const int32 kMaxRunCount = 32766;


// Appends groups to the caller's buffer and keeps the line where the next one starts. WriteOrigin
// must succeed before the other writers are called. Room for a whole group is checked before its
// first value is stored, so a failed write leaves the data ending at a group's end.
class ClipWriter {
public:
	ClipWriter(void* data, int32 capacity)
		: fData(static_cast<uint8*>(data)),
		  fCapacity(capacity / 2),
		  fCount(0),
		  fLastGroupStart(-1),
		  fLastGroupLines(0),
		  fNextLine(0)
	{
	}

	int32 SizeWritten() const { return fCount * 2; }

	bool WriteOrigin(int32 x, int32 y)
	{
		if (fCapacity < 2)
			return false;
		_Put(0, static_cast<int16>(x));
		_Put(1, static_cast<int16>(y));
		fCount = 2;
		fOriginX = x;
		fNextLine = y;
		return true;
	}

	int32 NextLine() const { return fNextLine; }

	// Lines [fNextLine, top) show nothing.
	bool WriteGap(int32 top)
	{
		while (fNextLine < top) {
			int32 lines = std::min(top - fNextLine, kMaxGroupLines);
			if (fCount + 2 > fCapacity)
				return false;
			_Put(fCount, 0);
			_Put(fCount + 1, static_cast<int16>(1 - lines));
			fCount += 2;
			// Forgets the group before the gap, so that an equal band after it is not merged
			// across the empty lines.
			fLastGroupStart = -1;
			fNextLine += lines;
		}
		return true;
	}

	// One band of `lines` lines starting at fNextLine, with `spanCount`
	// spans already checked to fit in 16 bits once moved by the origin.
	bool WriteBand(const ClipSpan* spans, int32 spanCount, int32 lines)
	{
		while (lines > 0) {
			// An equal band extends the last group by rewriting its repeat record, the last value
			// stored, and so succeeds even in a full buffer. A group at 32768 lines cannot grow: a
			// band of 40000 lines becomes groups of 32768 and 7232, with repeats -32767 and -7231.
			if (_SameAsLastGroup(spans, spanCount) && fLastGroupLines < kMaxGroupLines) {
				int32 added = std::min(lines, kMaxGroupLines - fLastGroupLines);
				fLastGroupLines += added;
				_Put(fCount - 1, static_cast<int16>(1 - fLastGroupLines));
				fNextLine += added;
				lines -= added;
				continue;
			}
			int32 needed = 2 + spanCount * 2;
			if (fCount + needed > fCapacity)
				return false;
			int32 start = fCount;
			_Put(fCount++, static_cast<int16>(spanCount * 2));
			for (int32 i = 0; i < spanCount; i++) {
				_Put(fCount++, static_cast<int16>(spans[i].left - fOriginX));
				_Put(fCount++, static_cast<int16>(spans[i].right - fOriginX));
			}
			int32 groupLines = std::min(lines, kMaxGroupLines);
			_Put(fCount++, static_cast<int16>(1 - groupLines));
			fLastGroupStart = start;
			fLastGroupLines = groupLines;
			fNextLine += groupLines;
			lines -= groupLines;
		}
		return true;
	}

private:
	// The data may lie anywhere: values are stored bytewise.
	void _Put(int32 index, int16 value) { memcpy(fData + index * 2, &value, 2); }

	int16 _Get(int32 index) const
	{
		int16 value;
		memcpy(&value, fData + index * 2, 2);
		return value;
	}

	bool _SameAsLastGroup(const ClipSpan* spans, int32 spanCount) const
	{
		if (fLastGroupStart < 0 || _Get(fLastGroupStart) != spanCount * 2)
			return false;
		for (int32 i = 0; i < spanCount; i++) {
			if (_Get(fLastGroupStart + 1 + 2 * i) != spans[i].left - fOriginX
				|| _Get(fLastGroupStart + 2 + 2 * i) != spans[i].right - fOriginX) {
				return false;
			}
		}
		return true;
	}

	uint8* fData;
	int32 fCapacity;
	int32 fCount;
	int32 fOriginX = 0;
	int32 fLastGroupStart;
	int32 fLastGroupLines;
	int32 fNextLine;
};


bool
FitsInt16(int64 value)
{
	return value >= B_INT16_MIN && value <= B_INT16_MAX;
}


// The encoder over any indexable source of banded rectangles.
template <typename RectAt>
status_t
Encode(RectAt rectAt, int32 count, void* data, int32* ioSize)
{
	if (ioSize == nullptr || (data == nullptr && *ioSize > 0))
		return B_BAD_VALUE;
	int32 capacity = std::max<int32>(*ioSize, 0);
	*ioSize = 0;

	int32 originY = 0;
	// The origin moves only for a negative top: a first band at -5 puts it at line -5 and needs no
	// gap, while one at 3 leaves it at 0 and gets an empty group of 3 lines, with repeat -2.
	if (count > 0)
		originY = std::min<int32>(0, rectAt(0).top);
	if (!FitsInt16(originY))
		return B_BAD_VALUE;

	ClipWriter writer(data, capacity);
	if (!writer.WriteOrigin(0, originY))
		return B_NO_MEMORY;

	// The spans of one band, checked and merged; a band with more than fit
	// on the stack moves to the heap.
	const int32 kStackSpans = 256;
	ClipSpan stackSpans[kStackSpans];
	std::vector<ClipSpan> heapSpans;

	status_t status = B_OK;
	int32 index = 0;
	int64 previousBottom = int64(originY) - 1;
	while (index < count) {
		clipping_rect first = rectAt(index);
		if (first.top <= previousBottom || first.bottom < first.top) {
			status = B_BAD_VALUE;
			break;
		}
		int32 spanCount = 0;
		int64 previousRight = INT64_MIN;
		int32 end = index;
		bool valid = true;
		for (; end < count; end++) {
			clipping_rect rect = rectAt(end);
			if (rect.top != first.top || rect.bottom != first.bottom)
				break;
			// Spans must run left to right without overlap, and both ends must fit in 16 bits:
			// ClipWriter casts them without a check of its own.
			if (rect.right < rect.left || rect.left <= previousRight || !FitsInt16(rect.left)
				|| !FitsInt16(rect.right)) {
				valid = false;
				break;
			}
			// Touching rectangles become one span: (0, 9) and (10, 19) are written as (0, 19).
			if (spanCount > 0 && rect.left == previousRight + 1) {
				ClipSpan* last
					= spanCount > kStackSpans ? &heapSpans.back() : &stackSpans[spanCount - 1];
				last->right = rect.right;
			} else if (spanCount < kStackSpans) {
				stackSpans[spanCount++] = ClipSpan { rect.left, rect.right };
			} else {
				// The 257th span copies the first 256 over, replacing what an earlier band left.
				// From here on the heap vector holds the whole band and the stack array is stale.
				if (spanCount == kStackSpans)
					heapSpans.assign(stackSpans, stackSpans + kStackSpans);
				heapSpans.push_back(ClipSpan { rect.left, rect.right });
				spanCount++;
			}
			previousRight = rect.right;
		}
		const ClipSpan* bandSpans = spanCount > kStackSpans ? heapSpans.data() : stackSpans;
		if (!valid || spanCount * 2 > kMaxRunCount) {
			status = B_BAD_VALUE;
			break;
		}
		if (!writer.WriteGap(first.top)
			|| !writer.WriteBand(bandSpans, spanCount, first.bottom - first.top + 1)) {
			status = B_NO_MEMORY;
			break;
		}
		previousBottom = first.bottom;
		index = end;
	}

	*ioSize = writer.SizeWritten();
	return status;
}


void
GetValue(const uint8* data, int32 index, int16* value)
{
	memcpy(value, data + index * 2, 2);
}

} // namespace


status_t
EncodeClipRuns(const clipping_rect* rects, int32 count, void* data, int32* ioSize)
{
	if (count < 0 || (rects == nullptr && count > 0)) {
		if (ioSize != nullptr)
			*ioSize = 0;
		return B_BAD_VALUE;
	}
	try {
		return Encode([rects](int32 index) { return rects[index]; }, count, data, ioSize);
	} catch (const std::bad_alloc&) {
		// *ioSize stays 0 here, as Encode stores the written size only on its way out.
		return B_NO_MEMORY;
	}
}


status_t
RegionToClipRuns(const BRegion* region, int32* format, int32* ioSize, void* data)
{
	if (format == nullptr || ioSize == nullptr)
		return B_BAD_VALUE;
	if (*format == 0)
		*format = B_CLIP_SHORT_RUNS;
	if (*format != B_CLIP_SHORT_RUNS) {
		*ioSize = 0;
		return B_MEDIA_BAD_CLIP_FORMAT;
	}
	if (region == nullptr)
		return EncodeClipRuns(nullptr, 0, data, ioSize);
	try {
		return Encode([region](int32 index) { return region->RectAtInt(index); },
			region->CountRects(), data, ioSize);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}


ClipRuns::ClipRuns()
{
}


status_t
ClipRuns::SetTo(const void* data, int32 size)
{
	try {
		return _SetTo(data, size);
	} catch (const std::bad_alloc&) {
		MakeEmpty();
		return B_NO_MEMORY;
	}
}


status_t
ClipRuns::_SetTo(const void* data, int32 size)
{
	MakeEmpty();
	if (data == nullptr || size < 4)
		return B_BAD_DATA;

	const uint8* bytes = static_cast<const uint8*>(data);
	int32 count = size / 2;
	int16 originX;
	int16 originY;
	GetValue(bytes, 0, &originX);
	GetValue(bytes, 1, &originY);

	int64 line = originY;
	int32 index = 2;
	// Each turn takes one group of runCount + 2 values. With 6 values in all and a count of 2 at
	// index 2, the repeat record sits at index 5, the last one; a count of 3 would put it past the
	// end.
	while (index < count) {
		int16 runCount;
		GetValue(bytes, index, &runCount);
		// A run record, its values and the repeat record must all be there.
		if (runCount < 0 || int64(index) + 1 + runCount >= count)
			return B_BAD_DATA;
		int16 repeat;
		GetValue(bytes, index + 1 + runCount, &repeat);
		if (repeat > 0)
			return B_BAD_DATA;
		int32 lines = 1 - repeat;
		if (line + lines - 1 > B_INT32_MAX)
			return B_BAD_DATA;

		int32 firstSpan = static_cast<int32>(fSpans.size());
		// An odd count leaves its last value unread, though index still steps over it; a pair with
		// left beyond right is dropped.
		for (int32 pair = 0; pair < runCount / 2; pair++) {
			int16 left;
			int16 right;
			GetValue(bytes, index + 1 + 2 * pair, &left);
			GetValue(bytes, index + 2 + 2 * pair, &right);
			if (left <= right)
				fSpans.push_back(ClipSpan { originX + left, originX + right });
		}
		// A group without spans still moves line down, but is not stored: _AddGroup needs at least
		// one span.
		if (static_cast<int32>(fSpans.size()) > firstSpan)
			_AddGroup(line, lines, firstSpan);
		line += lines;
		index += runCount + 2;
	}
	return B_OK;
}


void
ClipRuns::SetTo(const BRegion& region)
{
	MakeEmpty();
	int32 count = region.CountRects();
	int32 index = 0;
	while (index < count) {
		// A region's rectangles come in bands of one top and bottom, left to
		// right.
		clipping_rect first = region.RectAtInt(index);
		int32 firstSpan = static_cast<int32>(fSpans.size());
		for (; index < count; index++) {
			clipping_rect rect = region.RectAtInt(index);
			if (rect.top != first.top || rect.bottom != first.bottom)
				break;
			fSpans.push_back(ClipSpan { rect.left, rect.right });
		}
		_AddGroup(first.top, first.bottom - first.top + 1, firstSpan);
	}
}


BRegion
ClipRuns::Region() const
{
	BRegion region;
	for (const ClipLineGroup& group : fGroups) {
		const ClipSpan* spans = SpansOf(group);
		for (int32 i = 0; i < group.spanCount; i++) {
			region.Include(clipping_rect {
				spans[i].left, group.top, spans[i].right, group.top + group.lineCount - 1 });
		}
	}
	return region;
}


void
ClipRuns::MakeEmpty()
{
	fGroups.clear();
	fSpans.clear();
}


bool
ClipRuns::Contains(int32 x, int32 y) const
{
	// Finds the first group that starts below y and steps back to the one before, which needs
	// groups in rising order of top. Spans are searched the same way by left edge: with (0, 9) and
	// (20, 29), x 15 lands on (0, 9) and fails on its right edge.
	auto group = std::upper_bound(fGroups.begin(), fGroups.end(), y,
		[](int32 line, const ClipLineGroup& candidate) { return line < candidate.top; });
	if (group == fGroups.begin())
		return false;
	--group;
	if (int64(y) >= int64(group->top) + group->lineCount)
		return false;
	const ClipSpan* spans = SpansOf(*group);
	const ClipSpan* end = spans + group->spanCount;
	const ClipSpan* span = std::upper_bound(spans, end, x,
		[](int32 value, const ClipSpan& candidate) { return value < candidate.left; });
	return span != spans && x <= (span - 1)->right;
}


int64
ClipRuns::CountPixels(int32 width, int32 height) const
{
	int64 pixels = 0;
	for (const ClipLineGroup& group : fGroups) {
		int64 top = std::max<int64>(group.top, 0);
		// bottom is exclusive while a span's right edge is inclusive, hence the - 1 on width and
		// the + 1 in the sum: a span (-5, 9) at width 8 counts 8 pixels.
		int64 bottom = std::min<int64>(int64(group.top) + group.lineCount, height);
		if (bottom <= top)
			continue;
		int64 perLine = 0;
		const ClipSpan* spans = SpansOf(group);
		for (int32 i = 0; i < group.spanCount; i++) {
			int64 left = std::max<int64>(spans[i].left, 0);
			int64 right = std::min<int64>(spans[i].right, int64(width) - 1);
			if (right >= left)
				perLine += right - left + 1;
		}
		pixels += perLine * (bottom - top);
	}
	return pixels;
}


// Takes the spans from firstSpan to the end of fSpans as one group, so it must run before those of
// the next group are pushed. (5, 20), (0, 9) and (21, 30) come out as the single span (0, 30).
void
ClipRuns::_AddGroup(int64 top, int32 lineCount, int32 firstSpan)
{
	// Spans of a line in any order and overlapping as they came: sort and
	// merge them, so that a painter writes each pixel once.
	auto begin = fSpans.begin() + firstSpan;
	std::sort(
		begin, fSpans.end(), [](const ClipSpan& a, const ClipSpan& b) { return a.left < b.left; });
	auto last = begin;
	for (auto span = begin + 1; span < fSpans.end(); ++span) {
		if (int64(span->left) <= int64(last->right) + 1)
			last->right = std::max(last->right, span->right);
		else
			*++last = *span;
	}
	fSpans.erase(last + 1, fSpans.end());

	ClipLineGroup group;
	group.top = static_cast<int32>(top);
	group.lineCount = lineCount;
	group.firstSpan = firstSpan;
	group.spanCount = static_cast<int32>(fSpans.end() - (fSpans.begin() + firstSpan));
	fGroups.push_back(group);
}

status_t
MakeCroppingRuns(int32 width, int32 lineCount, ClipRuns* runs)
{
	if (runs == nullptr || width <= 0 || lineCount <= 0 || width > INT16_MAX
		|| lineCount > INT16_MAX) {
		return B_BAD_VALUE;
	}
	clipping_rect rect = { 0, 0, width - 1, lineCount - 1 };
	// One group with one span takes 6 values with the origin, and the height limit above keeps it
	// to one group.
	int16 data[8];
	int32 size = sizeof(data);
	status_t status = EncodeClipRuns(&rect, 1, data, &size);
	if (status != B_OK)
		return status;
	return runs->SetTo(data, size);
}


const ClipRuns*
RunsToPaint(const ClipRuns* clipping, uint32 lineWidth, uint32 lineCount, uint32 bytesPerRow,
	int32 pixelSize, ClipRuns* crop)
{
	if (clipping != nullptr || pixelSize <= 0 || bytesPerRow / pixelSize >= lineWidth)
		return clipping;
	int32 width = static_cast<int32>(bytesPerRow / pixelSize);
	int32 lines = static_cast<int32>(std::min<uint32>(lineCount, INT16_MAX));
	// A row too short for one pixel gives width 0, which MakeCroppingRuns refuses. The empty crop
	// then means that nothing is painted, where a null result would mean the whole picture.
	if (MakeCroppingRuns(std::min(width, int32(INT16_MAX)), lines, crop) != B_OK)
		crop->MakeEmpty();
	return crop;
}

} // namespace BPrivate
