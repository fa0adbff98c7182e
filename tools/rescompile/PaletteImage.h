#ifndef PALETTE_IMAGE_H
#define PALETTE_IMAGE_H

#include <string>
#include <vector>

#include <SupportDefs.h>

// A PNG picture as B_CMAP8 pixels, the form of the classic icon resources:
// row after row, each pixel the system palette's index nearest its colour,
// or B_TRANSPARENT_MAGIC_CMAP8 where the picture is less than half opaque.
class PaletteImage {
public:
	// Appends the pixels to data; false with the reason in *error when the
	// file cannot be read as a PNG or holds more than maxPixels pixels.
	static bool ReadPng(
		const std::string& path, size_t maxPixels, std::vector<uint8>* data, std::string* error);

	// The pixel for one colour with its opacity.
	static uint8 IndexFor(uint8 red, uint8 green, uint8 blue, uint8 alpha);
};

#endif
