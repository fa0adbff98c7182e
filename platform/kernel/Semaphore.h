#ifndef VIX2_KERNEL_SEMAPHORE_H
#define VIX2_KERNEL_SEMAPHORE_H

#include <condition_variable>
#include <list>
#include <mutex>

#include <OS.h>

namespace BPrivate {

class Deadline;

// A counting semaphore with a first-come, first-served queue of waiters: a
// release hands counts to the waiters in the order they came, so that a
// large request is never overtaken for ever by small ones.
class Semaphore {
public:
	Semaphore(sem_id id, int32 count, const char* name);

	sem_id Id() const { return fId; }

	status_t Acquire(int32 count, const Deadline& deadline);
	void Release(int32 count);
	// Wakes every waiter with B_BAD_SEM_ID; later calls fail the same way.
	void Delete();

	// The available count, or minus the counts still wanted when threads
	// wait.
	int32 Count();
	void GetInfo(sem_info* info);

private:
	struct Waiter {
		int32 count;
		bool granted = false;
		std::condition_variable condition;
	};

	void _Grant();

	const sem_id fId;
	char fName[B_OS_NAME_LENGTH];
	std::mutex fLock;
	int32 fAvailable;
	int64 fWanted = 0;
	std::list<Waiter*> fWaiters;
	thread_id fLatestHolder = -1;
	bool fDeleted = false;
};

}

#endif
