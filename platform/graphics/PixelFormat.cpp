/*
 * Converts colours between rgb_color and the pixels stored in the screen's colour spaces, and
 * describes those spaces to pixman. IsScreenSpace decides what is supported: BytesPerPixel gives 0
 * for the rest, which in turn makes PixelBuffer::IsValid fail and RowToRgb write black. The 8-bit
 * space goes through the system palette in both directions, and pixman gets the same palette from
 * a table built once and then shared.
 */
#include "PixelFormat.h"

#include <string.h>

#include "PixelBuffer.h"


bool
PixelBuffer::IsValid() const
{
	// A size of 0 stands for an unsupported space. The row length is worked out in 64 bits so that
	// a huge width cannot wrap: 10 pixels of B_RGB16 need a stride of at least 20 bytes. A
	// negative stride fails too.
	int32 pixelSize = PixelFormat::BytesPerPixel(space);
	return bits != nullptr && pixelSize > 0 && width > 0 && height > 0
		&& (int64)bytesPerRow >= (int64)width * pixelSize;
}


bool
PixelFormat::IsScreenSpace(color_space space)
{
	switch (space) {
		case B_RGB32:
		case B_RGB16:
		case B_RGB15:
		case B_CMAP8:
			return true;
		default:
			return false;
	}
}


int32
PixelFormat::BytesPerPixel(color_space space)
{
	// The sizes are get_pixel_size_for()'s, the one table of them.
	size_t pixelChunk = 0;
	if (!IsScreenSpace(space) || get_pixel_size_for(space, &pixelChunk, nullptr, nullptr) != B_OK)
		return 0;
	return (int32)pixelChunk;
}


pixman_format_code_t
PixelFormat::PixmanFormat(color_space space)
{
	switch (space) {
		case B_RGB32:
			return PIXMAN_x8r8g8b8;
		case B_RGB16:
			return PIXMAN_r5g6b5;
		case B_RGB15:
			return PIXMAN_x1r5g5b5;
		case B_CMAP8:
			return PIXMAN_c8;
		default:
			return (pixman_format_code_t)0;
	}
}


const pixman_indexed_t*
PixelFormat::SystemIndexed()
{
	// Filled on the first call and kept for the life of the program, so callers must not free it.
	static const pixman_indexed_t* sIndexed = [] {
		static pixman_indexed_t indexed;
		const color_map* map = system_colors();
		indexed.color = 1;
		for (int32 i = 0; i < 256; i++) {
			const rgb_color& color = map->color_list[i];
			indexed.rgba[i]
				= 0xff000000u | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
		}
		// pixman looks colours up by the same 15-bit key as the index map.
		static_assert(sizeof(indexed.ent) == sizeof(map->index_map));
		memcpy(indexed.ent, map->index_map, sizeof(indexed.ent));
		return &indexed;
	}();
	return sIndexed;
}


uint32
PixelFormat::PixelFor(color_space space, rgb_color color)
{
	switch (space) {
		case B_RGB32:
			return 0xff000000u | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
		case B_RGB16:
			// The low bits are dropped, not rounded: 255, 128, 0 becomes 31, 32, 0, which packs to
			// 0xfc00.
			return (uint32)(color.red >> 3) << 11 | (uint32)(color.green >> 2) << 5
				| (color.blue >> 3);
		case B_RGB15:
			return (uint32)(color.red >> 3) << 10 | (uint32)(color.green >> 3) << 5
				| (color.blue >> 3);
		case B_CMAP8:
			return system_colors()
				->index_map[(color.red >> 3) << 10 | (color.green >> 3) << 5 | (color.blue >> 3)];
		default:
			return 0;
	}
}


rgb_color
PixelFormat::ColorAt(color_space space, const void* pixel)
{
	switch (space) {
		case B_RGB32: {
			const uint8* bytes = (const uint8*)pixel;
			return make_color(bytes[2], bytes[1], bytes[0]);
		}
		case B_RGB16: {
			uint16 value;
			memcpy(&value, pixel, 2);
			uint8 red = (value >> 11) & 0x1f;
			uint8 green = (value >> 5) & 0x3f;
			uint8 blue = value & 0x1f;
			// The top bits are repeated in the low ones so that the full range is reached: a 5-bit
			// 31 gives 248 | 7 = 255, where a plain shift would stop at 248.
			return make_color(red << 3 | red >> 2, green << 2 | green >> 4, blue << 3 | blue >> 2);
		}
		case B_RGB15: {
			uint16 value;
			memcpy(&value, pixel, 2);
			uint8 red = (value >> 10) & 0x1f;
			uint8 green = (value >> 5) & 0x1f;
			uint8 blue = value & 0x1f;
			return make_color(red << 3 | red >> 2, green << 3 | green >> 2, blue << 3 | blue >> 2);
		}
		case B_CMAP8: {
			rgb_color color = system_colors()->color_list[*(const uint8*)pixel];
			// Whatever alpha the palette entry holds, the colour comes back opaque.
			color.alpha = 255;
			return color;
		}
		default:
			return make_color(0, 0, 0);
	}
}


void
PixelFormat::RowToRgb(color_space space, const void* source, uint8* rgb, int32 width)
{
	const uint8* pixel = (const uint8*)source;
	int32 pixelSize = BytesPerPixel(space);
	if (space == B_RGB32) {
		for (int32 x = 0; x < width; x++, pixel += 4, rgb += 3) {
			rgb[0] = pixel[2];
			rgb[1] = pixel[1];
			rgb[2] = pixel[0];
		}
		return;
	}
	// Without a pixel size the loop below could not step through the source, so the row turns
	// black and source is not read.
	if (pixelSize == 0) {
		memset(rgb, 0, (size_t)width * 3);
		return;
	}
	for (int32 x = 0; x < width; x++, pixel += pixelSize, rgb += 3) {
		rgb_color color = ColorAt(space, pixel);
		rgb[0] = color.red;
		rgb[1] = color.green;
		rgb[2] = color.blue;
	}
}
