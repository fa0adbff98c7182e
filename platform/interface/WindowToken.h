#ifndef WINDOW_TOKEN_H
#define WINDOW_TOKEN_H

#include <SupportDefs.h>

class BWindow;

namespace BPrivate {

// The token the window server knows a window by, for the project's tests
// and tools; -1 before the window has reached the server.
int32 WindowToken(const BWindow* window);

} // namespace BPrivate

#endif
