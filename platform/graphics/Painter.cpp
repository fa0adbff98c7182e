/*
 * Draws rectangles, lines, round rectangles, polygons, pixel copies, images and text into a pixel
 * buffer in memory. Shapes are first turned into a BRegion of whole pixels, which _Fill cuts to
 * fClipping and writes box by box; images and text go through pixman with fClipping set on fImage
 * for that call only; CopyBits moves bytes directly. fClipping stays within the buffer's bounds,
 * and the unchecked memory writes rely on that. If construction fails, fStatus makes the drawing
 * calls do nothing.
 */
#include "Painter.h"

#include <algorithm>
#include <math.h>
#include <pixman.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

#include "FontEngine.h"
#include "PixelFormat.h"


namespace {

// Converting NaN or a float beyond int32 to an integer is undefined, so NaN becomes 0 and large
// values stop at 1048576 either way.
int32
FloorToPixel(float value)
{
	if (isnan(value))
		return 0;
	// Far outside any screen, but small enough that walking a line across
	// the whole range stays quick.
	if (value < -(1 << 20))
		return -(1 << 20);
	if (value > (1 << 20))
		return 1 << 20;
	return (int32)floorf(value);
}


pixman_color_t
PixmanColor(rgb_color color)
{
	pixman_color_t result;
	// A factor of 257 spreads 8 bits over 16 exactly: 255 becomes 65535. The colour's own alpha is
	// ignored and text is drawn opaque.
	result.red = (uint16)(color.red * 257);
	result.green = (uint16)(color.green * 257);
	result.blue = (uint16)(color.blue * 257);
	result.alpha = 0xffff;
	return result;
}


// One box per run of pixels on a row, in row order.
class RowBoxes {
public:
	// Takes inclusive pixel columns and stores a half-open box, so 3 to 6 on row 2 becomes x 3..7,
	// y 2..3. An empty span is dropped, which lets callers pass crossed ends.
	void Add(int32 left, int32 right, int32 y)
	{
		if (left > right)
			return;
		fBoxes.push_back(pixman_box32_t { left, y, right + 1, y + 1 });
	}

	BRegion Region() const
	{
		BRegion region;
		if (!fBoxes.empty()) {
			// The new region already owns an initialised pixman region, which is released before
			// pixman_region32_init_rects writes over it.
			pixman_region32_fini(region.PixmanRegion());
			pixman_region32_init_rects(region.PixmanRegion(), fBoxes.data(), (int)fBoxes.size());
		}
		return region;
	}

private:
	std::vector<pixman_box32_t> fBoxes;
};

}


Painter::Painter(const PixelBuffer& buffer)
	: fBuffer(buffer),
	  fStatus(B_OK),
	  fImage(nullptr),
	  fHighColor(make_color(0, 0, 0)),
	  fLowColor(make_color(255, 255, 255))
{
	// pixman addresses rows as 32-bit words, and _FillBox passes the row length in such words, so
	// both the start and the row length must be multiples of 4.
	if (!fBuffer.IsValid() || fBuffer.bytesPerRow % 4 != 0 || ((uintptr_t)fBuffer.bits & 3) != 0) {
		fStatus = B_BAD_VALUE;
		return;
	}
	fImage = pixman_image_create_bits(PixelFormat::PixmanFormat(fBuffer.space), fBuffer.width,
		fBuffer.height, (uint32_t*)fBuffer.bits, fBuffer.bytesPerRow);
	if (fImage == nullptr) {
		fStatus = B_NO_MEMORY;
		return;
	}
	// An 8-bit image holds palette indices, which pixman can only convert with the table attached.
	if (fBuffer.space == B_CMAP8)
		pixman_image_set_indexed(fImage, PixelFormat::SystemIndexed());
	fBounds.Set(fBuffer.Bounds());
	fClipping = fBounds;
}


Painter::~Painter()
{
	if (fImage != nullptr)
		pixman_image_unref(fImage);
}


// Replaces the previous clipping rather than narrowing it; null opens the whole buffer. Cutting to
// fBounds here is what keeps later writes inside the buffer.
void
Painter::SetClipping(const BRegion* region)
{
	fClipping = fBounds;
	if (region != nullptr)
		fClipping.IntersectWith(region);
}


void
Painter::_FillBox(int32 left, int32 top, int32 right, int32 bottom, uint32 pixel)
{
	int32 bpp = PixelFormat::BytesPerPixel(fBuffer.space) * 8;
	// right and bottom are exclusive. pixman_fill returns false when it cannot do the fill itself,
	// and the loop below then writes the same box.
	if (pixman_fill((uint32_t*)fBuffer.bits, fBuffer.bytesPerRow / 4, bpp, left, top, right - left,
			bottom - top, pixel)) {
		return;
	}
	for (int32 y = top; y < bottom; y++) {
		uint8* row = fBuffer.RowAt(y);
		switch (bpp) {
			case 32:
				std::fill((uint32*)row + left, (uint32*)row + right, pixel);
				break;
			case 16:
				std::fill((uint16*)row + left, (uint16*)row + right, (uint16)pixel);
				break;
			default:
				memset(row + left, (int)pixel, (size_t)(right - left));
				break;
		}
	}
}


void
Painter::_Fill(const BRegion& shape, rgb_color color)
{
	if (fStatus != B_OK)
		return;
	BRegion region(shape);
	region.IntersectWith(&fClipping);
	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(region.PixmanRegion(), &count);
	uint32 pixel = PixelFormat::PixelFor(fBuffer.space, color);
	for (int i = 0; i < count; i++)
		_FillBox(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2, pixel);
}


void
Painter::FillRect(BRect rect)
{
	FillRect(rect, fHighColor);
}


void
Painter::FillRect(BRect rect, rgb_color color)
{
	_Fill(BRegion(rect), color);
}


void
Painter::FillRegion(const BRegion& region)
{
	_Fill(region, fHighColor);
}


void
Painter::FillRegion(const BRegion& region, rgb_color color)
{
	_Fill(region, color);
}


void
Painter::StrokeRect(BRect rect)
{
	StrokeRect(rect, fHighColor);
}


void
Painter::StrokeRect(BRect rect, rgb_color color)
{
	clipping_rect pixels = BRegion::ToClippingRect(rect);
	if (pixels.right < pixels.left || pixels.bottom < pixels.top)
		return;
	BRegion outline(pixels);
	clipping_rect inside = { pixels.left + 1, pixels.top + 1, pixels.right - 1, pixels.bottom - 1 };
	outline.Exclude(inside);
	_Fill(outline, color);
}


void
Painter::StrokeLine(BPoint from, BPoint to)
{
	StrokeLine(from, to, fHighColor);
}


void
Painter::StrokeLine(BPoint from, BPoint to, rgb_color color)
{
	int32 x0 = FloorToPixel(from.x);
	int32 y0 = FloorToPixel(from.y);
	int32 x1 = FloorToPixel(to.x);
	int32 y1 = FloorToPixel(to.y);
	// Always walk from the upper (then left) end, so that a line and its
	// reverse set the same pixels.
	if (y1 < y0 || (y1 == y0 && x1 < x0)) {
		std::swap(x0, x1);
		std::swap(y0, y1);
	}
	if (x0 == x1 || y0 == y1) {
		_Fill(BRegion(clipping_rect { std::min(x0, x1), y0, std::max(x0, x1), y1 }), color);
		return;
	}

	// Only the part that can reach the clipping is walked.
	clipping_rect clip = fClipping.FrameInt();
	if (clip.right < clip.left)
		return;

	// Bresenham's walk: error tracks how far the pixels stray from the true line, and each row's
	// pixels are gathered into one run. From 0,0 to 4,2, dx is 4, dy is 2 and error starts at 2,
	// giving runs 0-1, 2-3 and 4 on rows 0, 1 and 2.
	int64 dx = std::abs((int64)x1 - x0);
	int64 dy = (int64)y1 - y0;
	int32 stepX = x1 > x0 ? 1 : -1;
	int64 error = dx - dy;
	int32 x = x0;
	int32 y = y0;
	int32 runStart = x;
	RowBoxes boxes;
	while (true) {
		bool last = x == x1 && y == y1;
		int64 doubled = 2 * error;
		bool stepRow = last || doubled < dx;
		if (stepRow) {
			if (y >= clip.top && y <= clip.bottom)
				boxes.Add(std::min(runStart, x), std::max(runStart, x), y);
			// y only grows, so nothing past the clipping's last row can show.
			if (last || y >= clip.bottom)
				break;
		}
		if (doubled > -dy) {
			error -= dy;
			x += stepX;
		}
		if (doubled < dx) {
			error += dx;
			y++;
		}
		if (stepRow)
			runStart = x;
	}
	_Fill(boxes.Region(), color);
}


BRegion
Painter::_RoundRectShape(BRect rect, float xRadius, float yRadius) const
{
	clipping_rect pixels = BRegion::ToClippingRect(rect);
	if (pixels.right < pixels.left || pixels.bottom < pixels.top)
		return BRegion();

	// The shape covers the pixel squares from left to right + 1; a pixel
	// belongs to it when its centre does.
	float left = pixels.left;
	float top = pixels.top;
	float right = pixels.right + 1.0f;
	float bottom = pixels.bottom + 1.0f;
	// Radii are held to half the size so that opposite corners meet at most, and NaN counts as 0.
	// Below half a pixel no corner pixel would be lost, so the plain rectangle is used.
	float rx = std::clamp(isnan(xRadius) ? 0 : xRadius, 0.0f, (right - left) / 2);
	float ry = std::clamp(isnan(yRadius) ? 0 : yRadius, 0.0f, (bottom - top) / 2);
	if (rx < 0.5f || ry < 0.5f)
		return BRegion(pixels);

	RowBoxes boxes;
	clipping_rect clip = fClipping.FrameInt();
	int32 firstRow = std::max(pixels.top, clip.top);
	int32 lastRow = std::min(pixels.bottom, clip.bottom);
	for (int32 y = firstRow; y <= lastRow; y++) {
		float centre = y + 0.5f;
		float dy = 0;
		if (centre < top + ry)
			dy = top + ry - centre;
		else if (centre > bottom - ry)
			dy = centre - (bottom - ry);
		float inset = 0;
		if (dy > 0) {
			float ratio = dy / ry;
			// The inset comes from the ellipse equation. For a 10 by 10 square with radii 5, row 0
			// has its centre at 0.5, so dy is 4.5, the inset about 2.82, and pixels 3 to 6 are
			// kept.
			inset = rx - rx * sqrtf(std::max(0.0f, 1 - ratio * ratio));
		}
		int32 first = (int32)ceilf(left + inset - 0.5f);
		int32 last = (int32)floorf(right - inset - 0.5f);
		boxes.Add(first, last, y);
	}
	return boxes.Region();
}


void
Painter::FillRoundRect(BRect rect, float xRadius, float yRadius)
{
	_Fill(_RoundRectShape(rect, xRadius, yRadius), fHighColor);
}


void
Painter::StrokeRoundRect(BRect rect, float xRadius, float yRadius)
{
	BRegion outline = _RoundRectShape(rect, xRadius, yRadius);
	// The inner shape has radii one smaller, which keeps the band about one pixel wide round the
	// corners; negative radii are clamped to 0 in _RoundRectShape.
	BRegion inside = _RoundRectShape(rect.InsetByCopy(1, 1), xRadius - 1, yRadius - 1);
	outline.Exclude(&inside);
	_Fill(outline, fHighColor);
}


// Fills one span per row, so the outline must be convex: a notch along a row would be filled over.
// Fewer than one point gives an empty region.
BRegion
Painter::_ConvexShape(const BPoint* points, int32 count) const
{
	if (points == nullptr || count < 1)
		return BRegion();

	// Points name pixels, so pixel centres sit on whole coordinates; each
	// row takes the span between the outermost edge crossings.
	float minY = points[0].y;
	float maxY = points[0].y;
	for (int32 i = 1; i < count; i++) {
		minY = std::min(minY, points[i].y);
		maxY = std::max(maxY, points[i].y);
	}
	clipping_rect clip = fClipping.FrameInt();
	int32 firstRow = std::max(FloorToPixel(ceilf(minY)), clip.top);
	int32 lastRow = std::min(FloorToPixel(floorf(maxY)), clip.bottom);

	RowBoxes boxes;
	for (int32 y = firstRow; y <= lastRow; y++) {
		float low = INFINITY;
		float high = -INFINITY;
		for (int32 i = 0; i < count; i++) {
			BPoint a = points[i];
			BPoint b = points[(i + 1) % count];
			// An edge counts when the row touches either end, so corners that lie on a row are
			// included.
			if ((y < a.y && y < b.y) || (y > a.y && y > b.y))
				continue;
			if (a.y == b.y) {
				low = std::min({ low, a.x, b.x });
				high = std::max({ high, a.x, b.x });
				continue;
			}
			// For the triangle 0,0 4,0 0,4, row 2 meets the slanted edge at 4 - 4 * 2/4 = 2 and
			// the upright edge at 0, so pixels 0 to 2 are filled.
			float x = a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y));
			low = std::min(low, x);
			high = std::max(high, x);
		}
		if (low > high)
			continue;
		// A hair of tolerance keeps crossings that land on whole pixels.
		boxes.Add(FloorToPixel(ceilf(low - 1e-4f)), FloorToPixel(floorf(high + 1e-4f)), y);
	}
	return boxes.Region();
}


void
Painter::FillTriangle(BPoint first, BPoint second, BPoint third)
{
	BPoint points[3] = { first, second, third };
	_Fill(_ConvexShape(points, 3), fHighColor);
}


void
Painter::FillPolygon(const BPoint* points, int32 count)
{
	_Fill(_ConvexShape(points, count), fHighColor);
}


// Only the destination's top-left corner matters; its size is ignored and nothing is scaled.
// Pixels whose source lies outside the buffer are not copied, and the target keeps what it had
// there.
void
Painter::CopyBits(BRect source, BRect destination)
{
	if (fStatus != B_OK)
		return;
	clipping_rect from = BRegion::ToClippingRect(source);
	clipping_rect to = BRegion::ToClippingRect(destination);
	int32 dx = to.left - from.left;
	int32 dy = to.top - from.top;

	// Where the pixels go: inside the clipping, the moved source and the
	// moved buffer (so that every source pixel exists).
	BRegion region(clipping_rect { from.left, from.top, from.right, from.bottom });
	region.IntersectWith(&fBounds);
	region.OffsetBy(dx, dy);
	region.IntersectWith(clipping_rect {
		to.left, to.top, to.left + (from.right - from.left), to.top + (from.bottom - from.top) });
	region.IntersectWith(&fClipping);

	int count = 0;
	const pixman_box32_t* boxes = pixman_region32_rectangles(region.PixmanRegion(), &count);
	if (count == 0 || (dx == 0 && dy == 0))
		return;
	int32 pixelSize = PixelFormat::BytesPerPixel(fBuffer.space);

	// Bands come top to bottom and boxes left to right. Moving down, rows
	// go bottom first; moving right, boxes within a row go right first, so
	// that no pixel is read after it has been overwritten.
	int bandStart = dy > 0 ? count - 1 : 0;
	while (bandStart >= 0 && bandStart < count) {
		int bandEnd = bandStart;
		int step = dy > 0 ? -1 : 1;
		// Boxes in a pixman region that share y1 also share y2, so a band can be copied row by row
		// as a unit.
		while (bandEnd + step >= 0 && bandEnd + step < count
			&& boxes[bandEnd + step].y1 == boxes[bandStart].y1) {
			bandEnd += step;
		}
		int first = std::min(bandStart, bandEnd);
		int last = std::max(bandStart, bandEnd);
		int32 top = boxes[first].y1;
		int32 bottom = boxes[first].y2;
		for (int32 row = 0; row < bottom - top; row++) {
			int32 y = dy > 0 ? bottom - 1 - row : top + row;
			uint8* target = fBuffer.RowAt(y);
			const uint8* origin = fBuffer.RowAt(y - dy);
			for (int index = 0; index <= last - first; index++) {
				const pixman_box32_t& box = boxes[dx > 0 ? last - index : first + index];
				// memmove, because a box shifted sideways by less than its width overlaps its own
				// source.
				memmove(target + (ptrdiff_t)box.x1 * pixelSize,
					origin + (ptrdiff_t)(box.x1 - dx) * pixelSize,
					(size_t)(box.x2 - box.x1) * pixelSize);
			}
		}
		bandStart = bandEnd + step;
	}
}


void
Painter::DrawPixels(const PixelBuffer& source, BRect sourceRect, BPoint destination)
{
	if (fStatus != B_OK)
		return;
	pixman_image_t* image = _SourceImage(source);
	if (image == nullptr)
		return;

	clipping_rect from = BRegion::ToClippingRect(sourceRect);
	from.left = std::max(from.left, 0);
	from.top = std::max(from.top, 0);
	from.right = std::min(from.right, source.width - 1);
	from.bottom = std::min(from.bottom, source.height - 1);
	// When the source rectangle starts outside the image, the target moves by what was cut off: a
	// left of -3 becomes 0 and x grows by 3.
	int32 x = FloorToPixel(destination.x) + (from.left - BRegion::ToClippingRect(sourceRect).left);
	int32 y = FloorToPixel(destination.y) + (from.top - BRegion::ToClippingRect(sourceRect).top);
	if (from.right >= from.left && from.bottom >= from.top) {
		pixman_image_set_clip_region32(fImage, fClipping.PixmanRegion());
		pixman_image_composite32(PIXMAN_OP_SRC, image, nullptr, fImage, from.left, from.top, 0, 0,
			x, y, from.right - from.left + 1, from.bottom - from.top + 1);
		pixman_image_set_clip_region32(fImage, nullptr);
	}
	pixman_image_unref(image);
}


void
Painter::DrawPixels(const PixelBuffer& source, BRect sourceRect, BRect destinationRect)
{
	if (fStatus != B_OK)
		return;
	clipping_rect from = BRegion::ToClippingRect(sourceRect);
	clipping_rect to = BRegion::ToClippingRect(destinationRect);
	int32 fromWidth = from.right - from.left + 1;
	int32 fromHeight = from.bottom - from.top + 1;
	int32 toWidth = to.right - to.left + 1;
	int32 toHeight = to.bottom - to.top + 1;
	if (fromWidth <= 0 || fromHeight <= 0 || toWidth <= 0 || toHeight <= 0)
		return;
	pixman_image_t* image = _SourceImage(source);
	if (image == nullptr)
		return;

	// From a destination pixel's centre, relative to the destination's
	// corner, to the source pixel under it.
	pixman_transform_t transform;
	pixman_transform_init_identity(&transform);
	// The scale is source size over destination size in 16.16 fixed point. Stretching 2 pixels to
	// 4 gives 0.5: target pixel 1, centre 1.5, reads 0.75, source pixel 0, and pixel 2 reads 1.25,
	// source pixel 1.
	transform.matrix[0][0] = (pixman_fixed_t)((int64)fromWidth * pixman_fixed_1 / toWidth);
	transform.matrix[1][1] = (pixman_fixed_t)((int64)fromHeight * pixman_fixed_1 / toHeight);
	transform.matrix[0][2] = pixman_int_to_fixed(from.left);
	transform.matrix[1][2] = pixman_int_to_fixed(from.top);
	pixman_image_set_transform(image, &transform);
	pixman_image_set_filter(image, PIXMAN_FILTER_NEAREST, nullptr, 0);
	// Pixels outside the source repeat its edge rather than come out black.
	pixman_image_set_repeat(image, PIXMAN_REPEAT_PAD);

	pixman_image_set_clip_region32(fImage, fClipping.PixmanRegion());
	pixman_image_composite32(
		PIXMAN_OP_SRC, image, nullptr, fImage, 0, 0, 0, 0, to.left, to.top, toWidth, toHeight);
	pixman_image_set_clip_region32(fImage, nullptr);
	pixman_image_unref(image);
}


// Wraps the caller's pixels without copying, so they must outlive the image, which the caller must
// unref. Returns null for a buffer whose start or row length is not a multiple of 4.
pixman_image_t*
Painter::_SourceImage(const PixelBuffer& source)
{
	if (!source.IsValid() || source.bytesPerRow % 4 != 0 || ((uintptr_t)source.bits & 3) != 0)
		return nullptr;
	pixman_image_t* image = pixman_image_create_bits(PixelFormat::PixmanFormat(source.space),
		source.width, source.height, (uint32_t*)source.bits, source.bytesPerRow);
	if (image != nullptr && source.space == B_CMAP8)
		pixman_image_set_indexed(image, PixelFormat::SystemIndexed());
	return image;
}


BPoint
Painter::DrawString(const char* text, BPoint baseline, const BFont& font)
{
	if (text == nullptr)
		return baseline;
	return DrawString(text, (int32)strlen(text), baseline, font);
}


// Returns the pen position after the text so that calls can be chained, even when everything was
// clipped away; with a failed painter or no text the baseline comes back unchanged.
BPoint
Painter::DrawString(const char* text, int32 length, BPoint baseline, const BFont& font)
{
	if (fStatus != B_OK || text == nullptr || length <= 0)
		return baseline;

	std::vector<PlacedGlyph> glyphs;
	FontEngine::Default().LayoutString(font.FaceId(), font.Size(), text, length, &glyphs);
	float width = font.StringWidth(text, length);

	clipping_rect clip = fClipping.FrameInt();
	if (!glyphs.empty() && clip.right >= clip.left) {
		pixman_color_t color = PixmanColor(fHighColor);
		pixman_image_t* solid = pixman_image_create_solid_fill(&color);
		pixman_image_set_clip_region32(fImage, fClipping.PixmanRegion());
		int32 baselineY = FloorToPixel(baseline.y);
		for (const PlacedGlyph& placed : glyphs) {
			const FontGlyph& glyph = *placed.glyph;
			// Each pen position is rounded from the exact sum, so rounding errors do not build up
			// along the line; a pen at 10.6 draws at 11.
			int32 x = FloorToPixel(baseline.x + placed.x + 0.5f) + glyph.left;
			int32 y = baselineY - glyph.top;
			if (x > clip.right || y > clip.bottom || x + glyph.width <= clip.left
				|| y + glyph.height <= clip.top) {
				continue;
			}
			// pixman only reads the mask; the glyph stays shared and const.
			pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, glyph.width, glyph.height,
				(uint32_t*)const_cast<uint8*>(glyph.coverage.data()), glyph.pitch);
			if (mask == nullptr)
				continue;
			// The coverage mask weights the solid colour, so edge pixels blend with what is
			// already there.
			pixman_image_composite32(
				PIXMAN_OP_OVER, solid, mask, fImage, 0, 0, 0, 0, x, y, glyph.width, glyph.height);
			pixman_image_unref(mask);
		}
		pixman_image_set_clip_region32(fImage, nullptr);
		pixman_image_unref(solid);
	}
	return BPoint(baseline.x + width, baseline.y);
}
