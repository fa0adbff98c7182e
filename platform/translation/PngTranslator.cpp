/*
 * Encodes translator bitmap data as a PNG file. ReadHead() checks the 32-byte head and fills a
 * Picture, Translate() allocates the row buffers from it, and Encode() reads, converts and writes
 * one row at a time. The source is read by offset, while the output goes to wherever the
 * destination's position is. A failure can leave part of a file there, which is the caller's to
 * remove.
 */
#include "PngTranslator.h"

#include <math.h>
#include <png.h>
#include <string.h>

#include <vector>

#include <ByteOrder.h>
#include <DataIO.h>
#include <TranslatorFormats.h>

#include "PixelFormat.h"


namespace {

const size_t kHeadSize = 32;
const int32 kLargestSide = 1 << 15;

struct Picture {
	int32 width;
	int32 height;
	uint32 rowBytes;
	color_space space;
};


// Where libpng's output goes, and what went wrong there.
struct Sink {
	BPositionIO* destination;
	status_t failure;
};


void
WriteData(png_structp png, png_bytep data, png_size_t length)
{
	Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
	while (length > 0) {
		ssize_t written = sink->destination->Write(data, length);
		if (written <= 0) {
			// Stored before png_error(), which does not return: Failed() jumps back into Encode().
			// A write of 0 bytes counts as an error, or the loop would never end.
			sink->failure = written < 0 ? static_cast<status_t>(written) : B_IO_ERROR;
			png_error(png, "write failed");
		}
		data += written;
		length -= static_cast<size_t>(written);
	}
}


void
FlushData(png_structp)
{
}


// The failure goes back to the caller as a status, not to the standard
// error stream.
void
Failed(png_structp png, png_const_charp)
{
	png_longjmp(png, 1);
}


void
Warned(png_structp, png_const_charp)
{
}


status_t
ReadHead(BPositionIO* source, Picture* picture)
{
	uint32 words[8];
	if (source->ReadAt(0, words, kHeadSize) != ssize_t(kHeadSize))
		return B_ILLEGAL_DATA;
	for (uint32& word : words)
		word = B_BENDIAN_TO_HOST_INT32(word);
	float bounds[4];
	memcpy(bounds, &words[1], sizeof(bounds));
	if (words[0] != B_TRANSLATOR_BITMAP)
		return B_NO_TRANSLATOR;
	for (float edge : bounds) {
		// A NaN would slip through the size test below, as every comparison there would be false.
		if (!isfinite(edge))
			return B_ILLEGAL_DATA;
	}
	// The edges are inclusive: 0 to 639 is 640 pixels. Doubles keep the difference of two huge
	// floats finite.
	double width = double(bounds[2]) - bounds[0] + 1;
	double height = double(bounds[3]) - bounds[1] + 1;
	if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
		return B_ILLEGAL_DATA;
	picture->width = static_cast<int32>(width);
	picture->height = static_cast<int32>(height);
	picture->rowBytes = words[5];
	picture->space = static_cast<color_space>(words[6]);
	uint32 dataSize = words[7];
	int32 pixelSize = picture->space == B_RGBA32 ? 4 : PixelFormat::BytesPerPixel(picture->space);
	if (pixelSize == 0)
		return B_NO_TRANSLATOR;
	// Worked out in 64 bits, as the products could wrap in 32. A picture 640 wide with 4-byte
	// pixels needs rows of at least 2560 bytes; longer, padded rows are fine.
	if (uint64(picture->rowBytes) < uint64(picture->width) * pixelSize
		|| uint64(dataSize) < uint64(picture->rowBytes) * picture->height) {
		return B_ILLEGAL_DATA;
	}
	off_t size;
	// A source that cannot tell its size is let through; Encode() then notices a row that comes up
	// short.
	if (source->GetSize(&size) == B_OK && size < off_t(kHeadSize + dataSize))
		return B_ILLEGAL_DATA;
	return B_OK;
}


// libpng reports errors by longjmp: everything with a destructor lives
// in the caller.
bool
Encode(BPositionIO* source, const Picture& picture, Sink* sink, uint8* row, uint8* rgb)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &Failed, &Warned);
	if (png == nullptr)
		return false;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		return false;
	}
	// Errors raised by the libpng calls below come back here, so this is the one place that cleans
	// up after them.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return false;
	}
	png_set_write_fn(png, sink, &WriteData, &FlushData);
	bool alpha = picture.space == B_RGBA32;
	png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
		alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	// The screen's 32-bit rows are B, G, R and a fourth byte: libpng takes
	// them as they are.
	bool direct = picture.space == B_RGB32 || alpha;
	if (direct) {
		png_set_bgr(png);
		// On writing, the filler setting makes libpng drop the fourth byte of each pixel.
		if (!alpha)
			png_set_filler(png, 0, PNG_FILLER_AFTER);
	}
	for (int32 y = 0; y < picture.height; y++) {
		// Steps by the stored row length, padding included: with 2560-byte rows, row 2 starts at
		// 32 + 5120 = 5152.
		off_t at = off_t(kHeadSize) + off_t(y) * picture.rowBytes;
		if (source->ReadAt(at, row, picture.rowBytes) != ssize_t(picture.rowBytes)) {
			sink->failure = B_ILLEGAL_DATA;
			png_error(png, "short picture");
		}
		if (direct)
			png_write_row(png, row);
		else {
			PixelFormat::RowToRgb(picture.space, row, rgb, picture.width);
			png_write_row(png, rgb);
		}
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return true;
}

} // namespace


namespace BPrivate {

status_t
PngTranslator::Translate(BPositionIO* source, BPositionIO* destination)
{
	Picture picture;
	status_t status = ReadHead(source, &picture);
	if (status != B_OK)
		return status;
	std::vector<uint8> row(picture.rowBytes);
	std::vector<uint8> rgb(size_t(picture.width) * 3);
	Sink sink = { destination, B_OK };
	// A failure that neither the reading nor the writing recorded came from libpng itself and is
	// reported as B_NO_MEMORY.
	if (!Encode(source, picture, &sink, row.data(), rgb.data()))
		return sink.failure != B_OK ? sink.failure : B_NO_MEMORY;
	return B_OK;
}

} // namespace BPrivate
