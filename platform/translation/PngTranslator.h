#ifndef _PNG_TRANSLATOR_H
#define _PNG_TRANSLATOR_H

#include <SupportDefs.h>

class BPositionIO;

namespace BPrivate {

// The translator from B_TRANSLATOR_BITMAP data to PNG files, with libpng:
// B_RGB32 is written as 8-bit RGB and B_RGBA32 as RGBA, straight from its
// rows; every other colour space the screen has is turned into RGB row by
// row. The head is checked against what follows it before a byte is read
// past it.
class PngTranslator {
public:
	static status_t Translate(BPositionIO* source, BPositionIO* destination);
};

} // namespace BPrivate

#endif
