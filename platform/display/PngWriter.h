#ifndef PNG_WRITER_H
#define PNG_WRITER_H

#include <SupportDefs.h>

#include "PixelBuffer.h"

// Screenshots: a pixel buffer in any of the screen's colour spaces written
// as an 8-bit RGB PNG file.
class PngWriter {
public:
	// Writes to a new file next to path and renames it into place, so that
	// a reader never sees half a picture; only a regular file of the user's,
	// or nothing, is replaced (SafeFileWriter).
	static status_t Write(const char* path, const PixelBuffer& buffer);
	// Packed R, G, B rows, width * 3 bytes each.
	static status_t WriteRgb(const char* path, const uint8* rgb, int32 width, int32 height);
};

#endif
