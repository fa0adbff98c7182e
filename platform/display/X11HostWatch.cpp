#include "X11HostWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>

#include <atomic>


namespace {

std::atomic<unsigned long> gWatchedWindow(0);
std::atomic<bool> gHostGone(false);
std::atomic<X11HostWatch::LossHandler> gLossHandler(nullptr);
std::atomic<void*> gLossData(nullptr);


int
HandleError(Display*, XErrorEvent* error)
{
	if (error->resourceid == gWatchedWindow.load()
		&& (error->error_code == BadWindow || error->error_code == BadDrawable)) {
		gHostGone = true;
		return 0;
	}
	// Xlib's default would end the process for a failed request that SDL
	// can live without.
	fprintf(stderr, "vix2: X error %d on request %d (ignored)\n", error->error_code,
		error->request_code);
	return 0;
}


void
HandleIOErrorExit(Display*, void*)
{
	gHostGone = true;
	X11HostWatch::LossHandler handler = gLossHandler.load();
	if (handler != nullptr)
		handler(gLossData.load());
	// Returning instead of exiting: Xlib makes no further requests on a
	// connection marked broken, so the calls that follow return at once.
}


int
HandleIOError(Display* display)
{
	// Xlib has taken the exit handler to call next already: a connection
	// that breaks before Watch() has set it still ends the process.
	(void)display;
	gHostGone = true;
	return 0;
}

} // namespace


X11HostWatch::X11HostWatch()
	: fWatching(false)
{
}


X11HostWatch::~X11HostWatch()
{
	if (fWatching) {
		gWatchedWindow = 0;
		gLossHandler = nullptr;
		gLossData = nullptr;
	}
}


void
X11HostWatch::OnConnectionLost(LossHandler handler, void* data)
{
	gLossData = data;
	gLossHandler = handler;
}


void
X11HostWatch::Prepare()
{
	const char* driver = SDL_GetCurrentVideoDriver();
	if (driver == nullptr || strcmp(driver, "x11") != 0)
		return;
	fWatching = true;
	gHostGone = false;
	XSetErrorHandler(&HandleError);
	XSetIOErrorHandler(&HandleIOError);
}


void
X11HostWatch::Watch(SDL_Window* window)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (!fWatching || window == nullptr || !SDL_GetWindowWMInfo(window, &info)
		|| info.subsystem != SDL_SYSWM_X11) {
		return;
	}
	gWatchedWindow = info.info.x11.window;
	XSetIOErrorExitHandler(info.info.x11.display, &HandleIOErrorExit, nullptr);
	// The window's DestroyNotify reaches SDL only as a window-system event.
	SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}


void
X11HostWatch::Notice(const SDL_Event& event)
{
	if (!fWatching || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr
		|| event.syswm.msg->subsystem != SDL_SYSWM_X11) {
		return;
	}
	const XEvent& host = event.syswm.msg->msg.x11.event;
	if (host.type == DestroyNotify && host.xdestroywindow.window == gWatchedWindow.load())
		gHostGone = true;
}


bool
X11HostWatch::HostGone() const
{
	return fWatching && gHostGone.load();
}
