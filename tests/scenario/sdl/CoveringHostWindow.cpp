/*
 * Opens its own connection to the X server, lays a black 1024 x 768 window over the screen's top
 * left corner and later reads from the server's stacking order whether it is still on top.
 */
#include "CoveringHostWindow.h"

#include <X11/Xlib.h>


namespace {

Display*
HostDisplay(void* display)
{
	return static_cast<Display*>(display);
}

}


CoveringHostWindow::CoveringHostWindow(const std::string& display)
	: fDisplay(XOpenDisplay(display.c_str())),
	  fWindow(0)
{
	Display* host = HostDisplay(fDisplay);
	if (host == nullptr)
		return;
	fWindow = XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 1024, 768, 0,
		BlackPixel(host, 0), BlackPixel(host, 0));
	XMapRaised(host, fWindow);
	// Returns once the server has handled the requests, so the window is already in the stacking
	// order.
	XSync(host, False);
}


CoveringHostWindow::~CoveringHostWindow()
{
	Display* host = HostDisplay(fDisplay);
	if (host == nullptr)
		return;
	XDestroyWindow(host, fWindow);
	XCloseDisplay(host);
}


// Needs an open connection, so check IsOpen() first.
bool
CoveringHostWindow::IsOnTop()
{
	Display* host = HostDisplay(fDisplay);
	XSync(host, False);
	Window root;
	Window parent;
	Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(host, DefaultRootWindow(host), &root, &parent, &children, &count) == 0)
		return false;
	// The children come bottom to top.
	Window topmost = 0;
	// Hidden windows are passed over; the last viewable one wins.
	for (unsigned int i = 0; i < count; i++) {
		XWindowAttributes attributes;
		if (XGetWindowAttributes(host, children[i], &attributes) != 0
			&& attributes.map_state == IsViewable)
			topmost = children[i];
	}
	if (children != nullptr)
		XFree(children);
	return topmost == fWindow;
}
