#include "WriteWatch.h"

#include <algorithm>
#include <mutex>
#include <vector>


namespace BPrivate {

namespace {

struct Watched {
	int32 id;
	const uint8* start;
	const uint8* end;
	WriteWatch::Listener listener;
};


std::mutex gWatchLock;
std::vector<Watched> gWatches;
int32 gNextWatch = 1;

} // namespace


int32
WriteWatch::Watch(const void* start, size_t size, Listener listener)
{
	std::lock_guard<std::mutex> lock(gWatchLock);
	int32 id = gNextWatch++;
	const uint8* first = (const uint8*)start;
	gWatches.push_back(Watched { id, first, first + size, std::move(listener) });
	return id;
}


void
WriteWatch::Unwatch(int32 watch)
{
	std::lock_guard<std::mutex> lock(gWatchLock);
	gWatches.erase(std::remove_if(gWatches.begin(), gWatches.end(),
					   [watch](const Watched& watched) { return watched.id == watch; }),
		gWatches.end());
}


void
WriteWatch::NoteWritten(const void* start, size_t size)
{
	const uint8* first = (const uint8*)start;
	const uint8* end = first + size;
	std::lock_guard<std::mutex> lock(gWatchLock);
	for (const Watched& watched : gWatches) {
		const uint8* from = std::max(first, watched.start);
		const uint8* to = std::min(end, watched.end);
		if (from < to)
			watched.listener(from, (size_t)(to - from));
	}
}

} // namespace BPrivate
