#include "SignalThread.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "Thread.h"


namespace BPrivate {

namespace {

// What the handlers read: plain atomics, which are safe in a handler.
std::atomic<int> gWakePipe(-1);
std::atomic<bool> gPending[NSIG];
std::atomic<SignalThread::Filter> gFilters[NSIG];

const char kWakeByte = 'w';
const char kStopByte = 's';


struct Watched {
	SignalThread::Listener listener;
	struct sigaction previous;
};


// Watch and Unwatch run one at a time, holding the control lock while they
// start or end the thread; the listeners' lock is held while a listener
// runs and while the table changes.
struct State {
	std::mutex controlLock;
	std::mutex listenersLock;
	std::map<int, Watched> watched;
	int pipe[2] = { -1, -1 };
	thread_id thread = -1;
};


State&
TheState()
{
	// Never destroyed: a signal may come while the process ends.
	static State* sState = new State;
	return *sState;
}


void
HandleSignal(int signal)
{
	int savedErrno = errno;
	SignalThread::Filter filter = gFilters[signal].load();
	if (filter == nullptr || filter(signal)) {
		int fd = gWakePipe.load();
		// One byte for any number of signals the thread has not seen yet:
		// the pipe never fills.
		if (!gPending[signal].exchange(true) && fd >= 0) {
			ssize_t written = write(fd, &kWakeByte, 1);
			(void)written;
		}
	}
	errno = savedErrno;
}


void
RunListeners(State& state)
{
	for (int signal = 1; signal < NSIG; signal++) {
		if (!gPending[signal].exchange(false))
			continue;
		std::lock_guard<std::mutex> lock(state.listenersLock);
		auto found = state.watched.find(signal);
		if (found != state.watched.end())
			found->second.listener(signal);
	}
}


int32
RunThread(void* data)
{
	State& state = *static_cast<State*>(data);
	// The one spawned thread that takes the requests of other processes.
	sigset_t requests;
	Thread::RequestSignals(&requests);
	pthread_sigmask(SIG_UNBLOCK, &requests, nullptr);
	while (true) {
		struct pollfd wait = { state.pipe[0], POLLIN, 0 };
		if (poll(&wait, 1, -1) < 0) {
			if (errno == EINTR)
				continue;
			return B_ERROR;
		}
		char bytes[64];
		ssize_t count = read(state.pipe[0], bytes, sizeof(bytes));
		if (count <= 0)
			continue;
		if (memchr(bytes, kStopByte, size_t(count)) != nullptr)
			return B_OK;
		RunListeners(state);
	}
}


status_t
StartThread(State& state)
{
	if (pipe2(state.pipe, O_CLOEXEC | O_NONBLOCK) != 0)
		return B_ERROR;
	state.thread = spawn_thread(&RunThread, "signals", B_LOW_PRIORITY, &state);
	if (state.thread < 0) {
		status_t status = state.thread;
		close(state.pipe[0]);
		close(state.pipe[1]);
		state.pipe[0] = state.pipe[1] = -1;
		return status;
	}
	resume_thread(state.thread);
	gWakePipe.store(state.pipe[1]);
	return B_OK;
}


void
StopThread(State& state)
{
	gWakePipe.store(-1);
	// A blocking write: the stop byte must arrive whatever the pipe holds.
	int flags = fcntl(state.pipe[1], F_GETFL);
	fcntl(state.pipe[1], F_SETFL, flags & ~O_NONBLOCK);
	ssize_t written = write(state.pipe[1], &kStopByte, 1);
	(void)written;
	status_t result;
	wait_for_thread(state.thread, &result);
	state.thread = -1;
	close(state.pipe[0]);
	close(state.pipe[1]);
	state.pipe[0] = state.pipe[1] = -1;
}

} // namespace


status_t
SignalThread::Watch(int signal, Listener listener, Filter filter)
{
	static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs it");
	static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs it");
	static_assert(std::atomic<Filter>::is_always_lock_free, "the signal handler needs it");
	if (signal <= 0 || signal >= NSIG || !listener)
		return B_BAD_VALUE;
	State& state = TheState();
	std::lock_guard<std::mutex> control(state.controlLock);
	if (state.watched.count(signal) != 0)
		return B_BUSY;
	if (state.thread < 0) {
		status_t status = StartThread(state);
		if (status != B_OK)
			return status;
	}

	Watched watched;
	watched.listener = std::move(listener);
	gPending[signal].store(false);
	gFilters[signal].store(filter);
	{
		std::lock_guard<std::mutex> lock(state.listenersLock);
		Watched& entry = state.watched[signal] = std::move(watched);
		InstallHandler(signal, &HandleSignal, &entry.previous);
	}
	return B_OK;
}


void
SignalThread::Unwatch(int signal)
{
	State& state = TheState();
	std::lock_guard<std::mutex> control(state.controlLock);
	auto found = state.watched.find(signal);
	if (found == state.watched.end())
		return;
	sigaction(signal, &found->second.previous, nullptr);
	gFilters[signal].store(nullptr);
	{
		// Waits for a call of the listener that runs.
		std::lock_guard<std::mutex> lock(state.listenersLock);
		state.watched.erase(found);
	}
	if (state.watched.empty())
		StopThread(state);
}


void
SignalThread::InstallHandler(int signal, void (*handler)(int), struct sigaction* outPrevious)
{
	struct sigaction action;
	memset(&action, 0, sizeof(action));
	action.sa_handler = handler;
	sigemptyset(&action.sa_mask);
	action.sa_flags = SA_RESTART;
	sigaction(signal, &action, outPrevious);
}

} // namespace BPrivate
