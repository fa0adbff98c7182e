/*
 * Waits for SDL events on one thread while Wake() on another can cut the wait short. Prepare() has
 * to find an X11 window first. From then on NextEvent() polls its connection beside an eventfd;
 * until then it uses SDL's own timed wait.
 */
#include "HostWait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <sys/eventfd.h>
#include <unistd.h>


HostWait::HostWait()
	: fWakeFile(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
	  fDisplay(nullptr),
	  fHostFile(-1)
{
}


HostWait::~HostWait()
{
	if (fWakeFile >= 0)
		close(fWakeFile);
}


void
HostWait::Prepare(SDL_Window* window)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (fWakeFile < 0 || window == nullptr || !SDL_GetWindowWMInfo(window, &info)
		|| info.subsystem != SDL_SYSWM_X11) {
		return;
	}
	// Stored before fDisplay, whose non-null value switches both NextEvent() and WakesInProcess()
	// over to the eventfd.
	fHostFile = ConnectionNumber(info.info.x11.display);
	fDisplay = info.info.x11.display;
}


bool
HostWait::NextEvent(SDL_Event* event, int timeout)
{
	Display* display = fDisplay.load();
	if (display == nullptr)
		return SDL_WaitEventTimeout(event, timeout) != 0;
	if (SDL_PollEvent(event) != 0)
		return true;
	// Only when neither SDL nor Xlib holds an event read already does the
	// next one come on the connection; this also sends what was put.
	if (XEventsQueued(display, QueuedAfterFlush) == 0)
		_WaitForActivity(timeout);
	return SDL_PollEvent(event) != 0;
}


void
HostWait::_WaitForActivity(int timeout)
{
	pollfd files[2] = { { fHostFile, POLLIN, 0 }, { fWakeFile, POLLIN, 0 } };
	if (poll(files, 2, timeout) <= 0)
		return;
	if ((files[1].revents & POLLIN) != 0) {
		// The read sets the counter back to zero, so three wakes before it end one wait, not
		// three.
		uint64_t count;
		while (read(fWakeFile, &count, sizeof(count)) < 0 && errno == EINTR) {
		}
	}
}


void
HostWait::Wake()
{
	uint64_t one = 1;
	while (write(fWakeFile, &one, sizeof(one)) < 0 && errno == EINTR) {
	}
}
