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
// A band is copied on from about this far behind: close enough to stay in
// the first-level cache, far enough that the processor's string move runs
// at full speed (from a line or two behind, a few kilobytes, it ran at
// half speed on the processors measured).
const size_t kLongCopy = 16384;
const size_t kShortCopy = 256;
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

// Copies of a few hundred bytes at most, as the square, the counter and
// narrow clip runs have them, inline in 16-byte moves: a call of memcpy
// costs about as much as the bytes themselves there.
inline void
CopyBytes(uint8* target, const uint8* source, size_t count)
{
	if (count > kShortCopy) {
		memcpy(target, source, count);
		return;
	}
	if (count >= 16) {
		// The last move may overlap the one before it.
		for (size_t i = 0; i + 16 < count; i += 16)
			memcpy(target + i, source + i, 16);
		memcpy(target + count - 16, source + count - 16, 16);
		return;
	}
	if (count >= 8) {
		memcpy(target, source, 8);
		memcpy(target + count - 8, source + count - 8, 8);
		return;
	}
	for (size_t i = 0; i < count; i++)
		target[i] = source[i];
}


// Copies `count` bytes to `target` from `distance` bytes before it, in
// increasing order, so that where the two overlap the bytes behind repeat.
// On x86-64 that is one string move, which there costs about what a string
// store of the same bytes does: its source lies just behind what it writes,
// always in the first-level cache. Copies of their own, each from the last
// lines written, cost a fifth more and more at 8 and 16 bits.
inline void
CopyForward(uint8* target, size_t distance, size_t count)
{
#if defined(__x86_64__)
	const uint8* source = target - distance;
	asm volatile("rep movsb" : "+D"(target), "+S"(source), "+c"(count) : : "memory");
#else
	for (const uint8* source = target - distance; count > 0;) {
		size_t chunk = std::min(count, distance);
		memcpy(target, source, chunk);
		target += chunk;
		source += chunk;
		count -= chunk;
	}
#endif
}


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
	  fWhiteLine(nullptr),
	  fLine(nullptr),
	  fGlyphStripBytes(0),
	  fWhite(),
	  fBlack()
{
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
	// with the square composed into them, so that a band of whole lines
	// that follow each other in memory is one copy from a block of them.
	Target target = { static_cast<uint8*>(base), sizeAvailable, bytesPerRow, clip,
		static_cast<int32>(std::min<uint64>(lineCount, sizeAvailable / bytesPerRow + 1)) };
	int32 right = static_cast<int32>(lineWidth) - 1;
	for (int32 y = 0; y < target.lineCount;) {
		int32 end;
		int32 rowClass = _RowClass(y, &end);
		end = std::min(end, _NextOverlayEdge(layout, y));
		_PaintArea(target, Overlay { 0, y, right, end - 1 }, _ComposeLine(layout, rowClass, y));
		y = end;
	}
	// The counter is small: its bands are painted over the background,
	// which stays in long bands.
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
	return next;
}


TestPatternPainter::Source
TestPatternPainter::_ComposeLine(const Layout& layout, int32 rowClass, int32 y)
{
	const Overlay& square = layout.square;
	int32 left = std::max(square.left, 0);
	int32 right = std::min(square.right, static_cast<int32>(fWidth) - 1);
	if (y < square.top || y > square.bottom || left > right)
		return Source { _RowAt(rowClass), _BlockAt(rowClass) };

	memcpy(fLine, _RowAt(rowClass), size_t(fWidth) * fPixelSize);
	CopyBytes(fLine + size_t(left) * fPixelSize, fWhiteLine + size_t(left) * fPixelSize,
		size_t(right - left + 1) * fPixelSize);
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
		CopyBytes(fLine + offset, strip, std::min(fGlyphStripBytes, lineBytes - offset));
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
	if (count == target.bytesPerRow && whole - top > 1) {
		if (from.block != nullptr)
			_CopyBlocks(line, from.block, fBlockBytes, count * (whole - top));
		else
			_CopyOn(line, source, count, whole - top);
		line += size_t(whole - top) * count;
	} else {
		for (int32 y = top; y < whole; y++, line += target.bytesPerRow)
			CopyBytes(line, source, count);
	}
	if (whole == end)
		return;

	// A pixel cut by the end of the buffer is left alone entirely.
	size_t start = size_t(whole) * target.bytesPerRow + offset;
	if (start < target.size)
		memcpy(line, source, (target.size - start) / fPixelSize * fPixelSize);
}


void
TestPatternPainter::_CopyBlocks(uint8* target, const uint8* block, size_t blockBytes, size_t total)
{
	for (size_t done = 0; done < total; done += blockBytes)
		CopyLong(target + done, block, std::min(blockBytes, total - done));
}


void
TestPatternPainter::_CopyOn(uint8* target, const uint8* line, size_t lineBytes, int32 lineCount)
{
	// Identical lines that follow each other without a gap: the first from
	// the source, then copies of the lines already painted, doubling, until
	// they reach the distance from which the rest is copied on forward in
	// one move (a forward copy from a fixed distance behind repeats those
	// bytes): whole lines, as close to kLongCopy as they come.
	memcpy(target, line, lineBytes);
	size_t total = size_t(lineCount) * lineBytes;
	size_t distance = std::max(lineBytes, kLongCopy / lineBytes * lineBytes);
	size_t done = lineBytes;
	while (done < distance && done < total) {
		size_t chunk = std::min(std::min(done, distance - done), total - done);
		memcpy(target + done, target, chunk);
		done += chunk;
	}
	if (done < total)
		CopyForward(target + done, distance, total - done);
}
