#ifndef VIX2_H
#define VIX2_H

#include <String.h>

// The program's identity. The texts are built before main() runs and
// destroyed after it returns; only the about box reads them.
extern const char kSignature[];
extern const BString kAppName;
extern const BString kVersion;
extern const BString kCopyright;
extern const BString kAuthor;

#endif
