/*
 * Keeps media events in a doubly linked list sorted by time, with nodes drawn from a free list
 * that grows by blocks. Adding takes a node and links it in; removing unlinks it and puts it back
 * for reuse. Lookups, flushing and iteration share one matching rule and use the sort order to
 * stop early. The recursive lock guards both lists and the cleanup hook, but cleanup itself runs
 * after the removing method has let go of the lock.
 */
#include <TimedEventQueue.h>

#include <string.h>

#include <Buffer.h>


namespace {

// Nodes come in blocks of this many, so that a queue that grows allocates
// once per block, not once per event.
const int32 kNodesPerBlock = 32;

} // namespace


media_timed_event::media_timed_event()
{
	// Clears the fields the other constructors do not set, such as user_data, so that operator==
	// compares defined values. Those constructors delegate here first.
	memset(static_cast<void*>(this), 0, sizeof(*this));
}


media_timed_event::media_timed_event(bigtime_t inTime, int32 inType)
	: media_timed_event()
{
	event_time = inTime;
	type = inType;
}


media_timed_event::media_timed_event(
	bigtime_t inTime, int32 inType, void* inPointer, uint32 inCleanup)
	: media_timed_event()
{
	event_time = inTime;
	type = inType;
	pointer = inPointer;
	cleanup = inCleanup;
}


media_timed_event::media_timed_event(bigtime_t inTime, int32 inType, void* inPointer,
	uint32 inCleanup, int32 inData, int64 inBigdata, const char* inUserData, size_t dataSize)
	: media_timed_event()
{
	event_time = inTime;
	type = inType;
	pointer = inPointer;
	cleanup = inCleanup;
	data = inData;
	bigdata = inBigdata;
	// Longer user data is cut to the size of the array; shorter data leaves the remaining bytes
	// zero.
	if (inUserData != nullptr) {
		memcpy(user_data_bytes, inUserData,
			dataSize < sizeof(user_data_bytes) ? dataSize : sizeof(user_data_bytes));
	}
}


bool
operator==(const media_timed_event& a, const media_timed_event& b)
{
	// Compares member by member, so padding does not count, but all of user_data_bytes does,
	// including bytes beyond the data that was copied in.
	return a.event_time == b.event_time && a.type == b.type && a.pointer == b.pointer
		&& a.cleanup == b.cleanup && a.user_data == b.user_data && a.data == b.data
		&& a.bigdata == b.bigdata
		&& memcmp(a.user_data_bytes, b.user_data_bytes, sizeof(a.user_data_bytes)) == 0;
}


BTimedEventQueue::BTimedEventQueue()
	: fFirst(nullptr),
	  fLast(nullptr),
	  fFree(nullptr),
	  fCount(0),
	  fCleanupHook(nullptr),
	  fCleanupContext(nullptr)
{
}


BTimedEventQueue::~BTimedEventQueue()
{
	// With B_ALWAYS the time 0 is ignored. Flushing rather than just dropping the nodes gives the
	// events their cleanup, with the hook that is still set.
	FlushEvents(0, B_ALWAYS);
}


status_t
BTimedEventQueue::AddEvent(const media_timed_event& event)
{
	// B_ANY_EVENT is the wildcard in _Matches, so it cannot also be the type of a queued event.
	if (event.type == B_NO_EVENT || event.type == B_ANY_EVENT)
		return B_BAD_VALUE;

	std::lock_guard<std::recursive_mutex> locker(fLock);
	Node* node = _TakeNode();
	if (node == nullptr)
		return B_NO_MEMORY;
	node->event = event;
	_Link(node);
	return B_OK;
}


status_t
BTimedEventQueue::RemoveEvent(const media_timed_event* event)
{
	if (event == nullptr)
		return B_BAD_VALUE;

	std::lock_guard<std::recursive_mutex> locker(fLock);
	Node* node = _FindNode(event);
	if (node == nullptr)
		return B_ERROR;
	// No cleanup happens here: the event's pointer remains the caller's concern.
	_Unlink(node);
	_Release(node);
	return B_OK;
}


// With outEvent the caller receives the event and the duty to clean it up; with null the queue
// cleans it up. An empty queue gives B_ERROR.
status_t
BTimedEventQueue::RemoveFirstEvent(media_timed_event* outEvent)
{
	media_timed_event event;
	cleanup_hook hook;
	void* context;
	{
		std::lock_guard<std::recursive_mutex> locker(fLock);
		Node* node = fFirst;
		if (node == nullptr)
			return B_ERROR;
		_Unlink(node);
		// Copied before _Release, since a node on the free list may be overwritten by the next
		// AddEvent.
		if (outEvent != nullptr)
			*outEvent = node->event;
		else
			event = node->event;
		_Release(node);
		// Hook and context are read together under the lock, so that a concurrent SetCleanupHook
		// cannot mix an old one with a new one.
		hook = fCleanupHook;
		context = fCleanupContext;
	}
	if (outEvent == nullptr)
		_CleanUp(event, hook, context);
	return B_OK;
}


bool
BTimedEventQueue::HasEvents() const
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	return fCount > 0;
}


int32
BTimedEventQueue::EventCount() const
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	return fCount;
}


const media_timed_event*
BTimedEventQueue::FirstEvent() const
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	// The pointer leads into the queue's own node and holds good only until that event is removed.
	// LastEvent and FindFirstMatch return the same kind of pointer.
	return fFirst != nullptr ? &fFirst->event : nullptr;
}


bigtime_t
BTimedEventQueue::FirstEventTime() const
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	// An empty queue reports B_INFINITE_TIMEOUT, so the result can serve directly as a time to
	// wait until.
	return fFirst != nullptr ? fFirst->event.event_time : B_INFINITE_TIMEOUT;
}


const media_timed_event*
BTimedEventQueue::LastEvent() const
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	return fLast != nullptr ? &fLast->event : nullptr;
}


bigtime_t
BTimedEventQueue::LastEventTime() const
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	return fLast != nullptr ? fLast->event.event_time : B_INFINITE_TIMEOUT;
}


const media_timed_event*
BTimedEventQueue::FindFirstMatch(
	bigtime_t eventTime, time_direction direction, bool inclusive, int32 eventType)
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	for (Node* node = fFirst; node != nullptr; node = node->next) {
		if (_Matches(node->event, eventTime, direction, inclusive, eventType))
			return &node->event;
		// Sorted by time: nothing later can lie before or at eventTime.
		if ((direction == B_BEFORE_TIME || direction == B_AT_TIME)
			&& node->event.event_time > eventTime) {
			break;
		}
	}
	return nullptr;
}


status_t
BTimedEventQueue::DoForEach(for_each_hook hook, void* context, bigtime_t eventTime,
	time_direction direction, bool inclusive, int32 eventType)
{
	if (hook == nullptr)
		return B_BAD_VALUE;

	// Held while the hook runs; being recursive, it lets the hook call the queue from the same
	// thread.
	std::lock_guard<std::recursive_mutex> locker(fLock);
	bool resort = false;
	Node* next = nullptr;
	for (Node* node = fFirst; node != nullptr; node = next) {
		// Read before the hook runs, because _Release reuses node->next for the free list.
		next = node->next;
		if (!_Matches(node->event, eventTime, direction, inclusive, eventType)) {
			// Times may have been changed by the hook: only an untouched
			// queue is known to hold nothing further.
			if (!resort && (direction == B_BEFORE_TIME || direction == B_AT_TIME)
				&& node->event.event_time > eventTime) {
				break;
			}
			continue;
		}
		queue_action action = hook(&node->event, context);
		// Removal by the hook's verdict runs no cleanup, so the hook must deal with the event's
		// pointer itself.
		if (action == B_REMOVE_EVENT) {
			_Unlink(node);
			_Release(node);
		} else if (action == B_RESORT_QUEUE) {
			resort = true;
		} else if (action == B_DONE) {
			break;
		}
	}
	// Sorting waits until the walk is over, since moving nodes during it could skip events or
	// visit them twice. B_DONE leaves the loop but still gets here.
	if (resort)
		_Resort();
	return B_OK;
}


void
BTimedEventQueue::SetCleanupHook(cleanup_hook hook, void* context)
{
	std::lock_guard<std::recursive_mutex> locker(fLock);
	fCleanupHook = hook;
	fCleanupContext = context;
}


status_t
BTimedEventQueue::FlushEvents(
	bigtime_t eventTime, time_direction direction, bool inclusive, int32 eventType)
{
	// Flushed events are unlinked under the lock and cleaned up without it:
	// recycling a buffer or a user hook may take other locks.
	Node* flushed = nullptr;
	Node* flushedLast = nullptr;
	cleanup_hook hook;
	void* context;
	{
		std::lock_guard<std::recursive_mutex> locker(fLock);
		Node* next = nullptr;
		for (Node* node = fFirst; node != nullptr; node = next) {
			next = node->next;
			if (!_Matches(node->event, eventTime, direction, inclusive, eventType)) {
				// The queue is sorted and nothing changes times during a flush, so the first later
				// event ends the search.
				if ((direction == B_BEFORE_TIME || direction == B_AT_TIME)
					&& node->event.event_time > eventTime) {
					break;
				}
				continue;
			}
			_Unlink(node);
			// The node moves to the tail of a private chain, which keeps time order for the
			// cleanup below.
			node->previous = flushedLast;
			node->next = nullptr;
			if (flushedLast != nullptr)
				flushedLast->next = node;
			else
				flushed = node;
			flushedLast = node;
		}
		hook = fCleanupHook;
		context = fCleanupContext;
	}
	if (flushed == nullptr)
		return B_OK;

	// The nodes are in neither list during cleanup, so another thread's AddEvent cannot overwrite
	// an event that a hook is reading.
	for (Node* node = flushed; node != nullptr; node = node->next)
		_CleanUp(node->event, hook, context);

	// Locked again because _Release changes the free list, which AddEvent also uses.
	std::lock_guard<std::recursive_mutex> locker(fLock);
	Node* next = nullptr;
	for (Node* node = flushed; node != nullptr; node = next) {
		next = node->next;
		_Release(node);
	}
	return B_OK;
}


BTimedEventQueue::Node*
BTimedEventQueue::_TakeNode()
{
	if (fFree == nullptr) {
		std::unique_ptr<Node[]> block(new (std::nothrow) Node[kNodesPerBlock]);
		if (block == nullptr)
			return nullptr;
		// Growing fBlocks can throw. The exception ends here as null, which AddEvent reports as
		// B_NO_MEMORY, and the unique_ptr frees the block.
		try {
			fBlocks.push_back(std::move(block));
		} catch (...) {
			return nullptr;
		}
		Node* nodes = fBlocks.back().get();
		// Pushes the new nodes one after another, so the block's last node is handed out first.
		// Blocks stay in fBlocks while their nodes circulate.
		for (int32 i = 0; i < kNodesPerBlock; i++) {
			nodes[i].next = fFree;
			fFree = &nodes[i];
		}
	}
	Node* node = fFree;
	fFree = node->next;
	return node;
}


void
BTimedEventQueue::_Link(Node* node)
{
	// Most events come in time order: look for the place from the end, and
	// after every event of the same time, so that equal times keep their
	// order.
	Node* after = fLast;
	// With times 10, 20, 20 queued, a new 20 stops at the last node and goes behind it; a new 5
	// runs off the front, leaving after null, and becomes fFirst.
	while (after != nullptr && after->event.event_time > node->event.event_time)
		after = after->previous;

	node->previous = after;
	if (after != nullptr) {
		node->next = after->next;
		after->next = node;
	} else {
		node->next = fFirst;
		fFirst = node;
	}
	if (node->next != nullptr)
		node->next->previous = node;
	else
		fLast = node;
	fCount++;
}


void
BTimedEventQueue::_Unlink(Node* node)
{
	// A missing neighbour means the node was at that end, so fFirst or fLast moves instead.
	if (node->previous != nullptr)
		node->previous->next = node->next;
	else
		fFirst = node->next;
	if (node->next != nullptr)
		node->next->previous = node->previous;
	else
		fLast = node->previous;
	node->previous = nullptr;
	node->next = nullptr;
	fCount--;
}


void
BTimedEventQueue::_Release(Node* node)
{
	// The free list is linked through next alone. Callers hold fLock and have unlinked the node
	// already; its old event stays until AddEvent overwrites it.
	node->previous = nullptr;
	node->next = fFree;
	fFree = node;
}


BTimedEventQueue::Node*
BTimedEventQueue::_FindNode(const media_timed_event* event) const
{
	// Identity comes first: a pointer obtained from the queue finds exactly its own node even
	// among equal events. Only then is a caller's copy matched by value, which takes the earliest
	// equal event.
	for (Node* node = fFirst; node != nullptr; node = node->next) {
		if (&node->event == event)
			return node;
	}
	for (Node* node = fFirst; node != nullptr; node = node->next) {
		if (node->event == *event)
			return node;
	}
	return nullptr;
}


void
BTimedEventQueue::_Resort()
{
	// Insertion sort of the list: stable, in place, and linear for a queue
	// that is nearly in order, which is what a hook that moves a few
	// events leaves.
	Node* node = fFirst;
	fFirst = nullptr;
	fLast = nullptr;
	// _Link counts each node again as it goes back in.
	fCount = 0;
	while (node != nullptr) {
		Node* next = node->next;
		_Link(node);
		node = next;
	}
}


void
BTimedEventQueue::_CleanUp(const media_timed_event& event, cleanup_hook hook, void* context) const
{
	// B_RECYCLE_BUFFER promises that pointer is a BBuffer. Values from B_USER_CLEANUP upwards go
	// to the hook, if there is one; other values need no action.
	if (event.cleanup == B_RECYCLE_BUFFER) {
		if (event.pointer != nullptr)
			static_cast<BBuffer*>(event.pointer)->Recycle();
	} else if (event.cleanup >= B_USER_CLEANUP) {
		if (hook != nullptr)
			hook(&event, context);
	}
}


bool
BTimedEventQueue::_Matches(const media_timed_event& event, bigtime_t eventTime,
	time_direction direction, bool inclusive, int32 eventType)
{
	if (eventType != B_ANY_EVENT && event.type != eventType)
		return false;
	switch (direction) {
		case B_ALWAYS:
			return true;
		case B_BEFORE_TIME:
			// For eventTime 100, an event at 100 counts as before or after only when inclusive is
			// set. B_AT_TIME ignores the flag.
			return inclusive ? event.event_time <= eventTime : event.event_time < eventTime;
		case B_AT_TIME:
			return event.event_time == eventTime;
		case B_AFTER_TIME:
			return inclusive ? event.event_time >= eventTime : event.event_time > eventTime;
	}
	return false;
}
