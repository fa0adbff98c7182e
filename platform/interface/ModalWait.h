#ifndef MODAL_WAIT_H
#define MODAL_WAIT_H

#include <functional>

#include <OS.h>

namespace BPrivate {

// Waits for sem as a modal alert or menu makes its caller wait: a window
// that waits goes on drawing what is uncovered meanwhile, while its
// messages stay queued. A request to quit the waiting looper calls cancel,
// when there is one, which should make sem come. Deletes sem.
void WaitModally(sem_id sem, std::function<void()> cancel = nullptr);

}

#endif
