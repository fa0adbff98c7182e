#ifndef VIX2_KERNEL_AREA_PRIVATE_H
#define VIX2_KERNEL_AREA_PRIVATE_H

#include <memory>

#include <OS.h>

// Calls for the other kits of the platform, not for programs.

// Makes an area of size bytes (rounded up to whole pages) with an
// inaccessible page right before and right after it, so that a write past
// either end faults at once. Clones of the area are guarded the same way.
// *address receives the start of the area. A buffer whose size is not a
// multiple of B_PAGE_SIZE reaches the guard behind it when it starts at
// *address + (area size - buffer size). Readable and writable; delete it
// with delete_area().
area_id create_guarded_area(const char* name, void** address, size_t size);

// Keeps the area's pages mapped where they are for as long as the returned
// hold lives, also after delete_area(): for memory that others may go on
// writing into after its owner has let go of it, as a video producer paints
// a frame buffer that a mode change has just replaced. Fills in *info as
// get_area_info() does; null for an id that names no area.
std::shared_ptr<const void> hold_area(area_id id, area_info* info);

// A new file descriptor for the memory an area maps, from its first byte
// (close-on-exec; the caller closes it): for handing the memory to another
// process, as the display shares the frame buffer with the host's X
// server. A negative error code for an id that names no area.
int dup_area_memory(area_id id);

namespace BPrivate {

// While refusing, create_area() and clone_area() fail with B_NO_MEMORY, as
// they do when the system is out of memory; for tests of what their callers
// make of it. The frame buffer's guarded area is still made.
void refuse_areas_for_testing(bool refuse);

}

#endif
