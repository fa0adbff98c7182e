#ifndef _MEDIA_FORMATS_H
#define _MEDIA_FORMATS_H

#include <MediaDefs.h>

// A line describing the format for people, such as
// "raw video 640x480 B_RGB32 2560 bytes/row 30 fields/s"; fields left open
// are left out. Cut to fit size bytes, always ended with a 0 byte; false
// when there is no room at all.
bool string_for_format(const media_format& format, char* buffer, size_t size);

#endif
