/*
 * Stands between the display and SDL or Xlib: each wrapper carries the library function's own
 * name, notes the call and then forwards it. A test installs a predicate with KeepWhen, lets the
 * display run, and reads the noted calls from Kept. Wrappers may run on several threads at once,
 * so one mutex guards the predicate and the list.
 */
#include "SdlCalls.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <mutex>

#include <OS.h>


namespace {

std::mutex gLock;
std::function<bool()> gKeep;
// Only ever grows: neither a new predicate nor an empty one clears it, so calls kept earlier in
// the process stay.
std::vector<std::string> gKept;


void
Note(const char* name)
{
	// The predicate is copied under the lock but run outside it. It may then take its time or call
	// Kept without deadlock, and the copy stays valid if another thread replaces gKeep meanwhile.
	// It must not call a wrapped function unconditionally, as that would lead back here without
	// end.
	std::function<bool()> keep;
	{
		std::lock_guard<std::mutex> lock(gLock);
		keep = gKeep;
	}
	// An empty predicate keeps nothing. The call itself is still forwarded.
	if (!keep || !keep())
		return;
	thread_info info;
	get_thread_info(find_thread(nullptr), &info);
	std::lock_guard<std::mutex> lock(gLock);
	// Gives entries such as "SDL_PollEvent on sdl display".
	gKept.push_back(std::string(name) + " on " + info.name);
}


template <typename Function>
Function
Real(const char* name)
{
	// RTLD_NEXT begins the search after the object holding this code; a default lookup could find
	// the wrapper itself and recurse. dlsym returns an untyped pointer, so Function must match the
	// real signature exactly.
	return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace


void
SdlCalls::KeepWhen(std::function<bool()> keep)
{
	std::lock_guard<std::mutex> lock(gLock);
	// A call already past its copy in Note may still be judged by the former predicate.
	gKeep = std::move(keep);
}


std::vector<std::string>
SdlCalls::Kept()
{
	std::lock_guard<std::mutex> lock(gLock);
	// The copy is made before the lock is released, so the caller can walk it while other threads
	// add calls.
	return gKept;
}


// Each passes its call on to SDL's own, found past this executable.
#define PASS_ON(Result, Name, Parameters, Arguments)                                               \
	extern "C" Result Name Parameters                                                              \
	{                                                                                              \
		Note(#Name);                                                                               \
		static auto real = Real<Result(*) Parameters>(#Name);                                      \
		return real Arguments;                                                                     \
	}

// Each use defines one wrapper with C linkage, so that its symbol matches the library's. The name
// also serves as text, both for the note and for the lookup, which happens once, on the first
// call.
PASS_ON(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
	(window, index, flags))
PASS_ON(SDL_Texture*, SDL_CreateTexture,
	(SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
	(renderer, format, access, w, h))
PASS_ON(SDL_Window*, SDL_CreateWindow,
	(const char* title, int x, int y, int w, int h, Uint32 flags), (title, x, y, w, h, flags))
PASS_ON(void, SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
PASS_ON(void, SDL_DestroyTexture, (SDL_Texture * texture), (texture))
PASS_ON(void, SDL_DestroyWindow, (SDL_Window * window), (window))
PASS_ON(Uint8, SDL_EventState, (Uint32 type, int state), (type, state))
PASS_ON(int, SDL_GetCurrentDisplayMode, (int index, SDL_DisplayMode* mode), (index, mode))
PASS_ON(const char*, SDL_GetCurrentVideoDriver, (void), ())
PASS_ON(SDL_Keymod, SDL_GetModState, (void), ())
PASS_ON(Uint32, SDL_GetMouseState, (int* x, int* y), (x, y))
PASS_ON(int, SDL_GetWindowDisplayIndex, (SDL_Window * window), (window))
PASS_ON(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window * window), (window))
PASS_ON(SDL_bool, SDL_GetWindowWMInfo, (SDL_Window * window, SDL_SysWMinfo* info), (window, info))
PASS_ON(int, SDL_InitSubSystem, (Uint32 flags), (flags))
PASS_ON(void, SDL_QuitSubSystem, (Uint32 flags), (flags))
PASS_ON(int, SDL_PollEvent, (SDL_Event * event), (event))
PASS_ON(int, SDL_PushEvent, (SDL_Event * event), (event))
PASS_ON(int, SDL_RenderCopy,
	(SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* source,
		const SDL_Rect* destination),
	(renderer, texture, source, destination))
PASS_ON(void, SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
PASS_ON(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
PASS_ON(void, SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
PASS_ON(void, SDL_ShowWindow, (SDL_Window * window), (window))
PASS_ON(void, SDL_StartTextInput, (void), ())
PASS_ON(void, SDL_StopTextInput, (void), ())
PASS_ON(int, SDL_UpdateTexture,
	(SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
	(texture, rect, pixels, pitch))
PASS_ON(int, SDL_UpdateWindowSurfaceRects, (SDL_Window * window, const SDL_Rect* rects, int count),
	(window, rects, count))
PASS_ON(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout))
PASS_ON(XErrorHandler, XSetErrorHandler, (XErrorHandler handler), (handler))
PASS_ON(XIOErrorHandler, XSetIOErrorHandler, (XIOErrorHandler handler), (handler))
PASS_ON(void, XSetIOErrorExitHandler, (Display * display, XIOErrorExitHandler handler, void* data),
	(display, handler, data))
