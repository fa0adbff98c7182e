#ifndef VIX2_KERNEL_WRITE_WATCH_H
#define VIX2_KERNEL_WRITE_WATCH_H

#include <functional>

#include <OS.h>

namespace BPrivate {

// Lets the owner of memory that others write into behind its back (the
// screen's frame buffer, painted by video producers) hear of those writes
// from whoever hands the written bytes on, such as a producer sending a
// buffer. Reading the kernel's soft-dirty page bits would need no such
// help, but clearing them is process-wide and makes every later write to
// any page of the process fault once more.
class WriteWatch {
public:
	// Told of the written bytes that lie inside the watched span, already
	// cut to it. Called on the writer's thread with the watch list locked:
	// it must be quick and may take no lock that is held around Unwatch.
	typedef std::function<void(const uint8* start, size_t size)> Listener;

	// The watch's id, for Unwatch.
	static int32 Watch(const void* start, size_t size, Listener listener);
	// Returns once no call to that watch's listener runs any more.
	static void Unwatch(int32 watch);

	// Someone wrote the size bytes from start.
	static void NoteWritten(const void* start, size_t size);
};

} // namespace BPrivate

#endif
