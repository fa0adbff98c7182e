#ifndef _CLIP_DATA_H
#define _CLIP_DATA_H

#include <vector>

#include <Region.h>
#include <SupportDefs.h>

// Video clipping data in the B_CLIP_SHORT_RUNS format: int16 values, the
// data's origin (x, y) first, then line groups from the origin's line down.
// A group is a run record, a count n >= 0 and n values read as n / 2
// inclusive (left, right) pairs relative to the origin's x, followed by a
// repeat record m <= 0: the group covers 1 - m lines. Lines that no group
// covers show nothing.

namespace BPrivate {

// Writes the banded rectangles (a region's, top to bottom, left to right
// within equal bands) as clip data. The data's origin is the rectangles' own
// (0, 0), moved up to the first rectangle's top when that is negative, so
// that data for a region already relative to the wanted origin needs no
// re-basing; lines between the origin and the first band get an empty group.
// Identical consecutive lines share one group.
//
// *ioSize is the capacity of `data` in bytes on entry and the number of
// bytes written on return. Nothing is written past the capacity: when the
// data does not fit, the function stops after the last whole group that did
// and returns B_NO_MEMORY (with fewer than 4 bytes, nothing is written).
// B_BAD_VALUE for rectangles that are not banded or whose coordinates do not
// fit in 16 bits, again with the whole groups written before them.
status_t EncodeClipRuns(const clipping_rect* rects, int32 count, void* data, int32* ioSize);

// The same for a region. *format 0 asks for any format and is set to
// B_CLIP_SHORT_RUNS; any other format than that is refused with
// B_MEDIA_BAD_CLIP_FORMAT.
status_t RegionToClipRuns(const BRegion* region, int32* format, int32* ioSize, void* data);

class ClipRuns;

// Makes runs the first `width` pixels of `lineCount` lines: what of a
// picture fits into rows narrower than it (a window wider than the
// screen), for a producer that paints without clipping data.
status_t MakeCroppingRuns(int32 width, int32 lineCount, ClipRuns* runs);
// The runs a producer paints a frame through: its clipping when it has
// some, else `crop` made to the rows' width when the rows are narrower than
// the picture, else none (the whole picture).
const ClipRuns* RunsToPaint(const ClipRuns* clipping, uint32 lineWidth, uint32 lineCount,
	uint32 bytesPerRow, int32 pixelSize, ClipRuns* crop);


struct ClipSpan {
	int32 left;
	int32 right;
};


struct ClipLineGroup {
	int32 top;
	int32 lineCount;
	int32 firstSpan;
	int32 spanCount;
};


// Clip data taken apart into line groups of sorted, disjoint spans in the
// data's own coordinates (origin added). Only groups with something
// visible are kept. Storage is kept between SetTo() calls.
class ClipRuns {
public:
	ClipRuns();

	// Reads `size` bytes of clip data. Every count is checked against what
	// is there: malformed data yields B_BAD_DATA and keeps the groups read
	// before the fault; data without its origin shows nothing.
	status_t SetTo(const void* data, int32 size);
	// The region's pixels, band by band.
	void SetTo(const BRegion& region);
	// Nothing visible.
	void MakeEmpty();

	int32 CountGroups() const { return static_cast<int32>(fGroups.size()); }
	const ClipLineGroup& GroupAt(int32 index) const { return fGroups[index]; }
	const ClipSpan* SpansOf(const ClipLineGroup& group) const
	{
		return fSpans.data() + group.firstSpan;
	}

	bool Contains(int32 x, int32 y) const;
	// What the runs name, as a region.
	BRegion Region() const;
	// The number of visible pixels inside (0, 0) - (width - 1, height - 1).
	int64 CountPixels(int32 width, int32 height) const;

private:
	status_t _SetTo(const void* data, int32 size);
	void _AddGroup(int64 top, int32 lineCount, int32 firstSpan);

	std::vector<ClipLineGroup> fGroups;
	std::vector<ClipSpan> fSpans;
};

} // namespace BPrivate

#endif
