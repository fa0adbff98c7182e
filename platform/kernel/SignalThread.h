#ifndef VIX2_KERNEL_SIGNAL_THREAD_H
#define VIX2_KERNEL_SIGNAL_THREAD_H

#include <signal.h>

#include <functional>

#include <OS.h>

namespace BPrivate {

// One thread for the process that does what signals ask for, so that their
// handlers only note the signal and wake it: nothing that is unsafe in a
// signal handler runs there. The thread runs while any signal is watched.
class SignalThread {
public:
	// Called on the signal thread after the signal came; signals of one
	// number that come while their call waits or runs make one call more.
	typedef std::function<void(int signal)> Listener;
	// Called in the signal handler itself, before the listener is asked
	// for, so it must be async-signal-safe; false drops the signal.
	typedef bool (*Filter)(int signal);

	// Catches the signal from now on, keeping the handler it had; B_BUSY
	// when the signal is watched already.
	static status_t Watch(int signal, Listener listener, Filter filter = nullptr);
	// Gives the signal back the handler it had before Watch, and returns
	// once no call to its listener runs any more. Never from a listener.
	static void Unwatch(int signal);

	// A handler of the caller's own, restarting interrupted calls, as the
	// watched signals have theirs.
	static void InstallHandler(
		int signal, void (*handler)(int), struct sigaction* outPrevious = nullptr);
};

} // namespace BPrivate

#endif
