/*
 * Turns a pixel buffer into a PNG file. Write() converts each row to packed RGB and hands the
 * result to WriteRgb(), which opens a SafeFileWriter and lets Encode() run libpng on its stream.
 * The file is committed only after Encode() succeeds; a failure before that returns an error
 * status instead.
 */
#include "PngWriter.h"

#include <png.h>
#include <stdio.h>
#include <vector>

#include "PixelFormat.h"
#include "SafeFileWriter.h"

using BPrivate::SafeFileWriter;


namespace {

// libpng reports errors by longjmp; everything with a destructor lives
// outside the function that can jump.
bool
Encode(FILE* file, const uint8* rgb, int32 width, int32 height)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if (png == nullptr)
		return false;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		return false;
	}
	// A libpng error in one of the calls below comes back here with a non-zero value, so the
	// structs are freed on that path as well.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return false;
	}
	png_init_io(png, file);
	// Screenshots are taken while the screen runs: favour speed.
	png_set_compression_level(png, 3);
	png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
		PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	// The cast makes the row offset a size_t product rather than an int32 one: at width 640, row 2
	// starts at byte 3840.
	for (int32 y = 0; y < height; y++)
		png_write_row(png, (png_const_bytep)(rgb + (size_t)y * width * 3));
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

}


status_t
PngWriter::Write(const char* path, const PixelBuffer& buffer)
{
	if (!buffer.IsValid())
		return B_BAD_VALUE;
	std::vector<uint8> rgb((size_t)buffer.width * buffer.height * 3);
	for (int32 y = 0; y < buffer.height; y++) {
		PixelFormat::RowToRgb(
			buffer.space, buffer.RowAt(y), &rgb[(size_t)y * buffer.width * 3], buffer.width);
	}
	return WriteRgb(path, rgb.data(), buffer.width, buffer.height);
}


status_t
PngWriter::WriteRgb(const char* path, const uint8* rgb, int32 width, int32 height)
{
	if (path == nullptr || path[0] == '\0' || rgb == nullptr || width <= 0 || height <= 0)
		return B_BAD_VALUE;

	SafeFileWriter writer;
	status_t status = writer.Open(path);
	if (status != B_OK)
		return status;
	FILE* file = writer.Stream();
	if (file == nullptr)
		return B_NO_MEMORY;
	if (!Encode(file, rgb, width, height))
		return B_IO_ERROR;
	return writer.Commit();
}
