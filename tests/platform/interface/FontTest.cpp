/*
 * Checks font selection, measurement and UTF-8 decoding, both through BFont and directly in the
 * engine that holds the faces. The global system fonts serve as the baseline: other fonts are
 * built from them, changed and compared. Since exact metrics depend on the face, most measurements
 * are checked as ranges or as relations, such as double the size giving double the width. No
 * server is started for these tests.
 */
#include <Font.h>

#include <string.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FontEngine.h"


namespace {

TEST(FontTest, SystemFontsAreTheDejaVuFaces)
{
	struct {
		const BFont* font;
		const char* family;
		const char* style;
	} const cases[] = {
		{ be_plain_font, "DejaVu Sans", "Book" },
		{ be_bold_font, "DejaVu Sans", "Bold" },
		{ be_fixed_font, "DejaVu Sans Mono", "Book" },
	};
	for (const auto& test : cases) {
		ASSERT_NE(nullptr, test.font);
		font_family family;
		font_style style;
		test.font->GetFamilyAndStyle(&family, &style);
		EXPECT_STREQ(test.family, family);
		EXPECT_STREQ(test.style, style);
		EXPECT_EQ(12.0f, test.font->Size());
		// Asserted, not just expected, because the id is used for the lookup below.
		ASSERT_GE(test.font->FaceId(), 0) << test.family << " " << test.style;

		std::string realFamily;
		std::string realStyle;
		// Asks the engine which face stands behind the id, so a font that merely carries the right
		// names over another family's face would fail.
		ASSERT_EQ(
			B_OK, FontEngine::Default().GetFaceName(test.font->FaceId(), &realFamily, &realStyle));
		EXPECT_EQ(test.family, realFamily);
	}
	EXPECT_EQ(B_BOLD_FACE, be_bold_font->Face());
	// A default-constructed font is the plain font.
	EXPECT_EQ(*be_plain_font, BFont());
}


TEST(FontTest, HeightsAreThoseOfATwelvePointFace)
{
	font_height height;
	be_plain_font->GetHeight(&height);
	EXPECT_GT(height.ascent, 9.0f);
	EXPECT_LT(height.ascent, 13.0f);
	EXPECT_GT(height.descent, 2.0f);
	EXPECT_LT(height.descent, 5.0f);
	EXPECT_GE(height.leading, 0.0f);
	EXPECT_LT(height.ascent + height.descent + height.leading, 17.0f);

	// Metrics scale with the size and are not rounded to whole pixels: 24 is twice the default 12,
	// so ascent and descent must double exactly.
	BFont big(be_plain_font);
	big.SetSize(24);
	font_height bigHeight;
	big.GetHeight(&bigHeight);
	EXPECT_FLOAT_EQ(height.ascent * 2, bigHeight.ascent);
	EXPECT_FLOAT_EQ(height.descent * 2, bigHeight.descent);
}


TEST(FontTest, StringWidths)
{
	const BFont& font = *be_plain_font;
	// Empty text, a null pointer and a length of zero or less all measure as zero.
	EXPECT_EQ(0.0f, font.StringWidth(""));
	EXPECT_EQ(0.0f, font.StringWidth(nullptr));
	EXPECT_EQ(0.0f, font.StringWidth("abc", 0));
	EXPECT_EQ(0.0f, font.StringWidth("abc", -3));

	float m = font.StringWidth("M");
	EXPECT_GT(m, 6.0f);
	EXPECT_LT(m, 14.0f);
	// Widths add up, the length counts bytes, and a NUL ends the text.
	EXPECT_FLOAT_EQ(font.StringWidth("MM"), 2 * m);
	EXPECT_FLOAT_EQ(font.StringWidth("MMMM", 2), 2 * m);
	// Four bytes are offered, but the NUL after the first M ends the text, so one M is measured.
	EXPECT_FLOAT_EQ(font.StringWidth("M\0MM", 4), m);
	EXPECT_GT(font.StringWidth("WWW"), font.StringWidth("iii"));

	// "About Vix…": the ellipsis is one glyph, about three dots wide, not
	// three replacement characters.
	float about = font.StringWidth("About Vix\xe2\x80\xa6");
	float dots = font.StringWidth("About Vix...");
	EXPECT_GT(about, font.StringWidth("About Vix"));
	EXPECT_NEAR(about, dots, 3.0f);
	// A cut in the middle of the ellipsis counts the broken bytes as
	// replacement characters but never reads past the length.
	EXPECT_GT(font.StringWidth("About Vix\xe2\x80\xa6", 10), font.StringWidth("About Vix"));

	// In a fixed-width face the narrowest and widest letters advance equally.
	BFont fixed(be_fixed_font);
	EXPECT_FLOAT_EQ(fixed.StringWidth("iiii"), fixed.StringWidth("WWWW"));

	BFont bold(be_bold_font);
	EXPECT_GT(bold.StringWidth("Vix2 video window"), font.StringWidth("Vix2 video window"));

	BFont doubled(font);
	doubled.SetSize(24);
	EXPECT_NEAR(doubled.StringWidth("Hello"), 2 * font.StringWidth("Hello"), 0.01f);

	const char* strings[] = { "a", "bb", "ccc" };
	const int32 lengths[] = { 1, 2, 3 };
	float widths[3];
	// The batch call takes one length per string and stores each width at the index of its string.
	font.GetStringWidths(strings, lengths, 3, widths);
	EXPECT_FLOAT_EQ(font.StringWidth("bb"), widths[1]);
	EXPECT_FLOAT_EQ(font.StringWidth("ccc"), widths[2]);
}


TEST(FontTest, FamilyStyleFaceAndSize)
{
	BFont font;
	// A failed lookup must leave the font as it was, here still equal to the plain font.
	EXPECT_EQ(B_NAME_NOT_FOUND, font.SetFamilyAndStyle("No Such Family Anywhere", "Book"));
	EXPECT_EQ(*be_plain_font, font);

	ASSERT_EQ(B_OK, font.SetFamilyAndStyle("DejaVu Sans Mono", "Bold"));
	// Style and face follow each other: choosing "Bold" sets the bold face, and setting the
	// regular face below brings the style back to "Book".
	EXPECT_EQ(B_BOLD_FACE, font.Face());
	font.SetFace(B_REGULAR_FACE);
	font_style style;
	// Null is accepted for the name that is not wanted.
	font.GetFamilyAndStyle(nullptr, &style);
	EXPECT_STREQ("Book", style);
	EXPECT_FLOAT_EQ(be_fixed_font->StringWidth("abc"), font.StringWidth("abc"));

	// Sizes are held between 1 and 1000: -5 becomes 1 and a billion becomes 1000.
	font.SetSize(-5);
	EXPECT_EQ(1.0f, font.Size());
	font.SetSize(1e9f);
	EXPECT_EQ(1000.0f, font.Size());

	BFont copy = font;
	EXPECT_EQ(font, copy);
	// Equality takes the size into account, not only the face.
	copy.SetSize(10);
	EXPECT_NE(font, copy);
}


TEST(FontTest, ConcurrentUseGivesTheSameWidths)
{
	const char* text = "The quick brown fox \xe2\x80\xa6 jumps";
	// Measured before any thread starts, so the reference value cannot be affected by concurrent
	// use.
	float expected = be_plain_font->StringWidth(text);
	const int kThreads = 6;
	std::vector<std::thread> threads;
	// One counter for each thread, allocated up front: no two threads write the same element, so
	// no lock is needed.
	std::vector<int> mismatches(kThreads, 0);
	for (int i = 0; i < kThreads; i++) {
		// The index is captured by value because the loop goes on changing it. Everything else is
		// captured by reference and must outlive the threads.
		threads.emplace_back([&, i] {
			// Alternating faces and sizes from 8 to 13 make the threads ask the shared engine for
			// different glyphs while each also measures the plain font.
			BFont font(i % 2 == 0 ? be_plain_font : be_bold_font);
			font.SetSize(8 + i);
			std::vector<PlacedGlyph> glyphs;
			for (int round = 0; round < 200; round++) {
				FontEngine::Default().LayoutString(
					font.FaceId(), font.Size(), text, (int32)strlen(text), &glyphs);
				// Compared exactly: the same text in the same font must give the identical float
				// every time.
				if (be_plain_font->StringWidth(text) != expected)
					mismatches[i]++;
			}
		});
	}
	// The counters may be read only after every thread has ended.
	for (std::thread& thread : threads)
		thread.join();
	for (int count : mismatches)
		EXPECT_EQ(0, count);
}


TEST(FontTest, Utf8Decoding)
{
	// Malformed input yields one U+FFFD for each rejected byte, so the two bytes of a cut ellipsis
	// give two, and decoding resumes at the next byte. The last text is split into two literals
	// because the letter a would otherwise be read as part of the hex escape.
	struct {
		const char* text;
		std::vector<uint32> codePoints;
	} const cases[] = {
		{ "A\xc3\xa9", { 'A', 0xe9 } },
		{ "\xe2\x80\xa6", { 0x2026 } },
		{ "\xf0\x9f\x98\x80", { 0x1f600 } },
		{ "\xc0\xaf", { 0xfffd, 0xfffd } }, // overlong
		{ "\xed\xa0\x80", { 0xfffd, 0xfffd, 0xfffd } }, // surrogate
		{ "\xe2\x80", { 0xfffd, 0xfffd } }, // cut short
		{ "\xff"
		  "a",
			{ 0xfffd, 'a' } },
	};
	for (const auto& test : cases) {
		const char* cursor = test.text;
		const char* end = test.text + strlen(test.text);
		std::vector<uint32> decoded;
		// Ends only because NextCodePoint() moves the cursor forward on each call, for broken
		// bytes too.
		while (cursor < end)
			decoded.push_back(FontEngine::NextCodePoint(&cursor, end));
		EXPECT_EQ(test.codePoints, decoded) << test.text;
		// The cursor stops exactly at the end, even when the last sequence lacks bytes.
		EXPECT_EQ(end, cursor);
	}
}

}
