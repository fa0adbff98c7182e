/*
 * A font value holds a family name, a style name, a size, face flags and a cached id of the opened
 * face file. Constructing a font or changing its face only records names; FaceId turns them into
 * an id on first use through the shared FontEngine and keeps it, while SetFamilyAndStyle looks the
 * names up at once. Measuring goes through that id to the engine, so the first measurement may
 * search for and open a font file. Code that changes the names must also replace or reset fFaceId,
 * or the font keeps measuring with its old face.
 */
#include <Font.h>

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "FontEngine.h"


namespace {

const float kMinimumSize = 1;
const float kMaximumSize = 1000;
// Differs from -1, the engine's id for no face, so that a search which found nothing is remembered
// and not repeated.
const int32 kUnresolved = -2;

// Copies at most size - 1 bytes and ends them with a null byte, so a longer name is cut short;
// size must be at least 1.
void
CopyName(char* target, const char* source, size_t size)
{
	size_t length = strnlen(source, size - 1);
	memcpy(target, source, length);
	target[length] = '\0';
}

}


// The system fonts name family and style only; each finds its font file on
// first use, so nothing here runs fontconfig during start-up.
const BFont BFont::sSystemFonts[3] = {
	BFont("DejaVu Sans", "Book", B_REGULAR_FACE),
	BFont("DejaVu Sans", "Bold", B_BOLD_FACE),
	BFont("DejaVu Sans Mono", "Book", B_REGULAR_FACE),
};
const BFont* be_plain_font = &BFont::sSystemFonts[0];
const BFont* be_bold_font = &BFont::sSystemFonts[1];
const BFont* be_fixed_font = &BFont::sSystemFonts[2];


BFont::BFont()
	: BFont("DejaVu Sans", "Book", B_REGULAR_FACE)
{
}


BFont::BFont(const char* family, const char* style, uint16 face)
	: fSize(12),
	  fFace(face),
	  fFaceId(kUnresolved)
{
	_Set(family, style);
}


BFont::BFont(const BFont& font)
	: fSize(font.fSize),
	  fFace(font.fFace),
	  fFaceId(font.fFaceId.load(std::memory_order_relaxed))
{
	_Set(font.fFamily, font.fStyle);
}


BFont::BFont(const BFont* font)
	: BFont(font != nullptr ? *font : *be_plain_font)
{
}


BFont&
BFont::operator=(const BFont& font)
{
	if (this != &font) {
		_Set(font.fFamily, font.fStyle);
		fSize = font.fSize;
		fFace = font.fFace;
		fFaceId.store(font.fFaceId.load(std::memory_order_relaxed), std::memory_order_relaxed);
	}
	return *this;
}


// fFaceId is left out, so a font compares equal to its copy whether or not either has been
// resolved yet.
bool
BFont::operator==(const BFont& font) const
{
	return strcmp(fFamily, font.fFamily) == 0 && strcmp(fStyle, font.fStyle) == 0
		&& fSize == font.fSize && fFace == font.fFace;
}


void
BFont::_Set(const char* family, const char* style)
{
	CopyName(fFamily, family, sizeof(fFamily));
	CopyName(fStyle, style, sizeof(fStyle));
}


status_t
BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
	if (family == nullptr)
		return B_BAD_VALUE;
	const char* wantedStyle = style != nullptr ? style : "Book";
	int32 faceId;
	// The lookup comes before anything is stored, so a family that is not found leaves the font as
	// it was.
	status_t status = FontEngine::Default().FindFace(family, wantedStyle, &faceId);
	if (status != B_OK)
		return status;
	_Set(family, wantedStyle);
	fFaceId.store(faceId, std::memory_order_relaxed);

	uint16 face = 0;
	if (strcasestr(wantedStyle, "Bold") != nullptr)
		face |= B_BOLD_FACE;
	if (strcasestr(wantedStyle, "Oblique") != nullptr
		|| strcasestr(wantedStyle, "Italic") != nullptr)
		face |= B_ITALIC_FACE;
	fFace = face != 0 ? face : (uint16)B_REGULAR_FACE;
	return B_OK;
}


void
BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr)
		CopyName(*family, fFamily, sizeof(font_family));
	if (style != nullptr)
		CopyName(*style, fStyle, sizeof(font_style));
}


void
BFont::SetSize(float size)
{
	// NaN needs its own test because both comparisons are false for it; it becomes 1, as does -5,
	// while 2000 becomes 1000.
	if (isnan(size) || size < kMinimumSize)
		size = kMinimumSize;
	if (size > kMaximumSize)
		size = kMaximumSize;
	fSize = size;
}


void
BFont::SetFace(uint16 face)
{
	const char* style = "Book";
	if ((face & B_BOLD_FACE) != 0 && (face & B_ITALIC_FACE) != 0)
		style = "Bold Oblique";
	else if ((face & B_BOLD_FACE) != 0)
		style = "Bold";
	else if ((face & B_ITALIC_FACE) != 0)
		style = "Oblique";

	// The face takes effect at once in the name; the file is looked up on
	// first use so that fonts may be built before anything is drawn.
	_Set(fFamily, style);
	fFace = face;
	fFaceId.store(kUnresolved, std::memory_order_relaxed);
}


int32
BFont::FaceId() const
{
	// Relaxed order is enough: the id carries no other data with it, and the face it names is
	// reached under the engine's lock. Threads that arrive together may each do the lookup.
	int32 faceId = fFaceId.load(std::memory_order_relaxed);
	if (faceId != kUnresolved)
		return faceId;

	FontEngine& engine = FontEngine::Default();
	if (engine.FindFace(fFamily, fStyle, &faceId) != B_OK) {
		// The family's regular style, then any face at all.
		if (engine.FindFace(fFamily, "Book", &faceId) != B_OK)
			faceId = engine.FallbackFace();
	}
	fFaceId.store(faceId, std::memory_order_relaxed);
	return faceId;
}


float
BFont::StringWidth(const char* string) const
{
	if (string == nullptr)
		return 0;
	// The cap keeps the count within int32.
	return StringWidth(string, (int32)strnlen(string, INT32_MAX));
}


float
BFont::StringWidth(const char* string, int32 length) const
{
	if (string == nullptr || length <= 0)
		return 0;
	return FontEngine::Default().StringWidth(FaceId(), fSize, string, length);
}


void
BFont::GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
	float widthArray[]) const
{
	if (stringArray == nullptr || lengthArray == nullptr || widthArray == nullptr)
		return;
	for (int32 i = 0; i < numStrings; i++)
		widthArray[i] = StringWidth(stringArray[i], lengthArray[i]);
}


void
BFont::GetHeight(font_height* height) const
{
	FontEngine::Default().GetHeight(FaceId(), fSize, height);
}


void
BFont::PrintToStream() const
{
	font_height height;
	GetHeight(&height);
	printf("BFont(\"%s\" \"%s\", %.1f pt, face 0x%x, ascent %.2f, descent %.2f, leading %.2f)\n",
		fFamily, fStyle, fSize, fFace, height.ascent, height.descent, height.leading);
}
