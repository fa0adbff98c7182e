#ifndef _TRANSLATOR_ROSTER_H
#define _TRANSLATOR_ROSTER_H

#include <TranslationDefs.h>

class BMessage;
class BPositionIO;

// The translators of the system, which turn data of one format into
// another. The stand-in has one: pictures in B_TRANSLATOR_BITMAP format
// (from a BBitmapStream) to PNG files (B_PNG_FORMAT), 8 bits a channel,
// with alpha only for a bitmap that has it.
class BTranslatorRoster {
public:
	static BTranslatorRoster* Default();

	// Reads `source` from its start and writes what it is in `wantOutType`
	// to `destination`. B_NO_TRANSLATOR when no translator makes that of
	// it, B_BAD_VALUE for a source that is not what it says, or the
	// destination's error when it cannot be written. `info`, `ioExtension`
	// and the hints may be null.
	status_t Translate(BPositionIO* source, const translator_info* info, BMessage* ioExtension,
		BPositionIO* destination, uint32 wantOutType, uint32 hintType = 0,
		const char* hintMIME = nullptr);

	BTranslatorRoster(const BTranslatorRoster&) = delete;
	BTranslatorRoster& operator=(const BTranslatorRoster&) = delete;

private:
	BTranslatorRoster();
};

#endif
