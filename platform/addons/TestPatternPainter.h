#ifndef _TEST_PATTERN_PAINTER_H
#define _TEST_PATTERN_PAINTER_H

#include <vector>

#include <GraphicsDefs.h>
#include <SupportDefs.h>

namespace BPrivate {
class ClipRuns;
}

// Paints the frames of the test pattern producer: a background pattern
// (colour bars, a grid or colour ramps), a square that moves a little every
// frame and the frame number in digits, with brightness, contrast and
// saturation applied.
//
// A frame is painted straight into memory described as a frame buffer is:
// `lineCount` lines of `lineWidth` pixels, `bytesPerRow` apart. Only the
// pixels that the clip runs name are written (all of them without clip
// runs), and never a byte at or beyond `sizeAvailable` from the base.
//
// The rows of the background are converted to the colour space once, each
// also as a block of its lines laid out as the picture's, and kept until
// the settings, the picture size or where its lines start in a cache line
// change. A frame is painted band by band, each band of identical lines,
// every run of a band written from the processor's registers, the line
// loaded into them once, where they hold it: the square and the counter
// are then composed into the lines they cross, so that each pixel is
// written once. Longer lines are copied from the blocks, a few kilobytes
// at a time where a band's lines follow each other in memory, and the
// square and the counter painted over them. One painter belongs to one
// thread.
class TestPatternPainter {
public:
	enum Pattern { kColorBars = 0, kGrid, kRamps, kPatternCount };

	TestPatternPainter();

	// Percent: brightness -100 to 100 (0 leaves it), contrast and
	// saturation 0 to 200 (100 leaves them). Values outside are clamped.
	void SetBrightness(float percent);
	void SetContrast(float percent);
	void SetSaturation(float percent);
	// B_BAD_VALUE for a pattern that does not exist.
	status_t SetPattern(int32 pattern);
	void SetShowsCounter(bool showsCounter);

	float Brightness() const { return fBrightness; }
	float Contrast() const { return fContrast; }
	float Saturation() const { return fSaturation; }
	int32 CurrentPattern() const { return fPattern; }
	bool ShowsCounter() const { return fShowsCounter; }

	// The bytes of one pixel in a colour space the painter paints; 0 for
	// every other space.
	static int32 PixelSize(color_space space);

	// B_RGB32, B_RGB16, B_RGB15 and B_CMAP8; B_BAD_VALUE for other spaces,
	// a null base, or rows shorter than a line of pixels.
	status_t Paint(void* base, size_t sizeAvailable, uint32 lineWidth, uint32 lineCount,
		uint32 bytesPerRow, color_space space, const BPrivate::ClipRuns* clip, uint32 frame);

private:
	struct Overlay {
		int32 left;
		int32 top;
		int32 right;
		int32 bottom;
	};

	// Where the overlays of one frame lie.
	struct Layout {
		Overlay square;
		Overlay counter;
		int32 scale;
		char digits[12];
	};

	// The picture being painted into: the lines before `lineCount` start
	// inside `size`.
	struct Target {
		uint8* base;
		size_t size;
		uint32 bytesPerRow;
		const BPrivate::ClipRuns* clip;
		int32 lineCount;
	};

	// Where a band's lines come from: a line, and a block of such lines
	// laid out as the picture's, or none.
	struct Source {
		const uint8* line;
		const uint8* block;
	};

	void _Prepare(uint32 lineWidth, uint32 lineCount, color_space space, size_t offset);
	void _PrepareBlocks(uint8* const* rows);
	void _LayOut(uint32 frame, Layout* layout) const;
	// The prepared row of line `y`, and in `end` the first line after it
	// of another row.
	int32 _RowClass(int32 y, int32* end) const;
	rgb_color _Adjust(rgb_color color) const;
	// A pixel's size divides it: fills store a pattern of whole pixels.
	static const int32 kPatternSize = 8;

	// The pixel of `color`, repeated to fill kPatternSize bytes.
	void _Convert(rgb_color color, uint8* pixel) const;
	void _Fill(uint8* row, int32 left, int32 right, const uint8* pattern) const;
	const uint8* _RowAt(int32 rowClass) const { return fRows + fRowStride * rowClass; }
	const uint8* _BlockAt(int32 rowClass) const { return fBlocks + fBlockStride * rowClass; }
	static int32 _GlyphRow(int32 y, const Overlay& counter);
	// The first line after `y` where the square begins or ends, or the
	// counter's line changes.
	static int32 _NextOverlayEdge(const Layout& layout, int32 y);
	// Line `y` of the picture: the row of its class, with the square and
	// the counter in it (composed in fLine) where they cross the line.
	Source _ComposeLine(const Layout& layout, int32 rowClass, int32 y);
	// Each digit's rows as the counter shows them at this picture's height.
	void _PrepareGlyphs();
	// The counter's pixels of one band of its lines, into fLine (-1: its
	// margin).
	void _ComposeCounterLine(const Layout& layout, int32 glyphRow);
	// What the clip shows of `area`, from the pixels of `source` at the
	// same x.
	void _PaintArea(const Target& target, const Overlay& area, const Source& source) const;
	// Lines `top` to `end` - 1, pixels `left` to `right`, from `source`.
	void _PaintBand(const Target& target, int32 top, int32 end, int32 left, int32 right,
		const Source& source) const;
	// Whether lines of `count` bytes are written from registers.
	bool _FromRegisters(size_t count) const;
	static void _CopyBlocks(uint8* target, const uint8* block, size_t blockBytes, size_t total);

	typedef void (*CopyIntoLinesFunction)(
		uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count);

	float fBrightness;
	float fContrast;
	float fSaturation;
	int32 fPattern;
	bool fShowsCounter;

	// The prepared rows and the state they were made for.
	bool fValid;
	uint32 fWidth;
	uint32 fHeight;
	color_space fSpace;
	int32 fPixelSize;
	// How far into a cache line each prepared row starts.
	size_t fOffset;
	std::vector<uint8> fStorage;
	size_t fRowStride;
	uint8* fRows;
	// For each row class, a block of its rows one after another.
	std::vector<uint8> fBlockStorage;
	uint8* fBlocks;
	size_t fBlockBytes;
	size_t fBlockStride;
	// Copies runs into lines in the processor's widest moves.
	CopyIntoLinesFunction fCopyIntoLines;
	// How many moves of a line it holds in registers.
	int32 fChunksInRegisters;
	// A line of white for the square, and the line last composed.
	uint8* fWhiteLine;
	uint8* fLine;
	// A strip of `fGlyphStripBytes` for each row of each digit: the digit's
	// columns and the gap after them.
	std::vector<uint8> fGlyphStrips;
	size_t fGlyphStripBytes;
	uint8 fWhite[kPatternSize];
	uint8 fBlack[kPatternSize];
};

#endif
