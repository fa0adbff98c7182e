#ifndef HOST_WAIT_H
#define HOST_WAIT_H

#include <atomic>

union SDL_Event;
struct SDL_Window;
struct _XDisplay;

// How the display's thread waits for the host's next event and is woken by
// the process's other threads. Under X11 a wake is an eventfd polled beside
// the X connection, so that it stays inside the process: SDL's own wake
// (SDL_PushEvent into a waiting SDL_WaitEventTimeout) sends an X event from
// the waking thread through the X server and back, once a frame. Elsewhere
// it waits as SDL does, and the caller wakes it through SDL.
class HostWait {
public:
	HostWait();
	~HostWait();

	// Once SDL has opened window, on the thread that waits.
	void Prepare(SDL_Window* window);
	// Whether Wake() works; until then the caller wakes through SDL.
	bool WakesInProcess() const { return fDisplay != nullptr; }

	// The next host event, waiting for one up to timeout milliseconds
	// (-1: until woken) when none has come yet; false when none came (a
	// wake, or the time ran out).
	bool NextEvent(SDL_Event* event, int timeout);
	// Any thread: ends the wait of NextEvent.
	void Wake();

	HostWait(const HostWait&) = delete;
	HostWait& operator=(const HostWait&) = delete;

private:
	void _WaitForActivity(int timeout);

	int fWakeFile;
	std::atomic<_XDisplay*> fDisplay;
	int fHostFile;
};

#endif
