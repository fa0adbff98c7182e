#ifndef MODAL_WAIT_H
#define MODAL_WAIT_H

#include <OS.h>

namespace BPrivate {

// Waits for sem as a modal alert or menu makes its caller wait: a window
// that waits goes on drawing what is uncovered meanwhile, while its
// messages stay queued. Deletes sem.
void WaitModally(sem_id sem);

}

#endif
