#include "QuitSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include <AppDefs.h>


namespace {

std::atomic<int> gQuitPipe(-1);
std::atomic<int> gQuitSignals(0);

const char kQuitByte = 'q';
const char kStopByte = 's';
const char kShotUsage[] = "vix2: SIGUSR1 ignored: set VIX2_SHOT to a file path before starting "
						  "vix2, and SIGUSR1 writes the screen there as PNG\n";


void
HandleQuitSignal(int signal)
{
	if (gQuitSignals.fetch_add(1) > 0)
		_exit(128 + signal);
	int savedErrno = errno;
	int fd = gQuitPipe.load();
	if (fd >= 0) {
		ssize_t written = write(fd, &kQuitByte, 1);
		(void)written;
	}
	errno = savedErrno;
}


void
HandleShotSignal(int)
{
	int savedErrno = errno;
	ssize_t written = write(STDERR_FILENO, kShotUsage, sizeof(kShotUsage) - 1);
	(void)written;
	errno = savedErrno;
}


void
Install(int signal, void (*handler)(int), struct sigaction* previous)
{
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = handler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(signal, &action, previous);
}

} // namespace


QuitSignals::QuitSignals()
	: fPipe { -1, -1 },
	  fThread(-1)
{
	static_assert(std::atomic<int>::is_always_lock_free, "the signal handlers need it");
}


QuitSignals::~QuitSignals()
{
	Stop();
}


status_t
QuitSignals::Start(const BMessenger& application)
{
	if (fThread >= 0 || gQuitPipe.load() >= 0)
		return B_BUSY;
	if (pipe2(fPipe, O_CLOEXEC | O_NONBLOCK) != 0)
		return B_ERROR;
	fApplication = application;
	fThread = spawn_thread(&_ThreadEntry, "quit signals", B_LOW_PRIORITY, this);
	if (fThread < 0) {
		close(fPipe[0]);
		close(fPipe[1]);
		fPipe[0] = fPipe[1] = -1;
		return fThread;
	}
	resume_thread(fThread);

	gQuitSignals.store(0);
	gQuitPipe.store(fPipe[1]);
	Install(SIGINT, &HandleQuitSignal, &fPreviousInterrupt);
	Install(SIGTERM, &HandleQuitSignal, &fPreviousTerminate);
	_InstallShotUsage();
	return B_OK;
}


void
QuitSignals::Stop()
{
	if (fThread < 0)
		return;
	sigaction(SIGINT, &fPreviousInterrupt, nullptr);
	sigaction(SIGTERM, &fPreviousTerminate, nullptr);
	gQuitPipe.store(-1);

	// A blocking write: the stop byte must arrive even behind a full pipe.
	int flags = fcntl(fPipe[1], F_GETFL);
	fcntl(fPipe[1], F_SETFL, flags & ~O_NONBLOCK);
	ssize_t written = write(fPipe[1], &kStopByte, 1);
	(void)written;
	status_t result;
	wait_for_thread(fThread, &result);
	fThread = -1;
	close(fPipe[0]);
	close(fPipe[1]);
	fPipe[0] = fPipe[1] = -1;
}


void
QuitSignals::_InstallShotUsage()
{
	// Once per process and for good: the screen shooter puts back whatever
	// it found when it stops, and this answer suits any time.
	struct sigaction current;
	if (sigaction(SIGUSR1, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
		Install(SIGUSR1, &HandleShotSignal, nullptr);
}


int32
QuitSignals::_ThreadEntry(void* data)
{
	((QuitSignals*)data)->_Run();
	return 0;
}


void
QuitSignals::_Run()
{
	while (true) {
		struct pollfd wait = { fPipe[0], POLLIN, 0 };
		if (poll(&wait, 1, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		char bytes[16];
		ssize_t count = read(fPipe[0], bytes, sizeof(bytes));
		if (count <= 0)
			continue;
		if (memchr(bytes, kStopByte, (size_t)count) != nullptr)
			return;
		fApplication.SendMessage(B_QUIT_REQUESTED);
	}
}
