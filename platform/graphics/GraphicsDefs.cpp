/*
 * Defines the shared drawing constants, builds the 256-colour system palette and gives the memory
 * layout of the supported colour spaces. system_colors builds the palette and its lookup tables on
 * the first call and returns the same table after that, while get_pixel_size_for is a plain lookup
 * with no state. The transparent constants and the palette depend on each other: the palette's
 * last entry must sit at index B_TRANSPARENT_MAGIC_CMAP8.
 */
#include <GraphicsDefs.h>


const pattern B_SOLID_HIGH = { { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff } };
const pattern B_SOLID_LOW = { { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 } };
const pattern B_MIXED_COLORS = { { 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55 } };

const rgb_color B_TRANSPARENT_COLOR = { 0x77, 0x74, 0x77, 0x00 };
const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
// B_TRANSPARENT_COLOR cut to five bits a channel with the alpha bit clear: 0x77 and 0x74 both
// shift to 14, and 14 << 10 | 14 << 5 | 14 is 0x39ce. The BIG form swaps the bytes.
const uint16 B_TRANSPARENT_MAGIC_RGBA15 = 0x39ce;
const uint16 B_TRANSPARENT_MAGIC_RGBA15_BIG = 0xce39;
const uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
const uint32 B_TRANSPARENT_MAGIC_RGBA32_BIG = 0x77747700;
const uint8 B_TRANSPARENT_8_BIT = 0xff;
const rgb_color B_TRANSPARENT_32_BIT = { 0x77, 0x74, 0x77, 0x00 };


namespace {

// The palette: a 32-step grey ramp, the 6x6x6 colour cube (which holds the
// desktop blue 51, 102, 153 and the tab yellow 255, 204, 0 exactly), a few
// extra greys of the interface, and the transparent index last.
void
BuildPalette(color_map& map)
{
	int32 index = 0;
	for (int32 i = 0; i < 32; i++) {
		uint8 level = (uint8)((i * 255 + 15) / 31);
		map.color_list[index++] = make_color(level, level, level);
	}
	static const uint8 kLevels[6] = { 0, 51, 102, 153, 204, 255 };
	// Colour r, g, b lands at 32 + 36r + 6g + b, so 51, 102, 153 is index 83.
	for (int32 r = 0; r < 6; r++) {
		for (int32 g = 0; g < 6; g++) {
			for (int32 b = 0; b < 6; b++)
				map.color_list[index++] = make_color(kLevels[r], kLevels[g], kLevels[b]);
		}
	}
	// Seven entries bring the count to 32 + 216 + 7 = 255, which puts the transparent colour at
	// index 255; a change to any group must keep that sum.
	static const uint8 kGreys[7] = { 216, 232, 184, 168, 152, 136, 96 };
	for (uint8 grey : kGreys)
		map.color_list[index++] = make_color(grey, grey, grey);
	map.color_list[index++] = B_TRANSPARENT_32_BIT;

	// Nearest colour by squared distance, never choosing the transparent
	// index for an ordinary colour.
	auto nearest = [&map](int32 red, int32 green, int32 blue) {
		int32 best = 0;
		int32 bestDistance = INT32_MAX;
		for (int32 i = 0; i < 255; i++) {
			const rgb_color& color = map.color_list[i];
			int32 dr = color.red - red;
			int32 dg = color.green - green;
			int32 db = color.blue - blue;
			int32 distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
			// The weights make green count most. On a tie the lower index wins, so black gives 0
			// and white 31, not their copies in the cube.
			if (distance < bestDistance) {
				bestDistance = distance;
				best = i;
				if (distance == 0)
					break;
			}
		}
		return (uint8)best;
	};

	for (int32 rgb15 = 0; rgb15 < 32768; rgb15++) {
		int32 red = (rgb15 >> 10) & 0x1f;
		int32 green = (rgb15 >> 5) & 0x1f;
		int32 blue = rgb15 & 0x1f;
		// Copying the top bits into the low ones widens 5 bits to 8 over the full range: 31
		// becomes 255 and 16 becomes 132.
		map.index_map[rgb15] = nearest(
			(red << 3) | (red >> 2), (green << 3) | (green >> 2), (blue << 3) | (blue >> 2));
	}
	for (int32 i = 0; i < 256; i++) {
		const rgb_color& color = map.color_list[i];
		map.inversion_map[i] = nearest(255 - color.red, 255 - color.green, 255 - color.blue);
	}
	// The transparent index inverts to itself, so transparent pixels stay so.
	map.inversion_map[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_MAGIC_CMAP8;
	map.id = 0;
}

}


const color_map*
system_colors(void)
{
	static const color_map* sMap = [] {
		static color_map map;
		BuildPalette(map);
		return &map;
	}();
	return sMap;
}


status_t
get_pixel_size_for(
	color_space space, size_t* pixelChunk, size_t* rowAlignment, size_t* pixelsPerChunk)
{
	size_t chunk;
	size_t alignment;
	size_t pixels;

	switch (space) {
		case B_RGB32:
		case B_RGBA32:
		case B_RGB32_BIG:
		case B_RGBA32_BIG:
		case B_UVL32:
		case B_UVLA32:
		case B_LAB32:
		case B_LABA32:
		case B_HSI32:
		case B_HSIA32:
		case B_HSV32:
		case B_HSVA32:
		case B_HLS32:
		case B_HLSA32:
		case B_CMY32:
		case B_CMYA32:
		case B_CMYK32:
			chunk = 4, alignment = 4, pixels = 1;
			break;
		case B_RGB24:
		case B_RGB24_BIG:
		case B_UVL24:
		case B_LAB24:
		case B_HSI24:
		case B_HSV24:
		case B_HLS24:
		case B_CMY24:
		case B_YCbCr444:
		case B_YUV444:
			chunk = 3, alignment = 3, pixels = 1;
			break;
		case B_RGB16:
		case B_RGB15:
		case B_RGBA15:
		case B_RGB16_BIG:
		case B_RGB15_BIG:
		case B_RGBA15_BIG:
			chunk = 2, alignment = 2, pixels = 1;
			break;
		case B_CMAP8:
		case B_GRAY8:
			chunk = 1, alignment = 1, pixels = 1;
			break;
		case B_GRAY1:
			chunk = 1, alignment = 1, pixels = 8;
			break;
		case B_YCbCr422:
		case B_YUV422:
			chunk = 4, alignment = 4, pixels = 2;
			break;
		case B_YCbCr411:
		case B_YUV411:
			chunk = 12, alignment = 12, pixels = 8;
			break;
		case B_YCbCr420:
		case B_YUV420:
			chunk = 3, alignment = 3, pixels = 2;
			break;
		case B_YUV9:
			chunk = 5, alignment = 5, pixels = 4;
			break;
		case B_YUV12:
			chunk = 3, alignment = 3, pixels = 2;
			break;
		default:
			return B_BAD_VALUE;
	}

	// An unknown space returns before this, leaving the outputs untouched; null outputs are
	// skipped.
	if (pixelChunk != nullptr)
		*pixelChunk = chunk;
	if (rowAlignment != nullptr)
		*rowAlignment = alignment;
	if (pixelsPerChunk != nullptr)
		*pixelsPerChunk = pixels;
	return B_OK;
}
