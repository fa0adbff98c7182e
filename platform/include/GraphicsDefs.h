#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

// Colours, patterns, colour spaces and the system palette.

typedef struct pattern {
	uint8 data[8];
} pattern;

#ifdef __cplusplus
inline bool
operator==(const pattern& a, const pattern& b)
{
	for (int i = 0; i < 8; i++) {
		if (a.data[i] != b.data[i])
			return false;
	}
	return true;
}


inline bool
operator!=(const pattern& a, const pattern& b)
{
	return !(a == b);
}
#endif

// Every bit of B_SOLID_HIGH picks the high colour, of B_SOLID_LOW the low
// colour; B_MIXED_COLORS alternates them in a checkerboard.
extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

typedef struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

#ifdef __cplusplus
	rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
		return *this;
	}

	bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue
			&& alpha == other.alpha;
	}
	bool operator!=(const rgb_color& other) const
	{
		return !(*this == other);
	}
#endif
} rgb_color;

#ifdef __cplusplus
inline rgb_color
make_color(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255)
{
	rgb_color color = { red, green, blue, alpha };
	return color;
}
#endif

extern const rgb_color B_TRANSPARENT_COLOR;
extern const uint8 B_TRANSPARENT_MAGIC_CMAP8;
extern const uint16 B_TRANSPARENT_MAGIC_RGBA15;
extern const uint16 B_TRANSPARENT_MAGIC_RGBA15_BIG;
extern const uint32 B_TRANSPARENT_MAGIC_RGBA32;
extern const uint32 B_TRANSPARENT_MAGIC_RGBA32_BIG;
extern const uint8 B_TRANSPARENT_8_BIT;
extern const rgb_color B_TRANSPARENT_32_BIT;

// The 8-bit palette. index_map turns a 15-bit colour, (red >> 3) << 10 |
// (green >> 3) << 5 | (blue >> 3), into the nearest palette index;
// inversion_map gives the index nearest to each entry's inverse.
typedef struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];
} color_map;

// The system palette; never null, the same object for the whole run.
const color_map* system_colors(void);

typedef enum {
	B_NO_COLOR_SPACE = 0x0000,

	// Linear colour spaces, little-endian unless marked _BIG.
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
	B_RGB24 = 0x0003,
	B_RGB16 = 0x0005,
	B_RGB15 = 0x0010,
	B_RGBA15 = 0x2010,
	B_CMAP8 = 0x0004,
	B_GRAY8 = 0x0002,
	B_GRAY1 = 0x0001,

	B_RGB32_BIG = 0x1008,
	B_RGBA32_BIG = 0x3008,
	B_RGB24_BIG = 0x1003,
	B_RGB16_BIG = 0x1005,
	B_RGB15_BIG = 0x1010,
	B_RGBA15_BIG = 0x3010,

	B_RGB32_LITTLE = B_RGB32,
	B_RGBA32_LITTLE = B_RGBA32,
	B_RGB24_LITTLE = B_RGB24,
	B_RGB16_LITTLE = B_RGB16,
	B_RGB15_LITTLE = B_RGB15,
	B_RGBA15_LITTLE = B_RGBA15,

	// Non-linear colour spaces (video).
	B_YCbCr422 = 0x4000,
	B_YCbCr411 = 0x4001,
	B_YCbCr444 = 0x4003,
	B_YCbCr420 = 0x4004,

	B_YUV422 = 0x5000,
	B_YUV411 = 0x5001,
	B_YUV444 = 0x5003,
	B_YUV420 = 0x5004,
	B_YUV9 = 0x500c,
	B_YUV12 = 0x500b,

	B_UVL24 = 0x6003,
	B_UVL32 = 0x6004,
	B_UVLA32 = 0x6005,

	B_LAB24 = 0x6006,
	B_LAB32 = 0x6007,
	B_LABA32 = 0x6008,

	B_HSI24 = 0x6009,
	B_HSI32 = 0x600a,
	B_HSIA32 = 0x600b,

	B_HSV24 = 0x600c,
	B_HSV32 = 0x600d,
	B_HSVA32 = 0x600e,

	B_HLS24 = 0x600f,
	B_HLS32 = 0x6010,
	B_HLSA32 = 0x6011,

	B_CMY24 = 0xc001,
	B_CMY32 = 0xc002,
	B_CMYA32 = 0xc003,
	B_CMYK32 = 0xc004
} color_space;

// How the bytes of one pixel group lie: pixelChunk bytes hold
// pixelsPerChunk pixels, and a row starts on a multiple of rowAlignment
// bytes. B_BAD_VALUE for B_NO_COLOR_SPACE and spaces it does not know.
status_t get_pixel_size_for(
	color_space space, size_t* pixelChunk, size_t* rowAlignment, size_t* pixelsPerChunk);

typedef enum { B_BUFFER_NONINTERLEAVED = 1 } buffer_layout;

typedef enum { B_BUFFER_TOP_TO_BOTTOM, B_BUFFER_BOTTOM_TO_TOP } buffer_orientation;

// How a view's drawing combines with what is there.
typedef enum {
	B_OP_COPY,
	B_OP_OVER,
	B_OP_ERASE,
	B_OP_INVERT,
	B_OP_ADD,
	B_OP_SUBTRACT,
	B_OP_BLEND,
	B_OP_MIN,
	B_OP_MAX,
	B_OP_SELECT,
	B_OP_ALPHA
} drawing_mode;

#endif
