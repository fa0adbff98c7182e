#ifndef FONT_ENGINE_H
#define FONT_ENGINE_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <Font.h>

// The platform's text engine: FreeType faces found through fontconfig, with
// a cache of rendered glyphs. Private to the platform (the interface kit
// and the window server's painter). Thread-safe: one lock around FreeType.

// One rendered glyph: 8-bit coverage, its top-left corner at (left, -top)
// from the pen position on the baseline.
struct FontGlyph {
	int32 width = 0;
	int32 height = 0;
	int32 pitch = 0;
	int32 left = 0;
	int32 top = 0;
	std::vector<uint8> coverage;
};

// A glyph placed on a line: its pen position, in pixels from the start.
struct PlacedGlyph {
	std::shared_ptr<const FontGlyph> glyph;
	float x;
};

class FontEngine {
public:
	static FontEngine& Default();

	// Face ids stay valid for the whole run.
	status_t FindFace(const char* family, const char* style, int32* faceId);
	// Any face at all, for when the wanted family is not installed.
	int32 FallbackFace();
	status_t GetFaceName(int32 faceId, std::string* family, std::string* style);

	float StringWidth(int32 faceId, float size, const char* text, int32 length);
	void GetHeight(int32 faceId, float size, font_height* height);
	status_t LayoutString(
		int32 faceId, float size, const char* text, int32 length, std::vector<PlacedGlyph>* glyphs);

	// The next code point of UTF-8 text, moving *text on; an invalid
	// sequence gives U+FFFD and skips one byte.
	static uint32 NextCodePoint(const char** text, const char* end);

	FontEngine(const FontEngine&) = delete;
	FontEngine& operator=(const FontEngine&) = delete;

private:
	struct Face;
	typedef std::tuple<int32, int32, uint32> GlyphKey;

	FontEngine();
	~FontEngine();

	Face* _Face(int32 faceId);
	bool _SetSize(Face* face, float size);
	float _Advance(int32 faceId, Face* face, uint32 glyphIndex);
	std::shared_ptr<const FontGlyph> _Glyph(
		int32 faceId, Face* face, float size, uint32 glyphIndex);
	int32 _OpenFace(const std::string& path, int32 index);

	std::mutex fLock;
	void* fLibrary;
	std::vector<std::unique_ptr<Face>> fFaces;
	std::map<std::tuple<std::string, std::string>, int32> fFacesByName;
	std::map<GlyphKey, std::shared_ptr<const FontGlyph>> fGlyphs;
	std::map<GlyphKey, float> fAdvances;
	int32 fFallbackFace;
};

#endif
