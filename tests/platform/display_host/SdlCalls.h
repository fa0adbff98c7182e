#ifndef SDL_CALLS_H
#define SDL_CALLS_H

#include <functional>
#include <string>
#include <vector>

// Every SDL function the display calls is defined in SdlCalls.cpp as well,
// so that the display's calls pass through there on their way to SDL: a
// test sees which calls are made, on which thread, and when.
namespace SdlCalls {

// From now on, a call is kept when keep() holds as it begins.
void KeepWhen(std::function<bool()> keep);
// The calls kept, "name on thread" each.
std::vector<std::string> Kept();

} // namespace SdlCalls

#endif
