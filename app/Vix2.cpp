/*
 * Holds the application signature and the four texts that the about box joins.
 */
#include "Vix2.h"


const char kSignature[] = "application/x-vnd.marrowdale-vix2";
const BString kAppName("Vix2");
const BString kVersion("1.0d1");
const BString kCopyright("Copyright 1999-2026 Marrowdale.\nAll rights reserved.");
const BString kAuthor("Written by the Vix2 developers.");
