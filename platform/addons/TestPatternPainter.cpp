#include "TestPatternPainter.h"

#include <algorithm>
#include <string.h>

#include "ClipData.h"
#include "PixelFormat.h"


namespace {

const int32 kMaxRowClasses = 4;
const int32 kGridSpacing = 32;
const int32 kSquareSpeed = 4;
const size_t kLineAlignment = 64;
// The widest move: one register of the widest processors, four of the
// narrowest.
const size_t kWideBytes = 64;
// Bands of whole lines are copied from blocks of identical lines about this
// size, small enough to stay in the first-level cache.
const size_t kBlockBytes = 32768;


// 75 % colour bars, left to right.
const rgb_color kBars[] = {
	{ 191, 191, 191, 255 },
	{ 191, 191, 0, 255 },
	{ 0, 191, 191, 255 },
	{ 0, 191, 0, 255 },
	{ 191, 0, 191, 255 },
	{ 191, 0, 0, 255 },
	{ 0, 0, 191, 255 },
};

// Digits of five columns and seven rows, the top row first, the leftmost
// column in bit 4.
const uint8 kDigits[10][7] = {
	{ 0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e },
	{ 0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e },
	{ 0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f },
	{ 0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e },
	{ 0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02 },
	{ 0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e },
	{ 0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e },
	{ 0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08 },
	{ 0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e },
	{ 0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c },
};


uint8
Clamp(float value)
{
	if (value <= 0)
		return 0;
	if (value >= 255)
		return 255;
	return static_cast<uint8>(value + 0.5f);
}


uint8
RampValue(int32 x, int32 width)
{
	return width > 1 ? static_cast<uint8>(x * 255 / (width - 1)) : 0;
}

// Copies in moves of kWideBytes, the last one overlapping the one before
// it: a call of memcpy costs about as much as the few hundred bytes of a
// clip run or the counter's strips. Always inlined, so that it takes the
// width of the registers of the function it is in.
template <size_t kWidth>
__attribute__((always_inline)) inline void
CopyWith(uint8* target, const uint8* source, size_t count)
{
	if constexpr (kWidth > 8) {
		if (count < kWidth) {
			CopyWith<kWidth / 2>(target, source, count);
			return;
		}
	} else if (count < kWidth) {
		for (size_t i = 0; i < count; i++)
			target[i] = source[i];
		return;
	}
	typedef uint8 Vector __attribute__((vector_size(kWidth)));
	Vector value;
	for (size_t i = 0; i + kWidth < count; i += kWidth) {
		memcpy(&value, source + i, kWidth);
		memcpy(target + i, &value, kWidth);
	}
	memcpy(&value, source + count - kWidth, kWidth);
	memcpy(target + count - kWidth, &value, kWidth);
}


// The same `count` bytes, at least kWideBytes, into `lineCount` lines
// `bytesPerRow` apart, from `kChunks` registers loaded once: stores alone,
// which into memory that the second-level cache holds are faster than a
// string store and a fifth faster than copies line by line.
template <int kChunks>
__attribute__((always_inline)) inline void
StoreIntoLines(
	uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count)
{
	typedef uint8 Vector __attribute__((vector_size(kWideBytes)));
	Vector values[kChunks];
	size_t last = count - kWideBytes;
#pragma GCC unroll 32
	for (int i = 0; i < kChunks - 1; i++)
		memcpy(&values[i], source + i * kWideBytes, kWideBytes);
	memcpy(&values[kChunks - 1], source + last, kWideBytes);
	for (int32 y = 0; y < lineCount; y++, target += bytesPerRow) {
#pragma GCC unroll 32
		for (int i = 0; i < kChunks - 1; i++)
			memcpy(target + i * kWideBytes, &values[i], kWideBytes);
		memcpy(target + last, &values[kChunks - 1], kWideBytes);
	}
}


// Line by line, in moves of kWideBytes.
__attribute__((always_inline)) inline void
CopyLines(uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count)
{
	for (int32 y = 0; y < lineCount; y++, target += bytesPerRow)
		CopyWith<kWideBytes>(target, source, count);
}


// StoreIntoLines of `chunks`, at most kChunks, else CopyLines.
template <int kChunks>
__attribute__((always_inline)) inline void
StoreIntoLinesOf(int chunks, uint8* target, size_t bytesPerRow, int32 lineCount,
	const uint8* source, size_t count)
{
	if (chunks == kChunks)
		StoreIntoLines<kChunks>(target, bytesPerRow, lineCount, source, count);
	else if constexpr (kChunks > 1)
		StoreIntoLinesOf<kChunks - 1>(chunks, target, bytesPerRow, lineCount, source, count);
	else
		CopyLines(target, bytesPerRow, lineCount, source, count);
}


// The same bytes into `lineCount` lines `bytesPerRow` apart: from
// registers where they hold them, with a few to spare, else copied line
// by line.
template <int kMaximumChunks>
__attribute__((always_inline)) inline void
CopyIntoLinesWith(
	uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count)
{
	size_t chunks = (count + kWideBytes - 1) / kWideBytes;
	if (lineCount > 1 && count >= kWideBytes && chunks <= kMaximumChunks) {
		StoreIntoLinesOf<kMaximumChunks>(
			static_cast<int>(chunks), target, bytesPerRow, lineCount, source, count);
	} else
		CopyLines(target, bytesPerRow, lineCount, source, count);
}


// Sixteen registers of 16 bytes.
const int kChunksInRegisters = 3;

void
CopyIntoLines(uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count)
{
	CopyIntoLinesWith<kChunksInRegisters>(target, bytesPerRow, lineCount, source, count);
}


#if defined(__x86_64__)
// The same in the wider registers of the processors that have them, where
// a move of kWideBytes is one instruction or two: 32 registers of 64
// bytes, or 16 of 32.
const int kChunksInRegisters512 = 24;
const int kChunksInRegisters256 = 7;

__attribute__((target("avx512f,avx512bw"))) void
CopyIntoLines512(
	uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count)
{
	CopyIntoLinesWith<kChunksInRegisters512>(target, bytesPerRow, lineCount, source, count);
}


__attribute__((target("avx2"))) void
CopyIntoLines256(
	uint8* target, size_t bytesPerRow, int32 lineCount, const uint8* source, size_t count)
{
	CopyIntoLinesWith<kChunksInRegisters256>(target, bytesPerRow, lineCount, source, count);
}
#endif


// A long copy from memory that no recent write touched, as one string move
// on x86-64.
inline void
CopyLong(uint8* target, const uint8* source, size_t count)
{
#if defined(__x86_64__)
	asm volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
#else
	memcpy(target, source, count);
#endif
}


// Whole pixels of the pattern from `target` on; a pixel's size divides the
// pattern's, so the pattern of repeated pixels is the same at every
// pixel's start.
void
FillPattern(uint8* target, size_t bytes, const uint8* pattern, size_t patternSize)
{
	for (; bytes >= patternSize; bytes -= patternSize, target += patternSize)
		memcpy(target, pattern, patternSize);
	for (size_t i = 0; i < bytes; i++)
		target[i] = pattern[i];
}

} // namespace


int32
TestPatternPainter::PixelSize(color_space space)
{
	return PixelFormat::BytesPerPixel(space);
}


TestPatternPainter::TestPatternPainter()
	: fBrightness(0),
	  fContrast(100),
	  fSaturation(100),
	  fPattern(kColorBars),
	  fShowsCounter(true),
	  fValid(false),
	  fWidth(0),
	  fHeight(0),
	  fSpace(B_NO_COLOR_SPACE),
	  fPixelSize(0),
	  fOffset(0),
	  fRowStride(0),
	  fRows(nullptr),
	  fBlocks(nullptr),
	  fBlockBytes(0),
	  fBlockStride(0),
	  fCopyIntoLines(CopyIntoLines),
	  fChunksInRegisters(kChunksInRegisters),
	  fWhiteLine(nullptr),
	  fLine(nullptr),
	  fGlyphStripBytes(0),
	  fWhite(),
	  fBlack()
{
#if defined(__x86_64__)
	if (__builtin_cpu_supports("avx512bw")) {
		fCopyIntoLines = CopyIntoLines512;
		fChunksInRegisters = kChunksInRegisters512;
	} else if (__builtin_cpu_supports("avx2")) {
		fCopyIntoLines = CopyIntoLines256;
		fChunksInRegisters = kChunksInRegisters256;
	}
#endif
}


void
TestPatternPainter::SetBrightness(float percent)
{
	fBrightness = std::clamp(percent, -100.0f, 100.0f);
	fValid = false;
}


void
TestPatternPainter::SetContrast(float percent)
{
	fContrast = std::clamp(percent, 0.0f, 200.0f);
	fValid = false;
}


void
TestPatternPainter::SetSaturation(float percent)
{
	fSaturation = std::clamp(percent, 0.0f, 200.0f);
	fValid = false;
}


status_t
TestPatternPainter::SetPattern(int32 pattern)
{
	if (pattern < 0 || pattern >= kPatternCount)
		return B_BAD_VALUE;
	fPattern = pattern;
	fValid = false;
	return B_OK;
}


void
TestPatternPainter::SetShowsCounter(bool showsCounter)
{
	fShowsCounter = showsCounter;
}


status_t
TestPatternPainter::Paint(void* base, size_t sizeAvailable, uint32 lineWidth, uint32 lineCount,
	uint32 bytesPerRow, color_space space, const BPrivate::ClipRuns* clip, uint32 frame)
{
	int32 pixelSize = PixelSize(space);
	// Rows narrower than the picture (a window wider than the screen) are
	// painted only through runs that keep within them.
	if (base == nullptr || pixelSize == 0 || lineWidth > B_INT16_MAX * 2u
		|| lineCount > B_INT16_MAX * 2u || bytesPerRow < uint32(pixelSize)
		|| (clip == nullptr && uint64(bytesPerRow) < uint64(lineWidth) * pixelSize)) {
		return B_BAD_VALUE;
	}
	if (lineWidth == 0 || lineCount == 0 || sizeAvailable == 0)
		return B_OK;

	// Where in a cache line the lines start, when they all start alike.
	size_t offset = bytesPerRow % kLineAlignment == 0
		? reinterpret_cast<uintptr_t>(base) % kLineAlignment
		: 0;
	try {
		_Prepare(lineWidth, lineCount, space, offset);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}

	Layout layout;
	_LayOut(frame, &layout);

	// Band by band, each band of identical lines: the background's rows
	// with the square and the counter composed into them, so that every
	// pixel is written once, and a band of whole lines of the background
	// alone that follow each other in memory is one copy from a block of
	// them.
	Target target = { static_cast<uint8*>(base), sizeAvailable, bytesPerRow, clip,
		static_cast<int32>(std::min<uint64>(lineCount, sizeAvailable / bytesPerRow + 1)) };
	int32 right = static_cast<int32>(lineWidth) - 1;
	size_t rowBytes = size_t(lineWidth) * fPixelSize;
	// Lines too long for registers are copied from blocks, the fastest
	// copy there: the square and the counter are painted over them after,
	// which costs less than copying their lines whole.
	bool overlaysInLines = _FromRegisters(rowBytes);
	Layout bands = layout;
	if (!overlaysInLines) {
		bands.square = Overlay { 0, 0, -1, -1 };
		bands.counter = Overlay { 0, 0, -1, -1 };
	}
	for (int32 y = 0; y < target.lineCount;) {
		int32 end;
		int32 rowClass = _RowClass(y, &end);
		end = std::min(end, _NextOverlayEdge(bands, y));
		_PaintArea(target, Overlay { 0, y, right, end - 1 }, _ComposeLine(bands, rowClass, y));
		y = end;
	}
	if (overlaysInLines)
		return B_OK;

	_PaintArea(target, layout.square, Source { fWhiteLine, nullptr });
	const Overlay& counter = layout.counter;
	for (int32 top = counter.top; top <= counter.bottom; top += layout.scale) {
		_ComposeCounterLine(layout, _GlyphRow(top, counter));
		_PaintArea(target, Overlay { counter.left, top, counter.right, top + layout.scale - 1 },
			Source { fLine, nullptr });
	}
	return B_OK;
}


void
TestPatternPainter::_LayOut(uint32 frame, Layout* layout) const
{
	int32 width = static_cast<int32>(fWidth);
	int32 height = static_cast<int32>(fHeight);

	// The square bounces from side to side, a few pixels every frame.
	int32 side = std::max(4, std::min(width, height) / 6);
	side = std::min(side, std::min(width, height));
	int32 travel = width - side;
	int32 position = 0;
	if (travel > 0) {
		position = static_cast<int32>((uint64(frame) * kSquareSpeed) % (2 * uint64(travel)));
		if (position > travel)
			position = 2 * travel - position;
	}
	Overlay& square = layout->square;
	square.left = position;
	square.right = position + side - 1;
	square.top = (height - side) / 2;
	square.bottom = square.top + side - 1;

	Overlay& counter = layout->counter;
	counter = { 0, 0, -1, -1 };
	layout->digits[0] = '\0';
	layout->scale = 1;
	if (!fShowsCounter)
		return;

	int32 count = 0;
	uint32 value = frame;
	char reversed[sizeof(layout->digits)];
	do {
		reversed[count++] = static_cast<char>('0' + value % 10);
		value /= 10;
	} while (value != 0);
	for (int32 i = 0; i < count; i++)
		layout->digits[i] = reversed[count - 1 - i];
	layout->digits[count] = '\0';

	int32 scale = std::max(1, height / 96);
	layout->scale = scale;
	counter.left = 2 * scale;
	counter.top = 2 * scale;
	counter.right = counter.left + (count * 6 + 1) * scale - 1;
	counter.bottom = counter.top + 9 * scale - 1;
}


void
TestPatternPainter::_Prepare(uint32 lineWidth, uint32 lineCount, color_space space, size_t offset)
{
	if (fValid && fWidth == lineWidth && fHeight == lineCount && fSpace == space
		&& fOffset == offset) {
		return;
	}

	fWidth = lineWidth;
	fHeight = lineCount;
	fSpace = space;
	fPixelSize = PixelSize(space);
	fOffset = offset;
	int32 width = static_cast<int32>(lineWidth);
	size_t rowBytes = size_t(width) * fPixelSize;
	// The prepared rows and the composed line in one block, each as far
	// into a cache line as the picture's lines are: a copy whose source
	// and target lie differently in their cache lines ran at two thirds of
	// the speed.
	size_t stride = (offset + rowBytes + kLineAlignment - 1) / kLineAlignment * kLineAlignment;
	fStorage.assign(stride * (kMaxRowClasses + 2) + kLineAlignment, 0);
	uintptr_t address = reinterpret_cast<uintptr_t>(fStorage.data());
	uint8* aligned
		= fStorage.data() + (kLineAlignment - address % kLineAlignment) % kLineAlignment + offset;
	fRowStride = stride;
	fRows = aligned;
	fWhiteLine = aligned + stride * kMaxRowClasses;
	fLine = fWhiteLine + stride;

	_Convert(_Adjust(make_color(255, 255, 255)), fWhite);
	_Convert(_Adjust(make_color(0, 0, 0)), fBlack);
	_Fill(fWhiteLine, 0, width - 1, fWhite);
	_PrepareGlyphs();

	uint8* rows[kMaxRowClasses];
	for (int32 i = 0; i < kMaxRowClasses; i++)
		rows[i] = fRows + stride * i;

	uint8 pixel[kPatternSize];
	switch (fPattern) {
		case kColorBars: {
			int32 barCount = sizeof(kBars) / sizeof(kBars[0]);
			for (int32 bar = 0; bar < barCount; bar++) {
				_Convert(_Adjust(kBars[bar]), pixel);
				_Fill(rows[0], bar * width / barCount, (bar + 1) * width / barCount - 1, pixel);
			}
			for (int32 x = 0; x < width; x++) {
				uint8 value = RampValue(x, width);
				_Convert(_Adjust(make_color(value, value, value)), pixel);
				_Fill(rows[1], x, x, pixel);
			}
			break;
		}

		case kGrid: {
			uint8 background[kPatternSize];
			_Convert(_Adjust(make_color(32, 32, 32)), background);
			_Fill(rows[0], 0, width - 1, background);
			for (int32 x = 0; x < width; x += kGridSpacing)
				_Fill(rows[0], x, x, fWhite);
			_Fill(rows[0], width - 1, width - 1, fWhite);
			_Fill(rows[1], 0, width - 1, fWhite);
			break;
		}

		case kRamps: {
			for (int32 x = 0; x < width; x++) {
				uint8 value = RampValue(x, width);
				const rgb_color colors[kMaxRowClasses] = { make_color(value, value, value),
					make_color(value, 0, 0), make_color(0, value, 0), make_color(0, 0, value) };
				for (int32 i = 0; i < kMaxRowClasses; i++) {
					_Convert(_Adjust(colors[i]), pixel);
					_Fill(rows[i], x, x, pixel);
				}
			}
			break;
		}
	}
	_PrepareBlocks(rows);
	fValid = true;
}


void
TestPatternPainter::_PrepareBlocks(uint8* const* rows)
{
	size_t rowBytes = size_t(fWidth) * fPixelSize;
	size_t lines = std::max<size_t>(1, kBlockBytes / rowBytes);
	fBlockBytes = lines * rowBytes;
	size_t stride = (fOffset + fBlockBytes + kLineAlignment - 1) / kLineAlignment * kLineAlignment;
	fBlockStorage.assign(stride * kMaxRowClasses + kLineAlignment, 0);
	uintptr_t address = reinterpret_cast<uintptr_t>(fBlockStorage.data());
	fBlocks = fBlockStorage.data() + (kLineAlignment - address % kLineAlignment) % kLineAlignment
		+ fOffset;
	fBlockStride = stride;
	for (int32 i = 0; i < kMaxRowClasses; i++) {
		uint8* block = fBlocks + stride * i;
		for (size_t line = 0; line < lines; line++)
			memcpy(block + line * rowBytes, rows[i], rowBytes);
	}
}


int32
TestPatternPainter::_RowClass(int32 y, int32* end) const
{
	int32 height = static_cast<int32>(fHeight);
	switch (fPattern) {
		case kColorBars: {
			int32 split = height * 3 / 4;
			*end = y < split ? split : height;
			return y < split ? 0 : 1;
		}
		case kGrid:
			if (y % kGridSpacing == 0 || y == height - 1) {
				*end = y + 1;
				return 1;
			}
			*end = std::min((y / kGridSpacing + 1) * kGridSpacing, height - 1);
			return 0;
		case kRamps: {
			int32 rowClass = static_cast<int32>(int64(y) * kMaxRowClasses / height);
			// The first line of the next class.
			*end = static_cast<int32>(
				(int64(rowClass + 1) * height + kMaxRowClasses - 1) / kMaxRowClasses);
			return rowClass;
		}
	}
	*end = height;
	return 0;
}


rgb_color
TestPatternPainter::_Adjust(rgb_color color) const
{
	float red = color.red;
	float green = color.green;
	float blue = color.blue;
	float luma = 0.299f * red + 0.587f * green + 0.114f * blue;
	float saturation = fSaturation / 100.0f;
	float contrast = fContrast / 100.0f;
	float brightness = fBrightness / 100.0f * 128.0f;
	auto adjust = [&](float value) {
		value = luma + (value - luma) * saturation;
		value = (value - 128.0f) * contrast + 128.0f;
		return Clamp(value + brightness);
	};
	return make_color(adjust(red), adjust(green), adjust(blue));
}


void
TestPatternPainter::_Convert(rgb_color color, uint8* pixel) const
{
	switch (fSpace) {
		case B_RGB32:
			pixel[0] = color.blue;
			pixel[1] = color.green;
			pixel[2] = color.red;
			pixel[3] = 255;
			break;
		case B_RGB16: {
			uint16 value
				= uint16((color.red >> 3) << 11 | (color.green >> 2) << 5 | color.blue >> 3);
			pixel[0] = static_cast<uint8>(value);
			pixel[1] = static_cast<uint8>(value >> 8);
			break;
		}
		case B_RGB15: {
			uint16 value
				= uint16((color.red >> 3) << 10 | (color.green >> 3) << 5 | color.blue >> 3);
			pixel[0] = static_cast<uint8>(value);
			pixel[1] = static_cast<uint8>(value >> 8);
			break;
		}
		case B_CMAP8:
			pixel[0] = system_colors()->index_map[(color.red >> 3) << 10 | (color.green >> 3) << 5
				| color.blue >> 3];
			break;
		default:
			return;
	}
	for (int32 i = fPixelSize; i < kPatternSize; i++)
		pixel[i] = pixel[i - fPixelSize];
}


void
TestPatternPainter::_Fill(uint8* row, int32 left, int32 right, const uint8* pattern) const
{
	left = std::max(left, 0);
	right = std::min(right, static_cast<int32>(fWidth) - 1);
	if (left > right)
		return;
	FillPattern(row + size_t(left) * fPixelSize, size_t(right - left + 1) * fPixelSize, pattern,
		kPatternSize);
}


int32
TestPatternPainter::_NextOverlayEdge(const Layout& layout, int32 y)
{
	int32 next = B_INT32_MAX;
	auto consider = [&](int32 edge) {
		if (edge > y && edge < next)
			next = edge;
	};
	consider(layout.square.top);
	consider(layout.square.bottom + 1);
	// The counter changes every `scale` lines.
	const Overlay& counter = layout.counter;
	if (y < counter.top)
		consider(counter.top);
	else if (y <= counter.bottom)
		consider(counter.top + ((y - counter.top) / layout.scale + 1) * layout.scale);
	return next;
}


TestPatternPainter::Source
TestPatternPainter::_ComposeLine(const Layout& layout, int32 rowClass, int32 y)
{
	const Overlay& square = layout.square;
	int32 left = std::max(square.left, 0);
	int32 right = std::min(square.right, static_cast<int32>(fWidth) - 1);
	bool crossesSquare = y >= square.top && y <= square.bottom && left <= right;
	bool crossesCounter = y >= layout.counter.top && y <= layout.counter.bottom;
	if (!crossesSquare && !crossesCounter)
		return Source { _RowAt(rowClass), _BlockAt(rowClass) };

	memcpy(fLine, _RowAt(rowClass), size_t(fWidth) * fPixelSize);
	if (crossesSquare) {
		memcpy(fLine + size_t(left) * fPixelSize, fWhiteLine + size_t(left) * fPixelSize,
			size_t(right - left + 1) * fPixelSize);
	}
	if (crossesCounter)
		_ComposeCounterLine(layout, _GlyphRow(y, layout.counter));
	return Source { fLine, nullptr };
}


int32
TestPatternPainter::_GlyphRow(int32 y, const Overlay& counter)
{
	// -1 in the counter's margins, else the row of the digits' glyphs.
	int32 scale = (counter.bottom - counter.top + 1) / 9;
	int32 offset = y - counter.top - scale;
	if (offset < 0 || offset / scale >= 7)
		return -1;
	return offset / scale;
}


void
TestPatternPainter::_PrepareGlyphs()
{
	// Each digit's row in the counter is its five columns and the gap
	// after them, `scale` pixels each.
	int32 scale = std::max(1, static_cast<int32>(fHeight) / 96);
	fGlyphStripBytes = size_t(6 * scale) * fPixelSize;
	fGlyphStrips.assign(fGlyphStripBytes * 10 * 7, 0);
	size_t columnBytes = size_t(scale) * fPixelSize;
	for (int32 digit = 0; digit < 10; digit++) {
		for (int32 glyphRow = 0; glyphRow < 7; glyphRow++) {
			uint8* strip = fGlyphStrips.data() + fGlyphStripBytes * (digit * 7 + glyphRow);
			uint8 bits = kDigits[digit][glyphRow];
			for (int32 column = 0; column < 6; column++) {
				bool lit = column < 5 && (bits & (0x10 >> column)) != 0;
				FillPattern(
					strip + column * columnBytes, columnBytes, lit ? fWhite : fBlack, kPatternSize);
			}
		}
	}
}


void
TestPatternPainter::_ComposeCounterLine(const Layout& layout, int32 glyphRow)
{
	const Overlay& counter = layout.counter;
	if (glyphRow < 0) {
		_Fill(fLine, counter.left, counter.right, fBlack);
		return;
	}
	// The margin at the left, then each digit's strip, as far as the
	// picture is wide.
	int32 scale = layout.scale;
	_Fill(fLine, counter.left, counter.left + scale - 1, fBlack);
	size_t lineBytes = size_t(fWidth) * fPixelSize;
	size_t offset = size_t(counter.left + scale) * fPixelSize;
	for (int32 i = 0; layout.digits[i] != '\0' && offset < lineBytes; i++) {
		const uint8* strip
			= fGlyphStrips.data() + fGlyphStripBytes * ((layout.digits[i] - '0') * 7 + glyphRow);
		CopyWith<kWideBytes>(fLine + offset, strip, std::min(fGlyphStripBytes, lineBytes - offset));
		offset += fGlyphStripBytes;
	}
}


void
TestPatternPainter::_PaintArea(
	const Target& target, const Overlay& area, const Source& source) const
{
	int32 width = static_cast<int32>(fWidth);
	int32 left = std::max(area.left, 0);
	int32 right = std::min(area.right, width - 1);
	int32 top = std::max(area.top, 0);
	int32 end = std::min(area.bottom + 1, target.lineCount);
	if (left > right || top >= end)
		return;
	if (target.clip == nullptr) {
		_PaintBand(target, top, end, left, right, source);
		return;
	}

	// The groups are sorted from the top: skip those above the area.
	const BPrivate::ClipRuns& clip = *target.clip;
	int32 first = 0;
	for (int32 count = clip.CountGroups(); count > 0;) {
		int32 half = count / 2;
		const BPrivate::ClipLineGroup& group = clip.GroupAt(first + half);
		if (int64(group.top) + group.lineCount <= top) {
			first += half + 1;
			count -= half + 1;
		} else
			count = half;
	}
	for (int32 index = first; index < clip.CountGroups(); index++) {
		const BPrivate::ClipLineGroup& group = clip.GroupAt(index);
		if (group.top >= end)
			break;
		int32 groupTop = std::max(group.top, top);
		int32 groupEnd
			= static_cast<int32>(std::min<int64>(int64(group.top) + group.lineCount, end));
		const BPrivate::ClipSpan* spans = clip.SpansOf(group);
		for (int32 i = 0; i < group.spanCount; i++) {
			int32 spanLeft = std::max(spans[i].left, left);
			int32 spanRight = std::min(spans[i].right, right);
			if (spanLeft <= spanRight)
				_PaintBand(target, groupTop, groupEnd, spanLeft, spanRight, source);
		}
	}
}


void
TestPatternPainter::_PaintBand(
	const Target& target, int32 top, int32 end, int32 left, int32 right, const Source& from) const
{
	size_t offset = size_t(left) * fPixelSize;
	size_t count = size_t(right - left + 1) * fPixelSize;
	const uint8* source = from.line + offset;
	// The lines that lie whole inside the available size, then the one
	// that its end may cut.
	int32 whole = end;
	if (uint64(end - 1) * target.bytesPerRow + offset + count > target.size) {
		whole = target.size < offset + count
			? 0
			: static_cast<int32>((target.size - offset - count) / target.bytesPerRow + 1);
		whole = std::clamp(whole, top, end);
	}
	uint8* line = target.base + size_t(top) * target.bytesPerRow + offset;
	if (from.block != nullptr && count == target.bytesPerRow && whole - top > 1
		&& !_FromRegisters(count)) {
		_CopyBlocks(line, from.block, fBlockBytes, count * (whole - top));
		line += size_t(whole - top) * count;
	} else if (whole > top) {
		fCopyIntoLines(line, target.bytesPerRow, whole - top, source, count);
		line += size_t(whole - top) * target.bytesPerRow;
	}
	if (whole == end)
		return;

	// A pixel cut by the end of the buffer is left alone entirely.
	size_t start = size_t(whole) * target.bytesPerRow + offset;
	if (start < target.size)
		memcpy(line, source, (target.size - start) / fPixelSize * fPixelSize);
}


bool
TestPatternPainter::_FromRegisters(size_t count) const
{
	return count >= kWideBytes
		&& (count + kWideBytes - 1) / kWideBytes <= size_t(fChunksInRegisters);
}


void
TestPatternPainter::_CopyBlocks(uint8* target, const uint8* block, size_t blockBytes, size_t total)
{
	for (size_t done = 0; done < total; done += blockBytes)
		CopyLong(target + done, block, std::min(blockBytes, total - done));
}
