/*
 * Decodes a PNG through libpng's simplified API into RGBA bytes and turns each pixel into one
 * system palette index, appended to data once the whole picture has been read.
 */
#include "PaletteImage.h"

#include <png.h>
#include <string.h>

#include <GraphicsDefs.h>


bool
PaletteImage::ReadPng(
	const std::string& path, size_t maxPixels, std::vector<uint8>* data, std::string* error)
{
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str())) {
		*error = "cannot read '" + path + "' as a PNG picture: " + image.message;
		png_image_free(&image);
		return false;
	}
	size_t pixels = (size_t)image.width * image.height;
	if (pixels > maxPixels) {
		*error = "'" + path + "' holds " + std::to_string(image.width) + "x"
			+ std::to_string(image.height) + " pixels, too many for a resource";
		png_image_free(&image);
		return false;
	}

	// The format must be set first, since PNG_IMAGE_SIZE computes the buffer's size from it: four
	// bytes a pixel here.
	image.format = PNG_FORMAT_RGBA;
	std::vector<uint8> rgba(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
		*error = "cannot read '" + path + "' as a PNG picture: " + image.message;
		png_image_free(&image);
		return false;
	}
	data->reserve(data->size() + pixels);
	for (size_t i = 0; i < pixels; i++) {
		const uint8* pixel = &rgba[i * 4];
		data->push_back(IndexFor(pixel[0], pixel[1], pixel[2], pixel[3]));
	}
	return true;
}


uint8
PaletteImage::IndexFor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	if (alpha < 128)
		return B_TRANSPARENT_MAGIC_CMAP8;
	// The top five bits of each channel form a 15-bit table index: pure red (255, 0, 0) gives 31
	// << 10, or 31744.
	return system_colors()->index_map[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
}
