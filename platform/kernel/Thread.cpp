#include "Thread.h"

#include <inttypes.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
#include <thread>
#include <vector>

#include "KernelCensus.h"
#include "ObjectTable.h"

namespace BPrivate {

namespace {

// How many exit values of threads that nobody has waited for yet are kept;
// wait_for_thread() on a thread that already ended still reports its value.
const size_t kMaxExitedThreads = 4096;

// What the scheduler may add before a woken thread runs. A fixed estimate:
// on a loaded desktop the Linux scheduler gives a runnable thread of normal
// priority the processor well within a millisecond, and the media code only
// needs a sound upper bound to schedule ahead of it.
const bigtime_t kSchedulingLatency = 1000;


struct ThreadTables {
	ObjectTable<Thread> live;
	std::mutex exitedLock;
	std::map<thread_id, status_t> exited;
	std::deque<thread_id> exitedOrder;
};


ThreadTables&
Tables()
{
	// Never destroyed: platform threads may still run while the process exits.
	static ThreadTables* sTables = new ThreadTables;
	return *sTables;
}


void
ForgetExited(thread_id id)
{
	ThreadTables& tables = Tables();
	std::lock_guard lock(tables.exitedLock);
	tables.exited.erase(id);
}


const char*
WaitDescription(wait_kind kind)
{
	switch (kind) {
		case kWaitSemaphore:
			return "waiting on semaphore";
		case kWaitPortRead:
			return "receiving on port";
		case kWaitPortWrite:
			return "waiting to write to port";
		case kWaitThread:
			return "waiting for thread";
		case kWaitSleep:
			return "asleep";
		case kWaitSuspended:
			return "suspended";
		case kWaitData:
			return "receiving data";
		case kWaitNone:
			break;
	}
	return "running";
}


thread_local Thread* sCurrentThread = nullptr;

}


// Keeps the calling thread's record alive for the thread's life and retires
// it when the thread ends, however it ends (return, exit_thread(), or a
// foreign thread simply finishing).
class ThreadHolder {
public:
	~ThreadHolder()
	{
		if (fThread != nullptr)
			fThread->_Retire();
		sCurrentThread = nullptr;
	}

	std::shared_ptr<Thread> fThread;
};

namespace {

thread_local ThreadHolder sHolder;

}


void
CopyObjectName(char* to, const char* name, const char* fallback)
{
	if (name == nullptr)
		name = fallback;
	size_t length = strnlen(name, B_OS_NAME_LENGTH - 1);
	memcpy(to, name, length);
	to[length] = '\0';
}


Thread::Thread(thread_id id, const char* name, int32 priority, thread_func function, void* data)
	: fId(id),
	  fFunction(function),
	  fData(data),
	  fPriority(priority),
	  fPhase(function != nullptr ? kCreated : kRunning)
{
	CopyObjectName(fName, name, "unnamed thread");
}


Thread*
Thread::Current()
{
	if (sCurrentThread != nullptr)
		return sCurrentThread;

	// A thread the platform did not spawn: it gets its record now.
	char name[16] = "foreign thread";
	pthread_getname_np(pthread_self(), name, sizeof(name));
	std::shared_ptr<Thread> thread = _Register(name, B_NORMAL_PRIORITY, nullptr, nullptr);
	if (thread == nullptr) {
		// Out of ids: keep the thread usable with an unlisted record.
		thread = std::make_shared<Thread>(-1, name, B_NORMAL_PRIORITY, nullptr, nullptr);
	}
	thread->_RecordStack();
	sHolder.fThread = thread;
	sCurrentThread = thread.get();
	return sCurrentThread;
}


void
Thread::RequestSignals(sigset_t* signals)
{
	sigemptyset(signals);
	for (int signal : { SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2 })
		sigaddset(signals, signal);
}


thread_id
Thread::Spawn(thread_func function, const char* name, int32 priority, void* data)
{
	if (function == nullptr)
		return B_BAD_VALUE;

	std::shared_ptr<Thread> thread = _Register(name, priority, function, data);
	if (thread == nullptr)
		return B_NO_MORE_THREADS;

	auto* reference = new std::shared_ptr<Thread>(thread);
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	// The requests other processes send are taken by the signal thread (or
	// the main thread), never by a thread that happens to run: a handler
	// then always runs where it is expected, and no other wait is broken
	// off by them. The new thread starts with them blocked.
	sigset_t requests;
	sigset_t previous;
	RequestSignals(&requests);
	pthread_sigmask(SIG_BLOCK, &requests, &previous);
	pthread_t handle;
	int error = pthread_create(&handle, &attributes, &_Entry, reference);
	pthread_sigmask(SIG_SETMASK, &previous, nullptr);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		delete reference;
		Tables().live.Remove(thread->fId);
		if (error == EAGAIN)
			return B_NO_MORE_THREADS;
		return B_NO_MEMORY;
	}
	return thread->fId;
}


std::shared_ptr<Thread>
Thread::Find(thread_id id)
{
	if (id <= 0)
		return nullptr;
	return Tables().live.Get(id);
}


thread_id
Thread::FindByName(const char* name)
{
	thread_id found = B_NAME_NOT_FOUND;
	Tables().live.ForEach([&](thread_id id, const std::shared_ptr<Thread>& thread) {
		std::lock_guard lock(thread->fLock);
		if (strcmp(thread->fName, name) != 0)
			return true;
		found = id;
		return false;
	});
	return found;
}


status_t
Thread::WaitFor(thread_id id, status_t* _returnValue)
{
	Thread* self = Current();
	if (id == self->fId)
		return B_NOT_ALLOWED;
	self->CheckSuspend();

	std::shared_ptr<Thread> thread = Tables().live.Get(id);
	if (thread != nullptr) {
		char name[B_OS_NAME_LENGTH];
		{
			std::lock_guard lock(thread->fLock);
			// Waiting for a thread that was never resumed starts it.
			if (thread->fPhase == kCreated) {
				thread->fPhase = kRunning;
				thread->fChanged.notify_all();
			}
			memcpy(name, thread->fName, sizeof(name));
		}

		status_t status;
		{
			ThreadWait wait(kWaitThread, id, name, &thread->fLock, &thread->fChanged);
			std::unique_lock lock(thread->fLock);
			thread->fChanged.wait(
				lock, [&] { return thread->fPhase == kFinished || self->KillRequested(); });
			status = thread->fExitStatus;
		}
		self->ExitIfKilled();
		ForgetExited(id);
		if (_returnValue != nullptr)
			*_returnValue = status;
		return B_OK;
	}

	ThreadTables& tables = Tables();
	std::lock_guard lock(tables.exitedLock);
	auto found = tables.exited.find(id);
	if (found == tables.exited.end())
		return B_BAD_THREAD_ID;
	if (_returnValue != nullptr)
		*_returnValue = found->second;
	tables.exited.erase(found);
	return B_OK;
}


void
Thread::DumpAll()
{
	std::vector<std::shared_ptr<Thread>> threads;
	Tables().live.ForEach([&](thread_id, const std::shared_ptr<Thread>& thread) {
		threads.push_back(thread);
		return true;
	});

	fprintf(stderr, "%zu platform threads:\n", threads.size());
	for (const std::shared_ptr<Thread>& thread : threads)
		thread->_Print();
	fflush(stderr);
}


status_t
Thread::Resume()
{
	std::lock_guard lock(fLock);
	switch (fPhase) {
		case kFinished:
			return B_BAD_THREAD_ID;
		case kCreated:
			fPhase = kRunning;
			fChanged.notify_all();
			return B_OK;
		case kRunning:
			break;
	}
	if (fSuspended) {
		fSuspended = false;
		fChanged.notify_all();
		return B_OK;
	}
	if (fSuspendRequested.exchange(false))
		return B_OK;
	return B_BAD_THREAD_STATE;
}


status_t
Thread::Suspend()
{
	if (this == sCurrentThread) {
		_SuspendSelf();
		return B_OK;
	}

	std::lock_guard lock(fLock);
	if (fPhase == kFinished)
		return B_BAD_THREAD_ID;
	// Another running thread cannot be stopped at an arbitrary point here:
	// it stops the next time it blocks in one of the kit's calls.
	if (fPhase == kRunning && !fSuspended)
		fSuspendRequested = true;
	return B_OK;
}


void
Thread::Rename(const char* name)
{
	std::lock_guard lock(fLock);
	CopyObjectName(fName, name, "unnamed thread");
	if (this == sCurrentThread) {
		_SetSystemName(fName);
	}
}


int32
Thread::SetPriority(int32 priority)
{
	std::lock_guard lock(fLock);
	int32 previous = fPriority;
	fPriority = priority < B_LOWEST_ACTIVE_PRIORITY
		? B_LOWEST_ACTIVE_PRIORITY
		: (priority > B_REAL_TIME_PRIORITY ? B_REAL_TIME_PRIORITY : priority);
	return previous;
}


void
Thread::GetInfo(thread_info* info)
{
	memset(info, 0, sizeof(*info));
	if (this == sCurrentThread) {
		struct timespec time;
		if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) == 0)
			info->user_time = (bigtime_t)time.tv_sec * 1000000 + time.tv_nsec / 1000;
	}

	std::lock_guard lock(fLock);
	info->thread = fId;
	info->team = getpid();
	memcpy(info->name, fName, sizeof(info->name));
	info->priority = fPriority;
	info->sem = fWaitKind == kWaitSemaphore ? fWaitObject : -1;
	info->stack_base = fStackBase;
	info->stack_end = fStackEnd;
	if (fPhase == kCreated || fSuspended) {
		info->state = B_THREAD_SUSPENDED;
		return;
	}
	switch (fWaitKind) {
		case kWaitNone:
			info->state = B_THREAD_RUNNING;
			break;
		case kWaitPortRead:
		case kWaitData:
			info->state = B_THREAD_RECEIVING;
			break;
		case kWaitSleep:
			info->state = B_THREAD_ASLEEP;
			break;
		case kWaitSuspended:
			info->state = B_THREAD_SUSPENDED;
			break;
		case kWaitSemaphore:
		case kWaitPortWrite:
		case kWaitThread:
			info->state = B_THREAD_WAITING;
			break;
	}
}


void
Thread::Exit(status_t status)
{
	{
		std::lock_guard lock(fLock);
		fExitStatus = status;
	}
	// Unwinds the thread's stack; the holder retires the record.
	pthread_exit(nullptr);
}


status_t
Thread::SendData(int32 code, const void* buffer, size_t size)
{
	Thread* sender = Current();
	sender->CheckSuspend();
	std::unique_lock lock(fLock);
	while (fHasData && fPhase != kFinished) {
		// The wait is marked outside of the mailbox's lock, which may be
		// the caller's own.
		lock.unlock();
		{
			ThreadWait wait(kWaitThread, fId, "full mailbox", &fLock, &fChanged);
			std::unique_lock waitLock(fLock);
			fChanged.wait(waitLock,
				[&] { return !fHasData || fPhase == kFinished || sender->KillRequested(); });
		}
		sender->ExitIfKilled();
		lock.lock();
	}
	if (fPhase == kFinished)
		return B_BAD_THREAD_ID;
	const uint8* bytes = static_cast<const uint8*>(buffer);
	fMail.assign(bytes, bytes + (bytes != nullptr ? size : 0));
	fDataCode = code;
	fDataSender = sender->Id();
	fHasData = true;
	fChanged.notify_all();
	return B_OK;
}


int32
Thread::ReceiveData(thread_id* sender, void* buffer, size_t size)
{
	CheckSuspend();
	std::unique_lock lock(fLock);
	if (!fHasData) {
		lock.unlock();
		{
			ThreadWait wait(kWaitData, fId, "mailbox");
			std::unique_lock waitLock(fLock);
			fChanged.wait(waitLock, [&] { return fHasData || KillRequested(); });
		}
		ExitIfKilled();
		// Only this thread takes mail out: it is still there.
		lock.lock();
	}
	if (buffer != nullptr)
		memcpy(buffer, fMail.data(), std::min(size, fMail.size()));
	if (sender != nullptr)
		*sender = fDataSender;
	int32 code = fDataCode;
	fHasData = false;
	fMail.clear();
	fChanged.notify_all();
	return code;
}


bool
Thread::HasData()
{
	std::lock_guard lock(fLock);
	return fHasData;
}


void
Thread::BeginWait(wait_kind kind, int32 objectId, const char* objectName, std::mutex* waitLock,
	std::condition_variable* condition)
{
	std::lock_guard lock(fLock);
	fWaitKind = kind;
	fWaitObject = objectId;
	CopyObjectName(fWaitName, objectName, "");
	fWaitSince = system_time();
	fWaitLock = waitLock;
	fWaitCondition = condition;
}


void
Thread::EndWait()
{
	std::lock_guard lock(fLock);
	fWaitKind = kWaitNone;
	fWaitObject = -1;
	fWaitLock = nullptr;
	fWaitCondition = nullptr;
}


void
Thread::SleepUntil(bigtime_t time)
{
	ThreadWait wait(kWaitSleep, -1, nullptr);
	std::unique_lock lock(fLock);
	auto killed = [&] { return fKillRequested.load(); };
	if (time >= B_INFINITE_TIMEOUT) {
		fChanged.wait(lock, killed);
	} else {
		// system_time() is the monotonic clock, as the steady clock is.
		std::chrono::steady_clock::time_point until { std::chrono::microseconds(time) };
		fChanged.wait_until(lock, until, killed);
	}
	lock.unlock();
	ExitIfKilled();
}


void*
Thread::_Entry(void* data)
{
	auto* reference = static_cast<std::shared_ptr<Thread>*>(data);
	sHolder.fThread = std::move(*reference);
	delete reference;
	Thread* thread = sHolder.fThread.get();
	sCurrentThread = thread;

	{
		std::unique_lock lock(thread->fLock);
		thread->fChanged.wait(lock, [&] { return thread->fPhase != kCreated; });
		_SetSystemName(thread->fName);
		if (thread->fKillRequested) {
			// Killed before it was resumed: it never runs.
			thread->fExitStatus = B_INTERRUPTED;
			return nullptr;
		}
	}
	thread->_RecordStack();

	status_t status = thread->fFunction(thread->fData);
	{
		std::lock_guard lock(thread->fLock);
		thread->fExitStatus = status;
	}
	return nullptr;
}


std::shared_ptr<Thread>
Thread::_Register(const char* name, int32 priority, thread_func function, void* data)
{
	return Tables().live.Add(
		[&](thread_id id) { return std::make_shared<Thread>(id, name, priority, function, data); });
}


void
Thread::_Retire()
{
	ThreadTables& tables = Tables();
	status_t status;
	{
		std::lock_guard lock(fLock);
		status = fExitStatus;
	}
	if (fId >= 0) {
		// The exit value is published before the record leaves the live
		// table, so that a waiter always finds one or the other.
		{
			std::lock_guard lock(tables.exitedLock);
			if (tables.exited.emplace(fId, status).second)
				tables.exitedOrder.push_back(fId);
			while (tables.exitedOrder.size() > kMaxExitedThreads) {
				tables.exited.erase(tables.exitedOrder.front());
				tables.exitedOrder.pop_front();
			}
		}
		tables.live.Remove(fId);
	}

	std::lock_guard lock(fLock);
	fPhase = kFinished;
	fChanged.notify_all();
}


void
Thread::_Checkpoint()
{
	ExitIfKilled();
	if (fSuspendRequested.load())
		_SuspendSelf();
}


void
Thread::_SuspendSelf()
{
	{
		std::unique_lock lock(fLock);
		fSuspendRequested = false;
		fSuspended = true;
		wait_kind previousKind = fWaitKind;
		fWaitKind = kWaitSuspended;
		fChanged.wait(lock, [&] { return !fSuspended || fKillRequested.load(); });
		fSuspended = false;
		fWaitKind = previousKind;
	}
	ExitIfKilled();
}


status_t
Thread::Kill()
{
	if (this == sCurrentThread)
		Exit(B_INTERRUPTED);
	{
		std::lock_guard lock(fLock);
		if (fPhase == kFinished)
			return B_BAD_THREAD_ID;
		// Ending a thread the kit did not start (the main thread) at one of
		// its calls would pull the ground from under its owner.
		if (fFunction == nullptr)
			return B_NOT_ALLOWED;
		fKillRequested = true;
		if (fPhase == kCreated)
			fPhase = kRunning;
		// Waits on the thread's own condition: the mailbox, a suspension,
		// a sleep, the start.
		fChanged.notify_all();
	}
	_WakeFromWait();
	return B_OK;
}


// Wakes a wait on another object's condition. That wait holds the object's
// lock from before it tells what it waits on until the condition lets go
// of it, and takes this thread's lock for the telling: the lock is only
// tried here, and once it is held the waiter is inside the wait and sees
// the kill when woken.
void
Thread::_WakeFromWait()
{
	while (true) {
		std::unique_lock lock(fLock);
		if (fWaitLock == nullptr)
			return;
		if (fWaitLock->try_lock()) {
			fWaitCondition->notify_all();
			fWaitLock->unlock();
			return;
		}
		lock.unlock();
		std::this_thread::yield();
	}
}


void
Thread::_SetSystemName(const char* name)
{
	// The system keeps 15 bytes of a thread's name, for debuggers and ps.
	char shortName[16];
	size_t length = strnlen(name, sizeof(shortName) - 1);
	memcpy(shortName, name, length);
	shortName[length] = '\0';
	pthread_setname_np(pthread_self(), shortName);
}


void
Thread::_RecordStack()
{
	pthread_attr_t attributes;
	if (pthread_getattr_np(pthread_self(), &attributes) != 0)
		return;
	void* base;
	size_t size;
	if (pthread_attr_getstack(&attributes, &base, &size) == 0) {
		std::lock_guard lock(fLock);
		fStackBase = base;
		fStackEnd = static_cast<char*>(base) + size;
	}
	pthread_attr_destroy(&attributes);
}


void
Thread::_Print()
{
	thread_id id;
	char name[B_OS_NAME_LENGTH];
	bool suspended;
	wait_kind kind;
	int32 object;
	char objectName[B_OS_NAME_LENGTH];
	bigtime_t since;
	{
		std::lock_guard lock(fLock);
		id = fId;
		memcpy(name, fName, sizeof(name));
		suspended = fPhase == kCreated || fSuspended;
		kind = fWaitKind;
		object = fWaitObject;
		memcpy(objectName, fWaitName, sizeof(objectName));
		since = fWaitSince;
	}

	if (suspended && kind != kWaitSuspended) {
		fprintf(stderr, "  thread %" PRId32 " \"%s\": suspended%s\n", id, name,
			fPhase == kCreated ? " (never resumed)" : "");
		return;
	}
	fprintf(stderr, "  thread %" PRId32 " \"%s\": %s", id, name, WaitDescription(kind));
	if (kind == kWaitSemaphore || kind == kWaitPortRead || kind == kWaitPortWrite
		|| kind == kWaitThread)
		fprintf(stderr, " %" PRId32 " \"%s\"", object, objectName);
	if (kind == kWaitSemaphore) {
		int32 count;
		if (get_sem_count(object, &count) == B_OK)
			fprintf(stderr, " (count %" PRId32 ")", count);
	}
	if (kind != kWaitNone) {
		fprintf(stderr, " for %" PRId64 " ms", (system_time() - since) / 1000);
	}
	fputc('\n', stderr);
}

}

using BPrivate::Thread;


thread_id
spawn_thread(thread_func function, const char* name, int32 priority, void* data)
{
	return Thread::Spawn(function, name, priority, data);
}


status_t
resume_thread(thread_id id)
{
	std::shared_ptr<Thread> thread = Thread::Find(id);
	return thread != nullptr ? thread->Resume() : B_BAD_THREAD_ID;
}


status_t
kill_thread(thread_id id)
{
	std::shared_ptr<Thread> thread = Thread::Find(id);
	return thread != nullptr ? thread->Kill() : B_BAD_THREAD_ID;
}


status_t
suspend_thread(thread_id id)
{
	std::shared_ptr<Thread> thread = Thread::Find(id);
	return thread != nullptr ? thread->Suspend() : B_BAD_THREAD_ID;
}


status_t
wait_for_thread(thread_id id, status_t* returnValue)
{
	return Thread::WaitFor(id, returnValue);
}


thread_id
find_thread(const char* name)
{
	if (name == nullptr)
		return Thread::Current()->Id();
	return Thread::FindByName(name);
}


status_t
rename_thread(thread_id id, const char* newName)
{
	if (newName == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Thread> thread = Thread::Find(id);
	if (thread == nullptr)
		return B_BAD_THREAD_ID;
	thread->Rename(newName);
	return B_OK;
}


status_t
set_thread_priority(thread_id id, int32 newPriority)
{
	std::shared_ptr<Thread> thread = Thread::Find(id);
	return thread != nullptr ? thread->SetPriority(newPriority) : B_BAD_THREAD_ID;
}


void
exit_thread(status_t status)
{
	Thread::Current()->Exit(status);
}


status_t
get_thread_info(thread_id id, thread_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Thread> thread = Thread::Find(id);
	if (thread == nullptr)
		return B_BAD_THREAD_ID;
	thread->GetInfo(info);
	return B_OK;
}


status_t
get_next_thread_info(team_id team, int32* cookie, thread_info* info)
{
	if (cookie == nullptr || info == nullptr)
		return B_BAD_VALUE;
	if (team != 0 && team != getpid())
		return B_BAD_TEAM_ID;

	// Walks the table by id; a thread that ends meanwhile is simply skipped.
	thread_id id;
	std::shared_ptr<Thread> thread = BPrivate::Tables().live.Next(*cookie, &id);
	if (thread == nullptr)
		return B_BAD_VALUE;
	*cookie = id;
	thread->GetInfo(info);
	return B_OK;
}


status_t
send_data(thread_id id, int32 code, const void* buffer, size_t bufferSize)
{
	std::shared_ptr<Thread> thread = Thread::Find(id);
	return thread != nullptr ? thread->SendData(code, buffer, bufferSize) : B_BAD_THREAD_ID;
}


int32
receive_data(thread_id* sender, void* buffer, size_t bufferSize)
{
	return Thread::Current()->ReceiveData(sender, buffer, bufferSize);
}


bool
has_data(thread_id id)
{
	std::shared_ptr<Thread> thread = Thread::Find(id);
	return thread != nullptr && thread->HasData();
}


status_t
get_system_info(system_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	*info = system_info();
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	info->boot_time = (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000 - system_time();
	info->cpu_count = (int32)std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
	long pageSize = sysconf(_SC_PAGESIZE);
	long pages = sysconf(_SC_PHYS_PAGES);
	long available = sysconf(_SC_AVPHYS_PAGES);
	if (pageSize > 0 && pages > 0 && available >= 0) {
		info->max_pages = (int64)pages * pageSize / B_PAGE_SIZE;
		info->used_pages = (int64)(pages - available) * pageSize / B_PAGE_SIZE;
	}
	// The caller counts too, whether or not it has called the kit before.
	Thread::Current();
	info->used_threads = (int32)BPrivate::Tables().live.Count();
	BPrivate::CopyObjectName(info->kernel_name, "vix2 kernel kit", "");
	return B_OK;
}


bigtime_t
estimate_max_scheduling_latency(thread_id id)
{
	// -1 and 0 mean the calling thread.
	if (id > 0 && Thread::Find(id) == nullptr)
		return 0;
	return BPrivate::kSchedulingLatency;
}


extern "C" void
vix2_dump_threads(void)
{
	Thread::DumpAll();
}


int32
BPrivate::count_live_threads()
{
	return Tables().live.Count();
}
