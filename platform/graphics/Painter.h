#ifndef PAINTER_H
#define PAINTER_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Rect.h>
#include <Region.h>

#include "PixelBuffer.h"

typedef union pixman_image pixman_image_t;

// Draws into a pixel buffer in one of the screen's colour spaces, never
// outside its clipping region (which is always cut to the buffer).
//
// Coordinates name pixels: FillRect(BRect(0, 0, 9, 9)) fills 10 by 10
// pixels, StrokeLine((0, 0), (9, 0)) sets 10. Rectangles turn into pixels
// as BRegion says (edges floored, inclusive); points are floored likewise.
// Colours are drawn opaque, except the anti-aliased edges of text.
//
// A painter belongs to one thread at a time; whoever owns the buffer keeps
// other writers away while it draws. The buffer's stride must be a multiple
// of four bytes (InitCheck says B_BAD_VALUE otherwise).
class Painter {
public:
	explicit Painter(const PixelBuffer& buffer);
	~Painter();

	status_t InitCheck() const { return fStatus; }
	const PixelBuffer& Buffer() const { return fBuffer; }

	// Null clips to the whole buffer.
	void SetClipping(const BRegion* region);
	void SetClipping(const BRegion& region) { SetClipping(&region); }
	const BRegion& Clipping() const { return fClipping; }

	void SetHighColor(rgb_color color) { fHighColor = color; }
	void SetLowColor(rgb_color color) { fLowColor = color; }
	rgb_color HighColor() const { return fHighColor; }
	rgb_color LowColor() const { return fLowColor; }

	// The shapes in the high colour, or in the colour given.
	void FillRect(BRect rect);
	void FillRect(BRect rect, rgb_color color);
	void FillRegion(const BRegion& region);
	void FillRegion(const BRegion& region, rgb_color color);
	void StrokeRect(BRect rect);
	void StrokeRect(BRect rect, rgb_color color);
	// Both end points included; the same pixels whichever way round.
	void StrokeLine(BPoint from, BPoint to);
	void StrokeLine(BPoint from, BPoint to, rgb_color color);
	void FillRoundRect(BRect rect, float xRadius, float yRadius);
	void StrokeRoundRect(BRect rect, float xRadius, float yRadius);
	void FillTriangle(BPoint first, BPoint second, BPoint third);
	// Convex polygons only; the edges are part of the shape.
	void FillPolygon(const BPoint* points, int32 count);

	// Moves pixels within the buffer: destination gets what source held,
	// wherever the clipping allows, overlap handled.
	void CopyBits(BRect source, BRect destination);

	// Copies pixels of another buffer, converting the colour space, with
	// sourceRect's top-left pixel landing on destination.
	void DrawPixels(const PixelBuffer& source, BRect sourceRect, BPoint destination);
	// The same, scaled to fill destinationRect, nearest pixel first.
	void DrawPixels(const PixelBuffer& source, BRect sourceRect, BRect destinationRect);

	// UTF-8 text in the high colour, anti-aliased over what is there, with
	// the pen starting at baseline; returns where the pen ends.
	BPoint DrawString(const char* text, BPoint baseline, const BFont& font);
	BPoint DrawString(const char* text, int32 length, BPoint baseline, const BFont& font);

	Painter(const Painter&) = delete;
	Painter& operator=(const Painter&) = delete;

private:
	// An image of the source's bits, or null when the painter cannot read
	// them; the caller unrefs it.
	static pixman_image_t* _SourceImage(const PixelBuffer& source);
	void _Fill(const BRegion& shape, rgb_color color);
	void _FillBox(int32 left, int32 top, int32 right, int32 bottom, uint32 pixel);
	// The shapes' pixels, on the rows the clipping reaches only.
	BRegion _RoundRectShape(BRect rect, float xRadius, float yRadius) const;
	BRegion _ConvexShape(const BPoint* points, int32 count) const;

	PixelBuffer fBuffer;
	status_t fStatus;
	pixman_image_t* fImage;
	BRegion fBounds;
	BRegion fClipping;
	rgb_color fHighColor;
	rgb_color fLowColor;
};

#endif
