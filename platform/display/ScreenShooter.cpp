#include "ScreenShooter.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

#include "DisplayBackend.h"


namespace {

// The write end of the running shooter's pipe, for the signal handler.
std::atomic<int> gShotPipe(-1);
struct sigaction gPreviousAction;

const char kShootByte = 's';
const char kQuitByte = 'q';


void
HandleShotSignal(int)
{
	int savedErrno = errno;
	int fd = gShotPipe.load();
	if (fd >= 0) {
		// A full pipe already holds a request; dropping this one is fine.
		ssize_t written = write(fd, &kShootByte, 1);
		(void)written;
	}
	errno = savedErrno;
}

}


ScreenShooter::ScreenShooter()
	: fBackend(nullptr),
	  fPipe { -1, -1 },
	  fThread(-1),
	  fShots(0),
	  fLastStatus(B_NO_INIT)
{
	static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs it");
}


ScreenShooter::~ScreenShooter()
{
	Stop();
}


status_t
ScreenShooter::Start(const char* path, DisplayBackend* backend)
{
	if (path == nullptr || path[0] == '\0' || backend == nullptr)
		return B_BAD_VALUE;
	if (fThread >= 0 || gShotPipe.load() >= 0)
		return B_BUSY;
	if (pipe2(fPipe, O_CLOEXEC | O_NONBLOCK) != 0)
		return B_ERROR;
	fPath = path;
	fBackend = backend;

	fThread = spawn_thread(&_ThreadEntry, "screen shooter", B_LOW_PRIORITY, this);
	if (fThread < 0) {
		close(fPipe[0]);
		close(fPipe[1]);
		fPipe[0] = fPipe[1] = -1;
		return fThread;
	}
	resume_thread(fThread);

	gShotPipe.store(fPipe[1]);
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = &HandleShotSignal;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(SIGUSR1, &action, &gPreviousAction);
	return B_OK;
}


void
ScreenShooter::Stop()
{
	if (fThread < 0)
		return;
	sigaction(SIGUSR1, &gPreviousAction, nullptr);
	gShotPipe.store(-1);

	// A blocking write: the quit byte must arrive even behind a full pipe.
	int flags = fcntl(fPipe[1], F_GETFL);
	fcntl(fPipe[1], F_SETFL, flags & ~O_NONBLOCK);
	ssize_t written = write(fPipe[1], &kQuitByte, 1);
	(void)written;
	status_t result;
	wait_for_thread(fThread, &result);
	fThread = -1;
	close(fPipe[0]);
	close(fPipe[1]);
	fPipe[0] = fPipe[1] = -1;
}


status_t
ScreenShooter::WaitForShots(int32 count, bigtime_t timeout)
{
	std::unique_lock<std::mutex> lock(fLock);
	bool reached = fShotTaken.wait_for(
		lock, std::chrono::microseconds(timeout), [this, count] { return fShots >= count; });
	return reached ? B_OK : B_TIMED_OUT;
}


int32
ScreenShooter::CountShots() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fShots;
}


status_t
ScreenShooter::LastStatus() const
{
	std::lock_guard<std::mutex> lock(fLock);
	return fLastStatus;
}


int32
ScreenShooter::_ThreadEntry(void* data)
{
	((ScreenShooter*)data)->_Run();
	return 0;
}


void
ScreenShooter::_Run()
{
	while (true) {
		struct pollfd wait = { fPipe[0], POLLIN, 0 };
		if (poll(&wait, 1, -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		// Requests that piled up while a picture was taken make one more.
		char bytes[64];
		ssize_t count = read(fPipe[0], bytes, sizeof(bytes));
		if (count <= 0)
			continue;
		bool quit = memchr(bytes, kQuitByte, (size_t)count) != nullptr;
		if (quit)
			return;

		status_t status = fBackend->WriteScreenShot(fPath.c_str());
		if (status != B_OK) {
			fprintf(stderr, "vix2: VIX2_SHOT: could not write \"%s\" (%s)\n", fPath.c_str(),
				status_text(status));
		}
		{
			std::lock_guard<std::mutex> lock(fLock);
			fShots++;
			fLastStatus = status;
		}
		fShotTaken.notify_all();
	}
}
