// Feeds arbitrary bytes to the clip data reader. Whatever it reads must
// come out as groups of sorted, disjoint spans, and a region made of them
// must write back to data that reads as the same pixels.
//
//   build-clang/tests/fuzz/fuzz_clip_data tests/fuzz/corpus-clip -max_total_time=60

#include <vector>

#include <Region.h>

#include "ClipData.h"


extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > 1 << 16)
		return 0;
	BPrivate::ClipRuns runs;
	runs.SetTo(data, (int32)size);

	BRegion region;
	for (int32 i = 0; i < runs.CountGroups(); i++) {
		const BPrivate::ClipLineGroup& group = runs.GroupAt(i);
		if (group.lineCount <= 0 || group.spanCount <= 0)
			__builtin_trap();
		const BPrivate::ClipSpan* spans = runs.SpansOf(group);
		for (int32 span = 0; span < group.spanCount; span++) {
			if (spans[span].left > spans[span].right)
				__builtin_trap();
			if (span > 0 && spans[span].left <= spans[span - 1].right)
				__builtin_trap();
			clipping_rect rect = { spans[span].left, group.top, spans[span].right,
				group.top + group.lineCount - 1 };
			region.Include(rect);
		}
	}

	std::vector<int16> again(1 << 16);
	int32 format = 0;
	int32 written = (int32)(again.size() * sizeof(int16));
	if (BPrivate::RegionToClipRuns(&region, &format, &written, again.data()) != B_OK)
		return 0;
	BPrivate::ClipRuns reread;
	if (reread.SetTo(again.data(), written) != B_OK)
		__builtin_trap();
	const int32 kSide = 64;
	if (reread.CountPixels(kSide, kSide) != runs.CountPixels(kSide, kSide))
		__builtin_trap();
	return 0;
}
