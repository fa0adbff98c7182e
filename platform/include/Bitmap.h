#ifndef _BITMAP_H
#define _BITMAP_H

#include <GraphicsDefs.h>
#include <OS.h>
#include <Rect.h>

// Pixels in memory of the program's own, in any colour space the kit
// knows, for a program to fill and a view to draw with DrawBitmap(). The
// bits live in an area of their own, so that a producer may be handed a
// clone of it. Rows start on 4-byte boundaries. Views cannot be attached
// to a bitmap here: acceptsViews is taken and ignored.
class BBitmap {
public:
	BBitmap(
		BRect bounds, color_space space, bool acceptsViews = false, bool needsContiguous = false);
	virtual ~BBitmap();

	// B_BAD_VALUE for empty bounds or a colour space the kit does not know,
	// B_NO_MEMORY when the area could not be made.
	status_t InitCheck() const;
	bool IsValid() const;

	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;
	color_space ColorSpace() const;
	// Left and top 0.
	BRect Bounds() const;
	area_id Area() const;

	// Copies length bytes of data in space into the bits from byte offset,
	// no further than their end. Data in another colour space than the
	// bitmap's is not converted and leaves the bits as they are.
	void SetBits(const void* data, int32 length, int32 offset, color_space space);

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

private:
	BRect fBounds;
	color_space fSpace;
	int32 fBytesPerRow;
	area_id fArea;
	void* fBits;
	status_t fInitStatus;
};

#endif
