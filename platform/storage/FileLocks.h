#ifndef _FILE_LOCKS_H
#define _FILE_LOCKS_H

namespace BPrivate {

// Whether a BFile holds the file at path with Lock() (a recording being
// written, say); false when there is no such file or it cannot be opened.
bool IsLockedFile(const char* path);

}

#endif
