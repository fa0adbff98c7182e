/*
 * Turns a window's visible region into clip data and loads it into the caller's runs, and reads
 * the thread's CPU clock.
 */
#include "CoveredClipping.h"

#include <time.h>
#include <vector>

#include <Region.h>

#include "ClipData.h"


void
CoveredClipping(int32 width, int32 height, bool covered, BPrivate::ClipRuns* runs)
{
	BRegion visible(clipping_rect { 0, 0, width - 1, height - 1 });
	// For 640 by 480 the cover starts at (213, 120) and reaches past the right and bottom edges,
	// so no strip stays visible there.
	if (covered)
		visible.Exclude(clipping_rect { width / 3, height / 4, width + 100, height + 100 });
	std::vector<int16> data(8192);
	int32 format = 0;
	int32 size = int32(data.size() * sizeof(int16));
	BPrivate::RegionToClipRuns(&visible, &format, &size, data.data());
	runs->SetTo(data.data(), size);
}


double
ThreadSeconds()
{
	timespec now;
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
	return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}
