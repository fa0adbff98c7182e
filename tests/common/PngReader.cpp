/*
 * Reads PNG files through libpng's simplified API in two steps: the header gives the size, then
 * the pixels arrive in the chosen format.
 */
#include "PngReader.h"

#include <png.h>
#include <string.h>


static bool
ReadPngAs(
	uint32 format, const std::string& path, std::vector<uint8>* pixels, int32* width, int32* height)
{
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return false;
	// Set before the buffer is sized, since PNG_IMAGE_SIZE goes by it: 2 by 2 pixels take 12 bytes
	// as RGB, 16 as RGBA.
	image.format = format;
	pixels->resize(PNG_IMAGE_SIZE(image));
	*width = (int32)image.width;
	*height = (int32)image.height;
	bool done = png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr);
	png_image_free(&image);
	return done;
}


bool
ReadPng(const std::string& path, std::vector<uint8>* rgb, int32* width, int32* height)
{
	return ReadPngAs(PNG_FORMAT_RGB, path, rgb, width, height);
}


bool
ReadPngWithAlpha(const std::string& path, std::vector<uint8>* rgba, int32* width, int32* height)
{
	return ReadPngAs(PNG_FORMAT_RGBA, path, rgba, width, height);
}
