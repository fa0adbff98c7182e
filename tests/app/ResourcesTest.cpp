/*
 * Checks the resources attached to the built program at VIX2_PATH: its alert texts, identity,
 * version records and icons. The expected values come from the program's own constants, from
 * literals here and from the desktop's PNG icons. The tests share no state; each opens the
 * program's file for itself, so they can run in any order.
 */
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <AppFileInfo.h>
#include <GraphicsDefs.h>
#include <Message.h>
#include <ResourceStrings.h>
#include <Resources.h>

#include "PngReader.h"
#include "Vix2.h"


namespace {

struct StringCase {
	int32 id;
	const char* text;
};

}


TEST(Vix2ResourcesTest, StringTableHoldsTheAlertTexts)
{
	BResourceStrings strings(VIX2_PATH);
	const StringCase cases[] = {
		{ 1001, "Could not connect to the Media Server.  Would you like to start it?" },
		{ 1002, "  Quit  " },
		{ 1003, "Start Media Server" },
	};
	for (const StringCase& entry : cases) {
		const char* text = strings.FindString(entry.id);
		ASSERT_NE(text, nullptr) << entry.id;
		EXPECT_STREQ(text, entry.text) << entry.id;
	}
	// The id after the last text must be unused, so a text added to the table needs a line above
	// and a new number here.
	EXPECT_EQ(strings.FindString(1004), nullptr);
}


TEST(Vix2ResourcesTest, IdentityMatchesTheProgramsConstants)
{
	BResources resources(VIX2_PATH);
	ASSERT_EQ(resources.InitCheck(), B_OK);

	const struct {
		int32 id;
		const char* name;
		const char* text;
	} strings[] = {
		{ 1, "BEOS:APP_SIG", kSignature },
		{ 2, "BEOS:TYPE", "application/x-vnd.Be-elfexecutable" },
	};
	for (const auto& type : strings) {
		SCOPED_TRACE(type.name);
		int32 id = -1;
		size_t size = 0;
		// Looks the resource up by type and name and gives back its id, which is compared as well.
		ASSERT_TRUE(resources.GetResourceInfo('MIMS', type.name, &id, &size));
		EXPECT_EQ(id, type.id);
		const char* text
			= static_cast<const char*>(resources.LoadResource('MIMS', type.name, &size));
		ASSERT_NE(text, nullptr);
		EXPECT_EQ(size, strlen(type.text) + 1) << "with its NUL";
		EXPECT_STREQ(text, type.text);
	}

	size_t size = 0;
	const uint32* flags
		= static_cast<const uint32*>(resources.LoadResource('APPF', "BEOS:APP_FLAGS", &size));
	// The tests of pointer and size end the test on failure, because the next step reads the value
	// through the pointer.
	ASSERT_NE(flags, nullptr);
	ASSERT_EQ(size, sizeof(uint32));
	EXPECT_EQ(*flags, 0u);

	const void* fileTypes = resources.LoadResource('MSGG', "BEOS:FILE_TYPES", &size);
	ASSERT_NE(fileTypes, nullptr);
	BMessage types;
	// The resource is a flattened BMessage; an empty one names no file types.
	ASSERT_EQ(types.Unflatten(static_cast<const char*>(fileTypes), size), B_OK);
	EXPECT_EQ(types.what, 0u);
	EXPECT_TRUE(types.IsEmpty());
}


TEST(Vix2ResourcesTest, BothVersionRecordsCarryTheLongText)
{
	BString firstCopyrightLine(kCopyright);
	int32 lineEnd = firstCopyrightLine.FindFirst('\n');
	if (lineEnd >= 0)
		firstCopyrightLine.Truncate(lineEnd);
	BString longText;
	longText << kAppName << " " << kVersion << " " << firstCopyrightLine;

	BResources resources(VIX2_PATH);
	size_t size = 0;
	const uint8* data
		= static_cast<const uint8*>(resources.LoadResource('APPV', "BEOS:APP_VERSION", &size));
	ASSERT_NE(data, nullptr);
	// One record is five numbers, a short text of 64 bytes and a long one of 256: 20 + 64 + 256 =
	// 340 bytes, so the resource must have exactly 680.
	const size_t recordSize = 5 * sizeof(uint32) + 64 + 256;
	ASSERT_EQ(size, 2 * recordSize);

	for (int record = 0; record < 2; record++) {
		const uint8* base = data + record * recordSize;
		uint32 numbers[5];
		// Copied out rather than read in place, so the resource's data needs no particular
		// alignment.
		memcpy(numbers, base, sizeof(numbers));
		EXPECT_EQ(numbers[0], 1u);
		EXPECT_EQ(numbers[1], 0u);
		EXPECT_EQ(numbers[2], 0u);
		EXPECT_EQ(numbers[3], 0u);
		EXPECT_EQ(numbers[4], 1u);
		EXPECT_STREQ(reinterpret_cast<const char*>(base + sizeof(numbers)), kVersion.String());
		// The long text starts behind the numbers and the short text's full 64 bytes, at offset 84
		// of the record, however short the short text is.
		EXPECT_STREQ(reinterpret_cast<const char*>(base + sizeof(numbers) + 64), longText.String());
	}
}


// The large and mini icons show the desktop's icon of the same size, each
// pixel in the palette's colour nearest it: transparent where the picture
// is less than half opaque.
TEST(Vix2ResourcesTest, IconsShowTheDesktopsPicture)
{
	struct IconCase {
		type_code type;
		const char* name;
		int32 size;
	};
	const IconCase cases[] = {
		{ 'ICON', "BEOS:L:STD_ICON", 32 },
		{ 'MICN', "BEOS:M:STD_ICON", 16 },
	};
	BResources resources(VIX2_PATH);
	const color_map* palette = system_colors();
	for (const IconCase& icon : cases) {
		SCOPED_TRACE(icon.name);
		size_t size = 0;
		const uint8* pixels
			= static_cast<const uint8*>(resources.LoadResource(icon.type, icon.name, &size));
		ASSERT_NE(pixels, nullptr);
		// One palette index per pixel: 1024 bytes for the large icon and 256 for the mini one.
		ASSERT_EQ(size, size_t(icon.size * icon.size));

		std::string path = std::string(ICON_FOLDER) + "/" + std::to_string(icon.size) + "x"
			+ std::to_string(icon.size) + "/apps/com.marrowdale.Vix2.png";
		std::vector<uint8> rgba;
		int32 width = 0;
		int32 height = 0;
		ASSERT_TRUE(ReadPngWithAlpha(path, &rgba, &width, &height)) << path;
		// The loop below indexes the picture by the icon's size, so a picture of another size must
		// end the test here.
		ASSERT_EQ(width, icon.size);
		ASSERT_EQ(height, icon.size);
		int32 opaque = 0;
		for (int32 i = 0; i < icon.size * icon.size; i++) {
			const uint8* wanted = &rgba[i * 4];
			// An alpha of 127 must give the transparent index, one of 128 a colour.
			if (wanted[3] < 128) {
				EXPECT_EQ(pixels[i], B_TRANSPARENT_MAGIC_CMAP8) << "pixel " << i;
				continue;
			}
			opaque++;
			ASSERT_NE(pixels[i], B_TRANSPARENT_MAGIC_CMAP8) << "pixel " << i;
			const rgb_color& shown = palette->color_list[pixels[i]];
			// The palette rarely holds the exact colour, so each channel may be off by 40: a
			// wanted red of 100 accepts 60 to 140.
			EXPECT_LE(abs(shown.red - wanted[0]), 40) << "pixel " << i;
			EXPECT_LE(abs(shown.green - wanted[1]), 40) << "pixel " << i;
			EXPECT_LE(abs(shown.blue - wanted[2]), 40) << "pixel " << i;
		}
		// Without this a wholly transparent picture and icon would pass the loop. The large icon
		// needs more than 512 opaque pixels, the mini one more than 128.
		EXPECT_GT(opaque, icon.size * icon.size / 2) << "the picture fills most of the icon";
	}
}
