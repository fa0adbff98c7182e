/*
 * Keeps one process-wide list of watched memory spans and passes noted writes on to the listeners
 * whose spans they touch. Watch adds an entry, Unwatch removes it by id and NoteWritten walks the
 * list. They share one mutex, so a removal waits for a walk in progress, listeners included.
 */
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


struct Watches {
	std::mutex lock;
	std::vector<Watched> list;
	int32 next = 1;
};


// Never destroyed: a watcher may go away after the program's statics have.
Watches&
TheWatches()
{
	static Watches* sWatches = new Watches;
	return *sWatches;
}

} // namespace


int32
WriteWatch::Watch(const void* start, size_t size, Listener listener)
{
	Watches& watches = TheWatches();
	std::lock_guard<std::mutex> lock(watches.lock);
	int32 id = watches.next++;
	const uint8* first = (const uint8*)start;
	watches.list.push_back(Watched { id, first, first + size, std::move(listener) });
	return id;
}


void
WriteWatch::Unwatch(int32 watch)
{
	Watches& watches = TheWatches();
	std::lock_guard<std::mutex> lock(watches.lock);
	std::vector<Watched>& list = watches.list;
	list.erase(std::remove_if(list.begin(), list.end(),
				   [watch](const Watched& watched) { return watched.id == watch; }),
		list.end());
}


void
WriteWatch::NoteWritten(const void* start, size_t size)
{
	const uint8* first = (const uint8*)start;
	const uint8* end = first + size;
	Watches& watches = TheWatches();
	std::lock_guard<std::mutex> lock(watches.lock);
	for (const Watched& watched : watches.list) {
		// Ends are exclusive, so spans that merely meet give from == to and no call. A write to
		// bytes 10 up to 30, with 20 up to 40 watched, reports 10 bytes from 20.
		const uint8* from = std::max(first, watched.start);
		const uint8* to = std::min(end, watched.end);
		if (from < to)
			watched.listener(from, (size_t)(to - from));
	}
}

} // namespace BPrivate
