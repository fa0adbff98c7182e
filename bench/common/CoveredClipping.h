#ifndef VIX2_BENCH_COVERED_CLIPPING_H
#define VIX2_BENCH_COVERED_CLIPPING_H

#include <SupportDefs.h>

namespace BPrivate {
class ClipRuns;
}

// What of a width by height window another window leaves visible when its
// top-left corner lies a third of the way in and a quarter of the way down:
// half the picture, the lower lines in one run from the left edge. Without
// `covered`, the whole window.
void CoveredClipping(int32 width, int32 height, bool covered, BPrivate::ClipRuns* runs);

// CPU time of the calling thread, in seconds.
double ThreadSeconds();

#endif
