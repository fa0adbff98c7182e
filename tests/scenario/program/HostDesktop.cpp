/*
 * Finds a window by title on a host X display and asks it to close. Each call opens its own
 * connection and closes it before returning, so only the window id passes from the search to the
 * request.
 */
#include "HostDesktop.h"

#include <X11/Xlib.h>
#include <string.h>

#include "WaitUntil.h"


namespace {

unsigned long
MappedWindowNamed(Display* display, Window parent, const char* title)
{
	Window root;
	Window grandParent;
	Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(display, parent, &root, &grandParent, &children, &count) == 0)
		return 0;
	unsigned long found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		XWindowAttributes attributes;
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			// IsViewable needs every ancestor to be mapped too, so a mapped window inside a hidden
			// one is not taken.
			if (strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes)
				&& attributes.map_state == IsViewable) {
				found = children[i];
			}
			XFree(name);
		}
		// Searches depth first, since a window manager may put the program's window inside a frame
		// of its own.
		if (found == 0)
			found = MappedWindowNamed(display, children[i], title);
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

} // namespace


unsigned long
HostDesktop::FindMappedWindow(const std::string& name, const char* title, bigtime_t timeout)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return 0;
	unsigned long found = 0;
	bigtime_t deadline = system_time() + timeout;
	WaitUntil([&] {
		found = MappedWindowNamed(display, DefaultRootWindow(display), title);
		// Checked after the search, so even a timeout of 0 searches once.
		return found != 0 || system_time() >= deadline;
	});
	XCloseDisplay(display);
	return found;
}


bool
HostDesktop::SendCloseRequest(const std::string& name, unsigned long window)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return false;
	XEvent event;
	memset(&event, 0, sizeof(event));
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = XInternAtom(display, "WM_DELETE_WINDOW", False);
	event.xclient.data.l[1] = CurrentTime;
	// With an empty event mask the event goes to the client that created the window. Success does
	// not say that the window has closed.
	Status sent = XSendEvent(display, window, False, NoEventMask, &event);
	XCloseDisplay(display);
	return sent != 0;
}
