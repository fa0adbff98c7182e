// Bitmaps saved as PNG files through the translator roster, as a program
// saves a picture, and read back as an image viewer reads them.

#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Bitmap.h>
#include <BitmapStream.h>
#include <ByteOrder.h>
#include <File.h>
#include <TranslatorFormats.h>
#include <TranslatorRoster.h>

#include "PngReader.h"
#include "TemporaryFolder.h"


namespace {

// A picture in memory, for sources that are not what they say.
class MemoryStream : public BPositionIO {
public:
	explicit MemoryStream(std::vector<uint8> bytes)
		: fBytes(std::move(bytes)),
		  fPosition(0)
	{
	}

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override
	{
		if (position >= off_t(fBytes.size()))
			return 0;
		size = std::min(size, fBytes.size() - size_t(position));
		memcpy(buffer, fBytes.data() + position, size);
		return ssize_t(size);
	}

	ssize_t WriteAt(off_t, const void*, size_t) override { return B_NOT_ALLOWED; }
	off_t Seek(off_t position, uint32) override { return fPosition = position; }
	off_t Position() const override { return fPosition; }

private:
	std::vector<uint8> fBytes;
	off_t fPosition;
};


// Refuses every write, as a full disk does.
class FullFile : public MemoryStream {
public:
	FullFile()
		: MemoryStream({})
	{
	}

	ssize_t Write(const void*, size_t) override { return B_DEVICE_FULL; }
};


// Left half red, right half blue, the top row green; in B_RGB32 the fourth
// byte of each pixel is left at 0 (a producer leaves it so).
void
Fill(BBitmap& bitmap)
{
	uint8* bits = static_cast<uint8*>(bitmap.Bits());
	int32 width = bitmap.Bounds().IntegerWidth() + 1;
	int32 height = bitmap.Bounds().IntegerHeight() + 1;
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			uint8* pixel = bits + size_t(y) * bitmap.BytesPerRow() + x * 4;
			rgb_color colour = y == 0 ? rgb_color { 0, 255, 0, 255 }
				: x < width / 2       ? rgb_color { 255, 0, 0, 255 }
									  : rgb_color { 0, 0, 255, 255 };
			pixel[0] = colour.blue;
			pixel[1] = colour.green;
			pixel[2] = colour.red;
			pixel[3] = bitmap.ColorSpace() == B_RGBA32 ? colour.alpha : 0;
		}
	}
}

} // namespace


TEST(TranslatorRosterTest, ABitmapBecomesAPngOfItsSizeAndColours)
{
	TemporaryFolder folder;
	for (color_space space : { B_RGB32, B_RGBA32 }) {
		SCOPED_TRACE(space);
		BBitmap bitmap(BRect(0, 0, 96, 40), space);
		ASSERT_EQ(bitmap.InitCheck(), B_OK);
		Fill(bitmap);
		BBitmapStream stream(&bitmap);
		EXPECT_EQ(stream.Size(), 32 + bitmap.BitsLength());

		std::string path = folder.Path() + "/picture" + std::to_string(space) + ".png";
		BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
		ASSERT_EQ(
			BTranslatorRoster::Default()->Translate(&stream, nullptr, nullptr, &file, B_PNG_FORMAT),
			B_OK);
		file.Unset();

		std::vector<uint8> rgb;
		int32 width = 0;
		int32 height = 0;
		ASSERT_TRUE(ReadPng(path, &rgb, &width, &height));
		EXPECT_EQ(width, 97);
		EXPECT_EQ(height, 41);
		auto at = [&](int32 x, int32 y) { return &rgb[(size_t(y) * width + x) * 3]; };
		EXPECT_EQ(at(5, 0)[1], 255) << "the top row";
		EXPECT_EQ(at(5, 20)[0], 255) << "red on the left";
		EXPECT_EQ(at(5, 20)[2], 0);
		EXPECT_EQ(at(90, 20)[2], 255) << "blue on the right";
		EXPECT_EQ(at(90, 20)[0], 0);

		BBitmap* detached = nullptr;
		EXPECT_EQ(stream.DetachBitmap(&detached), B_OK);
		EXPECT_EQ(detached, &bitmap);
		EXPECT_EQ(stream.Size(), 0);
	}
}


TEST(TranslatorRosterTest, WhatIsNoPictureOrCannotBeWrittenIsRefused)
{
	BBitmap bitmap(BRect(0, 0, 15, 15), B_RGB32);
	Fill(bitmap);
	BBitmapStream stream(&bitmap);
	MemoryStream out({});
	BTranslatorRoster* roster = BTranslatorRoster::Default();
	EXPECT_EQ(roster->Translate(&stream, nullptr, nullptr, &out, 'JPEG'), B_NO_TRANSLATOR);
	EXPECT_EQ(roster->Translate(nullptr, nullptr, nullptr, &out, B_PNG_FORMAT), B_BAD_VALUE);
	FullFile full;
	EXPECT_EQ(roster->Translate(&stream, nullptr, nullptr, &full, B_PNG_FORMAT), B_DEVICE_FULL);

	// A head that promises more than follows it, or rows too short for its
	// width, is not read past.
	std::vector<uint8> data(32 + size_t(bitmap.BitsLength()));
	ASSERT_EQ(stream.ReadAt(0, data.data(), data.size()), ssize_t(data.size()));
	const struct {
		const char* what;
		size_t field;
		uint32 value;
	} cases[] = {
		{ "not a bitmap", 0, 'TEXT' },
		{ "more data than there is", 28, uint32(bitmap.BitsLength()) * 2 },
		{ "rows shorter than a line", 20, 4 },
		{ "a colour space of no picture", 24, 0x4242 },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.what);
		std::vector<uint8> bad = data;
		uint32 value = B_HOST_TO_BENDIAN_INT32(test.value);
		memcpy(&bad[test.field], &value, sizeof(value));
		MemoryStream source(bad);
		MemoryStream sink({});
		EXPECT_NE(roster->Translate(&source, nullptr, nullptr, &sink, B_PNG_FORMAT), B_OK);
	}
}
