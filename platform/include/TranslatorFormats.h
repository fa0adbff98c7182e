#ifndef _TRANSLATOR_FORMATS_H
#define _TRANSLATOR_FORMATS_H

#include <GraphicsDefs.h>
#include <Rect.h>

// The formats the translators speak: their own bitmap format, which every
// picture translator reads and writes, and the files they make of it.
enum { B_TRANSLATOR_ANY_TYPE = 0, B_TRANSLATOR_BITMAP = 'bits', B_PNG_FORMAT = 'PNG ' };

// The head of a picture in B_TRANSLATOR_BITMAP format, every field stored
// big-endian, followed by dataSize bytes of pixels: rowBytes a row, in
// `colors`, from the top row down.
struct TranslatorBitmap {
	uint32 magic;
	BRect bounds;
	uint32 rowBytes;
	color_space colors;
	uint32 dataSize;
};

#endif
