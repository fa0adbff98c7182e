/*
 * Finds font files through fontconfig, opens them with FreeType and turns UTF-8 text into widths
 * and rendered glyphs. FindFace hands out ids that index fFaces, which only grows, and the
 * measuring and layout methods take such an id. StringWidth and LayoutString pick the face, set
 * its size, then decode, measure and, for layout, render one code point at a time, with both
 * results cached by face, size and glyph. Public methods that reach faces or caches take fLock,
 * which is not recursive; private helpers expect it held.
 */
#include "FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>


namespace {

// Rendered glyphs kept before the cache starts over; glyphs still held by a
// caller live on through their shared pointers.
const size_t kMaxCachedGlyphs = 8192;


int32
SizeKey(float size)
{
	// Sizes are keyed in 64ths of a pixel, the 26.6 unit FT_Set_Char_Size takes: 12 gives 768 and
	// 12.3 gives 787. Sizes that round to one key share cached glyphs and advances.
	return (int32)lroundf(size * 64);
}

}


struct FontEngine::Face {
	FT_Face face = nullptr;
	std::string family;
	std::string style;
	int32 sizeKey = -1;
};


FontEngine&
FontEngine::Default()
{
	// Never destroyed: fonts may be used by threads still running at exit.
	static FontEngine* sEngine = new FontEngine;
	return *sEngine;
}


FontEngine::FontEngine()
	: fLibrary(nullptr),
	  fFallbackFace(-2)
{
	FT_Library library = nullptr;
	if (FT_Init_FreeType(&library) == 0)
		fLibrary = library;
	FcInit();
}


FontEngine::~FontEngine()
{
	// Faces go first, because FT_Done_FreeType also destroys any faces still open in the library.
	for (auto& face : fFaces)
		FT_Done_Face(face->face);
	if (fLibrary != nullptr)
		FT_Done_FreeType((FT_Library)fLibrary);
}


// Returns the new face's id, or -1. Bitmap-only fonts are refused, since the engine asks for
// arbitrary sizes. The id is the position in fFaces, so entries must never be removed or
// reordered.
int32
FontEngine::_OpenFace(const std::string& path, int32 index)
{
	if (fLibrary == nullptr)
		return -1;
	FT_Face ftFace = nullptr;
	if (FT_New_Face((FT_Library)fLibrary, path.c_str(), index, &ftFace) != 0)
		return -1;
	if (!FT_IS_SCALABLE(ftFace)) {
		FT_Done_Face(ftFace);
		return -1;
	}
	auto face = std::make_unique<Face>();
	face->face = ftFace;
	face->family = ftFace->family_name != nullptr ? ftFace->family_name : "";
	face->style = ftFace->style_name != nullptr ? ftFace->style_name : "";
	fFaces.push_back(std::move(face));
	return (int32)fFaces.size() - 1;
}


status_t
FontEngine::FindFace(const char* family, const char* style, int32* faceId)
{
	if (family == nullptr || faceId == nullptr)
		return B_BAD_VALUE;
	if (style == nullptr || style[0] == '\0')
		style = "Regular";

	std::lock_guard<std::mutex> lock(fLock);
	auto key = std::make_tuple(std::string(family), std::string(style));
	// Failed searches are stored too, as -1, so a missing family costs one fontconfig search and
	// stays missing for the run.
	auto found = fFacesByName.find(key);
	if (found != fFacesByName.end()) {
		*faceId = found->second;
		return *faceId >= 0 ? B_OK : B_NAME_NOT_FOUND;
	}

	int32 id = -1;
	FcPattern* pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
	// fontconfig names the regular DejaVu style "Book"; either name works.
	if (strcasecmp(style, "Regular") != 0 && strcasecmp(style, "Book") != 0)
		FcPatternAddString(pattern, FC_STYLE, (const FcChar8*)style);
	else
		FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	if (match != nullptr) {
		FcChar8* matchedFamily = nullptr;
		FcChar8* file = nullptr;
		int index = 0;
		// FcFontMatch returns its nearest font even when the family is not installed, so the
		// family is compared before the file is accepted. The style is not compared: a family
		// without the wanted style yields its nearest face with B_OK. Both strings belong to
		// match, so the file must be opened before match is destroyed.
		if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch
			&& FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch
			&& strcasecmp((const char*)matchedFamily, family) == 0) {
			FcPatternGetInteger(match, FC_INDEX, 0, &index);
			id = _OpenFace((const char*)file, index);
		}
		FcPatternDestroy(match);
	}
	FcPatternDestroy(pattern);

	fFacesByName[key] = id;
	*faceId = id;
	return id >= 0 ? B_OK : B_NAME_NOT_FOUND;
}


int32
FontEngine::FallbackFace()
{
	{
		// The lock is dropped again before FindFace, which takes it itself. An id of -1 is
		// remembered as well, since only -2 means not yet tried.
		std::lock_guard<std::mutex> lock(fLock);
		if (fFallbackFace != -2)
			return fFallbackFace;
	}
	int32 id = -1;
	if (FindFace("DejaVu Sans", "Book", &id) != B_OK) {
		std::lock_guard<std::mutex> lock(fLock);
		FcPattern* pattern = FcNameParse((const FcChar8*)"sans-serif");
		FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
		FcDefaultSubstitute(pattern);
		FcResult result;
		FcPattern* match = FcFontMatch(nullptr, pattern, &result);
		FcChar8* file = nullptr;
		if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
			id = _OpenFace((const char*)file, 0);
		if (match != nullptr)
			FcPatternDestroy(match);
		FcPatternDestroy(pattern);
	}
	std::lock_guard<std::mutex> lock(fLock);
	fFallbackFace = id;
	return id;
}


status_t
FontEngine::GetFaceName(int32 faceId, std::string* family, std::string* style)
{
	std::lock_guard<std::mutex> lock(fLock);
	Face* face = _Face(faceId);
	if (face == nullptr)
		return B_BAD_VALUE;
	if (family != nullptr)
		*family = face->family;
	if (style != nullptr)
		*style = face->style;
	return B_OK;
}


FontEngine::Face*
FontEngine::_Face(int32 faceId)
{
	if (faceId < 0 || faceId >= (int32)fFaces.size())
		return nullptr;
	return fFaces[faceId].get();
}


bool
FontEngine::_SetSize(Face* face, float size)
{
	int32 key = SizeKey(size);
	if (face->sizeKey == key)
		return true;
	// One point is one pixel: 72 dots per inch.
	if (FT_Set_Char_Size(face->face, 0, key, 72, 72) != 0)
		return false;
	face->sizeKey = key;
	return true;
}


float
FontEngine::_Advance(int32 faceId, Face* face, uint32 glyphIndex)
{
	GlyphKey key(faceId, face->sizeKey, glyphIndex);
	auto found = fAdvances.find(key);
	if (found != fAdvances.end())
		return found->second;

	// Unhinted advances, so that widths scale smoothly with the size and
	// agree with where DrawString puts each glyph.
	float advance = 0;
	// linearHoriAdvance is 16.16 fixed point: 491520 / 65536 gives 7.5 pixels. A glyph that fails
	// to load is cached with an advance of 0.
	if (FT_Load_Glyph(face->face, glyphIndex, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0)
		advance = face->face->glyph->linearHoriAdvance / 65536.0f;
	if (fAdvances.size() >= kMaxCachedGlyphs * 4)
		fAdvances.clear();
	fAdvances[key] = advance;
	return advance;
}


// The caller must make sure *text is before end, since the first byte is read unchecked. The lead
// byte gives the length and top bits, and each following byte adds six: e2 82 ac goes 0x2, 0x82,
// 0x20ac.
uint32
FontEngine::NextCodePoint(const char** text, const char* end)
{
	const uint8* bytes = (const uint8*)*text;
	int32 available = (int32)(end - *text);
	uint8 first = bytes[0];
	int32 length;
	uint32 codePoint;
	if (first < 0x80) {
		*text += 1;
		return first;
	} else if ((first & 0xe0) == 0xc0) {
		length = 2;
		codePoint = first & 0x1f;
	} else if ((first & 0xf0) == 0xe0) {
		length = 3;
		codePoint = first & 0x0f;
	} else if ((first & 0xf8) == 0xf0) {
		length = 4;
		codePoint = first & 0x07;
	} else {
		*text += 1;
		return 0xfffd;
	}
	if (available < length) {
		*text += 1;
		return 0xfffd;
	}
	for (int32 i = 1; i < length; i++) {
		if ((bytes[i] & 0xc0) != 0x80) {
			*text += 1;
			return 0xfffd;
		}
		codePoint = (codePoint << 6) | (bytes[i] & 0x3f);
	}
	// The smallest code point that needs each length. A lower value is an overlong form, so c0 80
	// is refused instead of decoding to 0; surrogates and values past 0x10ffff are refused as
	// well.
	static const uint32 kMinimum[5] = { 0, 0, 0x80, 0x800, 0x10000 };
	if (codePoint < kMinimum[length] || codePoint > 0x10ffff
		|| (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
		*text += 1;
		return 0xfffd;
	}
	*text += length;
	return codePoint;
}


namespace {

// Treats length as an upper limit: a null byte before it ends the text early.
const char*
TextEnd(const char* text, int32 length)
{
	if (length < 0)
		length = INT32_MAX;
	const void* nul = memchr(text, '\0', (size_t)length);
	if (nul != nullptr)
		return (const char*)nul;
	return text + length;
}

}


float
FontEngine::StringWidth(int32 faceId, float size, const char* text, int32 length)
{
	if (text == nullptr || length <= 0)
		return 0;
	std::lock_guard<std::mutex> lock(fLock);
	Face* face = _Face(faceId);
	if (face == nullptr || !_SetSize(face, size))
		return 0;

	const char* end = TextEnd(text, length);
	float width = 0;
	while (text < end) {
		uint32 codePoint = NextCodePoint(&text, end);
		width += _Advance(faceId, face, FT_Get_Char_Index(face->face, codePoint));
	}
	return width;
}


void
FontEngine::GetHeight(int32 faceId, float size, font_height* height)
{
	if (height == nullptr)
		return;
	std::lock_guard<std::mutex> lock(fLock);
	Face* face = _Face(faceId);
	if (face == nullptr || face->face->units_per_EM == 0) {
		*height = font_height { 0, 0, 0 };
		return;
	}
	FT_Face ftFace = face->face;
	float scale = size / ftFace->units_per_EM;
	height->ascent = ftFace->ascender * scale;
	// FreeType's descender is negative below the baseline, so it is negated. With 1000 units,
	// ascender 800, descender -200 and height 1100, size 10 gives ascent 8, descent 2 and leading
	// 1.
	height->descent = -ftFace->descender * scale;
	float lineHeight = ftFace->height * scale;
	height->leading = lineHeight - height->ascent - height->descent;
	if (height->leading < 0)
		height->leading = 0;
}


// The face must already be set to size by _SetSize. A space, or a glyph that fails to render, is
// cached with width 0.
std::shared_ptr<const FontGlyph>
FontEngine::_Glyph(int32 faceId, Face* face, float size, uint32 glyphIndex)
{
	GlyphKey key(faceId, SizeKey(size), glyphIndex);
	auto found = fGlyphs.find(key);
	if (found != fGlyphs.end())
		return found->second;

	auto glyph = std::make_shared<FontGlyph>();
	// Light hinting keeps stems crisp vertically without distorting the
	// shapes of the face.
	if (FT_Load_Glyph(face->face, glyphIndex, FT_LOAD_TARGET_LIGHT) == 0
		&& FT_Render_Glyph(face->face->glyph, FT_RENDER_MODE_LIGHT) == 0) {
		FT_GlyphSlot slot = face->face->glyph;
		const FT_Bitmap& bitmap = slot->bitmap;
		if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0) {
			glyph->width = (int32)bitmap.width;
			glyph->height = (int32)bitmap.rows;
			// Rows are padded to a multiple of 4 bytes, as pixman needs when Painter uses the
			// coverage as a mask; a width of 5 gets a pitch of 8.
			glyph->pitch = (glyph->width + 3) & ~3;
			glyph->left = slot->bitmap_left;
			glyph->top = slot->bitmap_top;
			glyph->coverage.assign((size_t)glyph->pitch * glyph->height, 0);
			for (int32 y = 0; y < glyph->height; y++) {
				const uint8* source = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
				// Copied out because the next glyph loaded into this face overwrites the slot.
				memcpy(&glyph->coverage[(size_t)y * glyph->pitch], source, glyph->width);
			}
		}
	}

	if (fGlyphs.size() >= kMaxCachedGlyphs)
		fGlyphs.clear();
	fGlyphs[key] = glyph;
	return glyph;
}


status_t
FontEngine::LayoutString(
	int32 faceId, float size, const char* text, int32 length, std::vector<PlacedGlyph>* glyphs)
{
	if (glyphs == nullptr)
		return B_BAD_VALUE;
	glyphs->clear();
	if (text == nullptr || length <= 0)
		return B_OK;

	std::lock_guard<std::mutex> lock(fLock);
	Face* face = _Face(faceId);
	if (face == nullptr)
		return B_BAD_VALUE;
	if (!_SetSize(face, size))
		return B_ERROR;

	const char* end = TextEnd(text, length);
	float x = 0;
	while (text < end) {
		uint32 codePoint = NextCodePoint(&text, end);
		uint32 glyphIndex = FT_Get_Char_Index(face->face, codePoint);
		float advance = _Advance(faceId, face, glyphIndex);
		std::shared_ptr<const FontGlyph> glyph = _Glyph(faceId, face, size, glyphIndex);
		// Glyphs without pixels are left out, but their advance still moves x, so positions agree
		// with StringWidth.
		if (glyph->width > 0)
			glyphs->push_back(PlacedGlyph { glyph, x });
		x += advance;
	}
	return B_OK;
}


#if defined(__SANITIZE_ADDRESS__)
// The leak checker's suppressions for the libraries under the graphics
// stack, the only definition in the platform (add to it, do not define
// another): fontconfig keeps blocks of its configuration parse, SDL and the
// D-Bus library it loads keep blocks of their start-up that no pointer
// reaches. None is ours to free.
extern "C" const char*
__lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n"
		   "leak:libSDL2\n"
		   "leak:libdbus-1.so\n";
}
#endif
