#ifndef X11_HOST_WATCH_H
#define X11_HOST_WATCH_H

union SDL_Event;
struct SDL_Window;

// Notices when the host window goes away under SDL on X11: destroyed by
// another client, or its connection to the X server lost. Xlib would
// otherwise end the whole process from inside whatever call met the
// failure; here its error handlers only take note, so that the display can
// stop calling SDL and ask for an ordinary quit. One watched window per
// process, since Xlib's handlers are.
class X11HostWatch {
public:
	X11HostWatch();
	~X11HostWatch();

	// Takes over Xlib's error handlers, before SDL opens its window so that
	// no failure finds Xlib's own; does nothing when SDL does not run on
	// X11.
	void Prepare();
	// The window whose destruction ends the host.
	void Watch(SDL_Window* window);
	// Looks at every host event for the window's destruction.
	void Notice(const SDL_Event& event);
	// True once the window or its connection is gone: no SDL or X call may
	// touch them any more.
	bool HostGone() const;
	bool Watching() const { return fWatching; }
	// Called on the thread whose X call met the lost connection, from
	// inside that call; it should not return, since what called Xlib
	// cannot be trusted to cope with the connection's end. When it does,
	// the call goes on with the connection marked broken.
	typedef void (*LossHandler)(void* data);
	void OnConnectionLost(LossHandler handler, void* data);

	X11HostWatch(const X11HostWatch&) = delete;
	X11HostWatch& operator=(const X11HostWatch&) = delete;

private:
	bool fWatching;
};

#endif
