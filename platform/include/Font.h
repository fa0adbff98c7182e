#ifndef _FONT_H
#define _FONT_H

#include <atomic>

#include <SupportDefs.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63
typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

enum {
	B_ITALIC_FACE = 0x0001,
	B_UNDERSCORE_FACE = 0x0002,
	B_NEGATIVE_FACE = 0x0004,
	B_OUTLINED_FACE = 0x0008,
	B_STRIKEOUT_FACE = 0x0010,
	B_BOLD_FACE = 0x0020,
	B_REGULAR_FACE = 0x0040
};

// Distances from the baseline, in pixels: ascent above it, descent below,
// leading the extra space between lines.
struct font_height {
	float ascent;
	float descent;
	float leading;
};

// A font: family, style and size, one point being one pixel. Copyable
// value; every call may be made from any thread.
class BFont {
public:
	// The plain font, DejaVu Sans at 12 points.
	BFont();
	BFont(const BFont& font);
	BFont(const BFont* font);
	BFont& operator=(const BFont& font);
	bool operator==(const BFont& font) const;
	bool operator!=(const BFont& font) const { return !(*this == font); }

	// B_NAME_NOT_FOUND when no installed font has that family; a null
	// style keeps the regular one.
	status_t SetFamilyAndStyle(const font_family family, const font_style style);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	// Sizes are held between 1 and 1000 points.
	void SetSize(float size);
	float Size() const { return fSize; }

	// B_BOLD_FACE and B_ITALIC_FACE pick the family's bold and oblique
	// styles, B_REGULAR_FACE its regular one; other bits are kept but drawn
	// as regular.
	void SetFace(uint16 face);
	uint16 Face() const { return fFace; }

	// Widths of UTF-8 text; length is in bytes and stops at a NUL.
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetStringWidths(const char* stringArray[], const int32 lengthArray[], int32 numStrings,
		float widthArray[]) const;
	void GetHeight(font_height* height) const;

	void PrintToStream() const;

	// The platform's handle of the face, for drawing; -1 when no font file
	// could be found at all.
	int32 FaceId() const;

private:
	BFont(const char* family, const char* style, uint16 face);
	void _Set(const char* family, const char* style);

public:
	// The objects behind be_plain_font, be_bold_font and be_fixed_font.
	static const BFont sSystemFonts[3];

	font_family fFamily;
	font_style fStyle;
	float fSize;
	uint16 fFace;
	mutable std::atomic<int32> fFaceId;
};

// Plain, bold and fixed: DejaVu Sans, DejaVu Sans Bold and DejaVu Sans Mono
// at 12 points.
extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif
