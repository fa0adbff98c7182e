#ifndef PIXEL_FORMAT_H
#define PIXEL_FORMAT_H

#include <pixman.h>

#include <GraphicsDefs.h>

// The screen's four colour spaces: B_RGB32 (bytes B, G, R, A in memory),
// B_RGB16 (5-6-5 little-endian), B_RGB15 (x-5-5-5 little-endian) and
// B_CMAP8 (an index into the system palette).
class PixelFormat {
public:
	static bool IsScreenSpace(color_space space);
	// 4, 2, 2 or 1; 0 for other spaces.
	static int32 BytesPerPixel(color_space space);
	static pixman_format_code_t PixmanFormat(color_space space);
	// The system palette as pixman wants it, for B_CMAP8 images.
	static const pixman_indexed_t* SystemIndexed();

	// The pixel value of a colour (alpha ignored; B_RGB32 stores 255 in its
	// alpha byte), and the colour of a stored pixel.
	static uint32 PixelFor(color_space space, rgb_color color);
	static rgb_color ColorAt(color_space space, const void* pixel);

	// One row converted to 8-bit R, G, B triplets.
	static void RowToRgb(color_space space, const void* source, uint8* rgb, int32 width);
};

#endif
