/*
 * Checks a translation request and passes it to the PNG translator, the only one used here;
 * another output type gets B_NO_TRANSLATOR.
 */
#include <TranslatorRoster.h>

#include <DataIO.h>
#include <TranslatorFormats.h>

#include "PngTranslator.h"


BTranslatorRoster::BTranslatorRoster()
{
}


BTranslatorRoster*
BTranslatorRoster::Default()
{
	// Built on the first call and shared by later callers, who must not delete it.
	static BTranslatorRoster sDefault;
	return &sDefault;
}


status_t
BTranslatorRoster::Translate(BPositionIO* source, const translator_info*, BMessage*,
	BPositionIO* destination, uint32 wantOutType, uint32, const char*)
{
	if (source == nullptr || destination == nullptr)
		return B_BAD_VALUE;
	if (wantOutType != B_PNG_FORMAT)
		return B_NO_TRANSLATOR;
	return BPrivate::PngTranslator::Translate(source, destination);
}
