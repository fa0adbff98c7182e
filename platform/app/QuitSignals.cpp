#include "QuitSignals.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include <AppDefs.h>

#include "SignalThread.h"
#include "Thread.h"

using BPrivate::SignalThread;
using BPrivate::Thread;


namespace {

std::atomic<int> gQuitSignals(0);

// Interrupted at the terminal, ended by a service manager or a logout, or
// the terminal gone: each asks for the ordinary quit.
const int kQuitSignals[] = { SIGINT, SIGTERM, SIGHUP };

const char kShotUsage[] = "vix2: SIGUSR1 ignored: set VIX2_SHOT to a file path before starting "
						  "vix2, and SIGUSR1 writes the screen there as PNG\n";


// In the handler: the second quit signal ends the process there and then.
bool
CountQuitSignal(int signal)
{
	if (gQuitSignals.fetch_add(1) > 0)
		_exit(128 + signal);
	return true;
}


void
HandleShotSignal(int)
{
	int savedErrno = errno;
	ssize_t written = write(STDERR_FILENO, kShotUsage, sizeof(kShotUsage) - 1);
	(void)written;
	errno = savedErrno;
}

} // namespace


QuitSignals::QuitSignals()
	: fStarted(false),
	  fMasked(false)
{
	static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs it");
}


QuitSignals::~QuitSignals()
{
	Stop();
}


status_t
QuitSignals::Start(const BMessenger& application)
{
	if (fStarted)
		return B_BUSY;
	fApplication = application;
	auto askToQuit = [this](int) { fApplication.SendMessage(B_QUIT_REQUESTED); };
	gQuitSignals.store(0);
	for (size_t i = 0; i < sizeof(kQuitSignals) / sizeof(kQuitSignals[0]); i++) {
		status_t status = SignalThread::Watch(kQuitSignals[i], askToQuit, &CountQuitSignal);
		if (status != B_OK) {
			while (i-- > 0)
				SignalThread::Unwatch(kQuitSignals[i]);
			return status;
		}
	}
	fStarted = true;
	_InstallShotUsage();
	// A reader of the standard error stream that has gone (a closed
	// terminal, a pipe whose end quit) costs the lines written to it, not
	// the process; so does a peer's socket or the X connection.
	signal(SIGPIPE, SIG_IGN);
	// Spawned threads leave the requests of other processes to the signal
	// thread; so does the application's, which is busy more than any other:
	// under the thread sanitizer, a signal it took while busy was at times
	// never handed to its handler (one quit in fifteen was lost).
	sigset_t requests;
	Thread::RequestSignals(&requests);
	fMaskedThread = pthread_self();
	fMasked = pthread_sigmask(SIG_BLOCK, &requests, &fPreviousMask) == 0;
	return B_OK;
}


void
QuitSignals::Stop()
{
	if (!fStarted)
		return;
	for (int quitSignal : kQuitSignals)
		SignalThread::Unwatch(quitSignal);
	if (fMasked && pthread_equal(fMaskedThread, pthread_self()))
		pthread_sigmask(SIG_SETMASK, &fPreviousMask, nullptr);
	fMasked = false;
	fStarted = false;
}


void
QuitSignals::_InstallShotUsage()
{
	// Once per process and for good: the screen shooter puts back whatever
	// it found when it stops, and this answer suits any time.
	struct sigaction current;
	if (sigaction(SIGUSR1, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
		SignalThread::InstallHandler(SIGUSR1, &HandleShotSignal);
}
