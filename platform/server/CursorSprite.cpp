/*
 * Draws an arrow cursor straight into the frame buffer and takes it away again. Show copies the
 * covered pixels to fUnder and then paints an outline and a fill region; Hide copies the pixels
 * back. Whatever else draws there has to do so between Hide and the next Show, or Hide would put
 * stale pixels over it.
 */
#include "CursorSprite.h"

#include <algorithm>
#include <math.h>
#include <string.h>

#include "Painter.h"
#include "PixelFormat.h"


namespace {

// B outline, W fill, anything else transparent.
const char* const kArrow[CursorSprite::kHeight] = {
	"B           ",
	"BB          ",
	"BWB         ",
	"BWWB        ",
	"BWWWB       ",
	"BWWWWB      ",
	"BWWWWWB     ",
	"BWWWWWWB    ",
	"BWWWWWWWB   ",
	"BWWWWWWWWB  ",
	"BWWWWWWWWWB ",
	"BWWWWWWBBBBB",
	"BWWWBWWB    ",
	"BWWBBWWB    ",
	"BWB  BWWB   ",
	"BB   BWWB   ",
	"B     BWWB  ",
	"      BWWB  ",
	"       BB   ",
};

}


CursorSprite::CursorSprite()
	: fShown(false),
	  fSavedSpace(B_NO_COLOR_SPACE),
	  fSaved { 0, 0, -1, -1 }
{
	// Turns the character map into two regions at the origin, once; Show shifts copies of them.
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++) {
			if (kArrow[y][x] == 'B')
				fBlack.Include(clipping_rect { x, y, x, y });
			else if (kArrow[y][x] == 'W')
				fWhite.Include(clipping_rect { x, y, x, y });
		}
	}
}


clipping_rect
CursorSprite::FrameAt(BPoint where) const
{
	// Floor rather than a plain cast, which would round -0.5 to 0 instead of -1.
	int32 x = (int32)floorf(where.x);
	int32 y = (int32)floorf(where.y);
	// Edges are inclusive: at (10, 20) the frame is 10, 20, 21, 38.
	return clipping_rect { x, y, x + kWidth - 1, y + kHeight - 1 };
}


void
CursorSprite::Show(const PixelBuffer& buffer, BPoint where)
{
	// Otherwise the pixels saved below could include the cursor itself.
	if (fShown)
		Hide(buffer);
	if (!buffer.IsValid())
		return;

	clipping_rect frame = FrameAt(where);
	// Only the part inside the buffer is saved: a frame from -3 to 8 keeps columns 0 to 8.
	clipping_rect saved = { std::max(frame.left, 0), std::max(frame.top, 0),
		std::min(frame.right, buffer.width - 1), std::min(frame.bottom, buffer.height - 1) };
	if (saved.right < saved.left || saved.bottom < saved.top)
		return;

	int32 pixelSize = PixelFormat::BytesPerPixel(buffer.space);
	size_t rowBytes = (size_t)(saved.right - saved.left + 1) * pixelSize;
	fUnder.resize(rowBytes * (saved.bottom - saved.top + 1));
	for (int32 y = saved.top; y <= saved.bottom; y++) {
		memcpy(&fUnder[rowBytes * (y - saved.top)],
			buffer.RowAt(y) + (ptrdiff_t)saved.left * pixelSize, rowBytes);
	}
	fSaved = saved;
	fSavedSpace = buffer.space;
	fShown = true;

	Painter painter(buffer);
	BRegion black(fBlack);
	// Shifted by the uncut frame, so the arrow keeps its shape at the buffer's edges.
	black.OffsetBy(frame.left, frame.top);
	BRegion white(fWhite);
	white.OffsetBy(frame.left, frame.top);
	painter.FillRegion(black, make_color(0, 0, 0));
	painter.FillRegion(white, make_color(255, 255, 255));
}


void
CursorSprite::Hide(const PixelBuffer& buffer)
{
	if (!fShown)
		return;
	// Cleared before the checks, so the cursor counts as hidden even when its pixels cannot be
	// restored.
	fShown = false;
	// Saved bytes fit only a buffer of the same color space that still contains the saved
	// rectangle; otherwise they are not written.
	if (!buffer.IsValid() || buffer.space != fSavedSpace || fSaved.right >= buffer.width
		|| fSaved.bottom >= buffer.height) {
		return;
	}
	int32 pixelSize = PixelFormat::BytesPerPixel(buffer.space);
	size_t rowBytes = (size_t)(fSaved.right - fSaved.left + 1) * pixelSize;
	if (fUnder.size() < rowBytes * (fSaved.bottom - fSaved.top + 1))
		return;
	for (int32 y = fSaved.top; y <= fSaved.bottom; y++) {
		memcpy(buffer.RowAt(y) + (ptrdiff_t)fSaved.left * pixelSize,
			&fUnder[rowBytes * (y - fSaved.top)], rowBytes);
	}
}


void
CursorSprite::Forget()
{
	fShown = false;
	fUnder.clear();
}
