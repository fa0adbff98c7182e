#include "LooperState.h"

#include <AppDefs.h>
#include <Message.h>

#include "ModalCancel.h"


namespace BPrivate {


LooperState::LooperState(BLooper* looper, const char* name)
	: fLock(name != nullptr ? name : "looper"),
	  fDead(false),
	  fLooper(looper),
	  fPort(-1),
	  fThread(-1),
	  fHead(nullptr),
	  fTail(nullptr),
	  fOpen(true),
	  fReaderWaiting(false)
{
	// The kernel port gives the looper an id that messengers and the
	// kernel's tables agree on; the messages themselves travel through the
	// queue below, without being flattened.
	fPort = create_port(1, name != nullptr ? name : "looper");
}


LooperState::~LooperState()
{
	DeleteList(Close());
}


status_t
LooperState::Lock(bigtime_t timeout)
{
	status_t status = timeout == B_INFINITE_TIMEOUT ? (fLock.Lock() ? B_OK : B_ERROR)
													: fLock.LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// Checked after the lock is won, because the looper may have died while this thread waited.
	if (IsDead()) {
		fLock.Unlock();
		return B_BAD_VALUE;
	}
	return B_OK;
}


void
LooperState::UnlockFully()
{
	while (fLock.IsLocked())
		fLock.Unlock();
}


status_t
LooperState::Post(BMessage* message)
{
	bool wake;
	bool quit = message->what == B_QUIT_REQUESTED;
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		if (!fOpen)
			return B_BAD_PORT_ID;
		message->fQueueNext = nullptr;
		if (fTail != nullptr)
			fTail->fQueueNext = message;
		else
			fHead = message;
		fTail = message;
		wake = fReaderWaiting;
	}
	if (wake)
		fQueueChanged.notify_one();
	// An alert that holds the looper's thread would keep the quit from
	// being read until the user closed it.
	if (quit)
		ModalCancel::CancelWaitsOf(Thread());
	return B_OK;
}


status_t
LooperState::PostFirst(BMessage* message)
{
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		if (!fOpen)
			return B_BAD_PORT_ID;
		message->fQueueNext = fHead;
		fHead = message;
		if (fTail == nullptr)
			fTail = message;
	}
	fQueueChanged.notify_one();
	return B_OK;
}


// Returns nullptr only when the queue is closed and empty.
BMessage*
LooperState::TakeAll()
{
	std::unique_lock<std::mutex> lock(fQueueLock);
	while (fHead == nullptr && fOpen) {
		fReaderWaiting = true;
		fQueueChanged.wait(lock);
		fReaderWaiting = false;
	}
	BMessage* list = fHead;
	fHead = fTail = nullptr;
	return list;
}


bool
LooperState::HasMessages()
{
	std::lock_guard<std::mutex> lock(fQueueLock);
	return fHead != nullptr;
}


bool
LooperState::IsOpen()
{
	std::lock_guard<std::mutex> lock(fQueueLock);
	return fOpen;
}


BMessage*
LooperState::Close()
{
	BMessage* list;
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		// Testing fOpen keeps a second Close(), such as the destructor's, from deleting the port
		// again.
		if (fOpen && fPort >= 0)
			delete_port(fPort);
		fOpen = false;
		list = fHead;
		fHead = fTail = nullptr;
	}
	fQueueChanged.notify_all();
	return list;
}


void
LooperState::DeleteList(BMessage* list)
{
	// Deleting an unanswered message tells a waiting sender B_NO_REPLY.
	while (list != nullptr) {
		BMessage* next = list->fQueueNext;
		delete list;
		list = next;
	}
}


}
