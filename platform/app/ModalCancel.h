#ifndef VIX2_APP_MODAL_CANCEL_H
#define VIX2_APP_MODAL_CANCEL_H

#include <functional>

#include <OS.h>

namespace BPrivate {

// While a looper's thread waits for a modal alert (BAlert::Go), a request to
// quit that looper cannot be read until the alert closes: a signal or a
// scripted quit would wait for the user. The alert registers its way out
// here, and a B_QUIT_REQUESTED posted to the waiting thread's looper takes
// it, so that the alert closes as if the user had chosen so and the quit
// that follows is the ordinary one.
class ModalCancel {
public:
	typedef std::function<void()> Cancel;

	// Waits of one thread nest; each Begin() is matched by an End().
	static void Begin(thread_id thread, Cancel cancel);
	static void End(thread_id thread);

	// Takes the way out of every modal wait of thread, on the caller's
	// thread; does nothing when thread waits for none.
	static void CancelWaitsOf(thread_id thread);
};

}

#endif
