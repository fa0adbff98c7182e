#ifndef CURSOR_SPRITE_H
#define CURSOR_SPRITE_H

#include <vector>

#include <Point.h>
#include <Region.h>

#include "PixelBuffer.h"

// The mouse cursor drawn into the frame buffer itself, with the pixels
// under it saved so that it can be taken away again. The owner calls Hide
// before drawing anything under the cursor and Show afterwards, and Forget
// when the buffer is remade.
class CursorSprite {
public:
	CursorSprite();

	// The classic arrow, hot spot at its tip.
	static constexpr int32 kWidth = 12;
	static constexpr int32 kHeight = 19;

	// Draws the cursor with its hot spot at where, saving what was there;
	// moves it when already shown.
	void Show(const PixelBuffer& buffer, BPoint where);
	// Puts back what the cursor covered.
	void Hide(const PixelBuffer& buffer);
	// Drops the saved pixels without writing them (the buffer is gone).
	void Forget();

	bool IsShown() const { return fShown; }
	// The pixels the cursor covers while shown at where, cut to nothing.
	clipping_rect FrameAt(BPoint where) const;

private:
	bool fShown;
	color_space fSavedSpace;
	clipping_rect fSaved;
	std::vector<uint8> fUnder;
	BRegion fBlack;
	BRegion fWhite;
};

#endif
