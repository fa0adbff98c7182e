/*
 * Blocks the calling thread on a semaphore, in slices of 50 ms when that thread runs a window, so
 * that it can redraw between slices.
 */
#include "ModalWait.h"

#include <Looper.h>
#include <Window.h>

#include "ModalCancel.h"


namespace BPrivate {

namespace {

const bigtime_t kUpdateInterval = 50000;

}


void
WaitModally(sem_id sem, std::function<void()> cancel)
{
	thread_id thread = find_thread(nullptr);
	bool cancellable = bool(cancel);
	if (cancellable)
		ModalCancel::Begin(thread, std::move(cancel));
	BWindow* window = dynamic_cast<BWindow*>(BLooper::LooperForThread(find_thread(nullptr)));
	if (window == nullptr) {
		while (acquire_sem(sem) == B_INTERRUPTED) {
		}
	} else {
		while (true) {
			status_t status = acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, kUpdateInterval);
			if (status == B_TIMED_OUT || status == B_INTERRUPTED) {
				window->UpdateIfNeeded();
				continue;
			}
			// Success and any other error, such as a deleted semaphore, both end the wait.
			break;
		}
	}
	if (cancellable)
		ModalCancel::End(thread);
	delete_sem(sem);
}

}
