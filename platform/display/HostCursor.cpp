/*
 * Turns a text picture of an arrow into one region of black and one of white pixels, once, in the
 * constructor. Draw shifts copies of them to the pointer's position and fills them inside the
 * clip.
 */
#include "HostCursor.h"

#include <math.h>

#include "Painter.h"


namespace {

// B outline, W fill, anything else transparent.
const char* const kArrow[HostCursor::kHeight] = {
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

} // namespace


HostCursor::HostCursor()
{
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
HostCursor::FrameAt(BPoint where)
{
	// floorf rounds down below zero too, where the cast alone would turn -0.5 into 0 instead of
	// -1. The edges are inclusive: (10.7, 5.2) gives 10, 5, 21, 23.
	int32 x = (int32)floorf(where.x);
	int32 y = (int32)floorf(where.y);
	return clipping_rect { x, y, x + kWidth - 1, y + kHeight - 1 };
}


void
HostCursor::Draw(const PixelBuffer& picture, BPoint where, const BRegion& clip) const
{
	clipping_rect frame = FrameAt(where);
	if (!clip.Intersects(frame))
		return;
	Painter painter(picture);
	painter.SetClipping(clip);
	// A copy, since OffsetBy changes the region and the stored one has to stay at the origin.
	BRegion black(fBlack);
	black.OffsetBy(frame.left, frame.top);
	BRegion white(fWhite);
	white.OffsetBy(frame.left, frame.top);
	painter.FillRegion(black, make_color(0, 0, 0));
	painter.FillRegion(white, make_color(255, 255, 255));
}
