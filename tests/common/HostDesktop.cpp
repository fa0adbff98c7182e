/*
 * Lets tests see and drive windows from outside the program, as another client of the X display
 * they name. The methods that talk to X open a connection of their own and close it before they
 * return, so no state is kept between calls; Xdotool() runs a separate process instead. Window ids
 * pass between the methods as plain numbers, with 0 for none. The waiting methods poll a condition
 * that also turns true at the deadline, so a separate result tells success from a timeout.
 */
#include "HostDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

#include <vector>

#include "VirtualDisplay.h"
#include "WaitUntil.h"

extern char** environ;


namespace {

// Windows come and go while another client looks at them (SDL makes its
// window again for OpenGL): an error about one that has gone is an answer,
// not the end of the test, which Xlib's own handler would make it.
class IgnoredErrors {
public:
	// Xlib has one error handler for the whole process, not one per display, so the one before is
	// kept and put back. Objects of this class must therefore end in the reverse order of their
	// making.
	IgnoredErrors()
		: fPrevious(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }))
	{
	}

	~IgnoredErrors() { XSetErrorHandler(fPrevious); }

private:
	XErrorHandler fPrevious;
};


// Searches depth first: a child is tested before its own descendants, and the first match ends the
// search. The title must match in full. Returns 0 when nothing matches.
unsigned long
MappedWindowNamed(Display* display, Window parent, const char* title)
{
	Window root;
	Window grandParent;
	Window* children = nullptr;
	unsigned int count = 0;
	// Fails for a window that has gone meanwhile, which then counts as having no match below it.
	if (XQueryTree(display, parent, &root, &grandParent, &children, &count) == 0)
		return 0;
	unsigned long found = 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		XWindowAttributes attributes;
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			// IsViewable asks for mapped ancestors too, so a mapped window inside a hidden one is
			// passed over.
			if (strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes)
				&& attributes.map_state == IsViewable) {
				found = children[i];
			}
			XFree(name);
		}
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
	IgnoredErrors ignored;
	// Every round walks the tree again from the root, since a window may be replaced while
	// waiting. It looks before it reads the clock, so a window found in the last round still
	// counts.
	WaitUntil([&] {
		found = MappedWindowNamed(display, DefaultRootWindow(display), title);
		return found != 0 || system_time() >= deadline;
	});
	XCloseDisplay(display);
	return found;
}


// True only when the window has both a class and a complete icon. The class may already be written
// when the icon turns out to be missing, so the outputs count only on true.
bool
HostDesktop::GetIdentity(const std::string& name, unsigned long window, std::string* windowClass,
	int32* iconWidth, int32* iconHeight, std::vector<uint32>* iconPixels)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return false;
	bool found = false;
	XClassHint hint;
	if (XGetClassHint(display, window, &hint) != 0) {
		*windowClass = hint.res_class != nullptr ? hint.res_class : "";
		// XGetClassHint() allocates both strings and leaves them to the caller, including the name
		// that is not used here.
		XFree(hint.res_name);
		XFree(hint.res_class);

		Atom type;
		int format;
		unsigned long count;
		unsigned long left;
		unsigned char* data = nullptr;
		// Xlib hands 32-bit properties over as longs.
		if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0,
				1 << 20, False, XA_CARDINAL, &type, &format, &count, &left, &data)
				== Success
			&& data != nullptr && format == 32 && count >= 2) {
			// The property holds a width, a height and that many pixels, and may go on with
			// further icons. Only the first is read.
			const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
			*iconWidth = (int32)values[0];
			*iconHeight = (int32)values[1];
			unsigned long pixels = (unsigned long)*iconWidth * (unsigned long)*iconHeight;
			// The two leading numbers are not pixels. An icon of 32 by 32 needs 1024 values after
			// them, so a count of 1026 is just enough and one of 1025 is refused.
			if (pixels <= count - 2) {
				iconPixels->assign(values + 2, values + 2 + pixels);
				found = true;
			}
		}
		if (data != nullptr)
			XFree(data);
	}
	XCloseDisplay(display);
	return found;
}


// Polls one pixel until it has exactly the wanted red, green and blue; alpha is not compared.
// Unless the display cannot be opened, shown receives the last colour read, also after a timeout,
// so that a failed test can report it. It stays all zero if no read succeeded.
status_t
HostDesktop::WaitForShownColor(const std::string& name, unsigned long window, int32 x, int32 y,
	rgb_color color, bigtime_t timeout, rgb_color* shown)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return B_ERROR;
	rgb_color last = {};
	bigtime_t deadline = system_time() + timeout;
	bool same = false;
	WaitUntil([&] {
		XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
		if (image != nullptr) {
			unsigned long pixel = XGetPixel(image, 0, 0);
			// Takes the pixel as 0xRRGGBB: 0x336699 gives 51, 102 and 153.
			last = make_color((pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
			XDestroyImage(image);
		}
		same = image != nullptr && last.red == color.red && last.green == color.green
			&& last.blue == color.blue;
		return same || system_time() >= deadline;
	});
	XCloseDisplay(display);
	if (shown != nullptr)
		*shown = last;
	return same ? B_OK : B_TIMED_OUT;
}


bool
HostDesktop::WaitForSize(
	const std::string& name, unsigned long window, int32 width, int32 height, bigtime_t timeout)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return false;
	bool sized = false;
	bigtime_t deadline = system_time() + timeout;
	WaitUntil([&] {
		XWindowAttributes attributes;
		// The call's result is tested first, because the attributes are unset when it fails.
		sized = XGetWindowAttributes(display, window, &attributes) != 0 && attributes.width == width
			&& attributes.height == height;
		return sized || system_time() >= deadline;
	});
	XCloseDisplay(display);
	return sized;
}


// Sends the message a window manager sends when the user clicks the close button. The program is
// only asked and may refuse; true means that the event was sent, not that the window closed.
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
	// With no event mask the event goes to the client that created the window.
	Status sent = XSendEvent(display, window, False, NoEventMask, &event);
	// Also flushes the queued event to the server, so no separate XFlush() is needed.
	XCloseDisplay(display);
	return sent != 0;
}


// Runs one xdotool command on a window and waits for it to end. Returns its exit code, or -1 when
// it is not found, cannot be started or is ended by a signal.
int
HostDesktop::Xdotool(const std::string& display, const char* command, unsigned long window)
{
	std::string program = VirtualDisplay::FindProgram("xdotool");
	if (program.empty())
		return -1;
	std::vector<std::string> environment;
	for (char** entry = environ; *entry != nullptr; entry++) {
		// The inherited DISPLAY is left out so that the one added below is the only one the child
		// sees.
		if (strncmp(*entry, "DISPLAY=", 8) != 0)
			environment.push_back(*entry);
	}
	environment.push_back("DISPLAY=" + display);
	// These point into the strings of environment, which must not change from here until the
	// process is started.
	std::vector<char*> pointers;
	for (std::string& entry : environment)
		pointers.push_back(entry.data());
	pointers.push_back(nullptr);
	std::string windowText = std::to_string(window);
	const char* arguments[] = { "xdotool", command, windowText.c_str(), nullptr };
	pid_t pid;
	if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, const_cast<char* const*>(arguments),
			pointers.data())
		!= 0) {
		return -1;
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}


bool
HostDesktop::ReadPixel(const std::string& name, unsigned long window, int32 x, int32 y, uint8* red,
	uint8* green, uint8* blue)
{
	Display* display = XOpenDisplay(name.c_str());
	if (display == nullptr)
		return false;
	// What the X server holds for the window, however the client drew it.
	IgnoredErrors ignored;
	// Gives null when the window has gone or the point cannot be read; the colours are then left
	// as they were.
	XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
	bool read = image != nullptr;
	if (read) {
		// The image's masks tell where each channel lies: with a red mask of 0xff0000 the shift is
		// 16, and 0x336699 gives a red of 0x33.
		unsigned long pixel = XGetPixel(image, 0, 0);
		*red = uint8((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
		*green = uint8((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
		*blue = uint8((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
		XDestroyImage(image);
	}
	XCloseDisplay(display);
	return read;
}
