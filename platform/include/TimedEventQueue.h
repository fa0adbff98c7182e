#ifndef _TIMED_EVENT_QUEUE_H
#define _TIMED_EVENT_QUEUE_H

#include <memory>
#include <mutex>
#include <vector>

#include <MediaDefs.h>

// One thing a node is to do at a given time. Plain data: the queue copies
// it in and out.
struct media_timed_event {
	media_timed_event();
	media_timed_event(bigtime_t inTime, int32 inType);
	media_timed_event(bigtime_t inTime, int32 inType, void* inPointer, uint32 inCleanup);
	// Copies at most sizeof(user_data_bytes) bytes of inUserData.
	media_timed_event(bigtime_t inTime, int32 inType, void* inPointer, uint32 inCleanup,
		int32 inData, int64 inBigdata, const char* inUserData, size_t dataSize = 0);

	bigtime_t event_time;
	int32 type;
	void* pointer;
	uint32 cleanup;
	void* user_data;
	int32 data;
	int64 bigdata;
	char user_data_bytes[64];

	uint32 _reserved_media_timed_event_[8];
};

// Equal when every public field is equal.
bool operator==(const media_timed_event& a, const media_timed_event& b);


// Events kept in time order; events of equal time stay in the order they
// were added. Every call takes the queue's lock, so the queue may be shared
// between threads.
//
// Storage: events live in nodes taken from a pool that grows in blocks and
// never shrinks while the queue exists. Once the queue has held its largest
// number of events, adding and removing allocate nothing.
//
// Pointers that FirstEvent(), LastEvent() and FindFirstMatch() return stay
// valid until that event leaves the queue; only the thread that removes
// events may rely on them.
class BTimedEventQueue {
public:
	enum event_type {
		B_NO_EVENT = -1,
		B_ANY_EVENT = 0,
		B_START,
		B_STOP,
		B_SEEK,
		B_WARP,
		B_TIMER,
		B_HANDLE_BUFFER,
		B_DATA_STATUS,
		B_HARDWARE,
		B_PARAMETER,
		B_USER_EVENT = 0x4000
	};

	// What happens to an event that is flushed, or left in the queue when
	// it is destroyed, without having been handled.
	enum cleanup_flag {
		B_NO_CLEANUP = 0,
		// `pointer` is a BBuffer, which is recycled.
		B_RECYCLE_BUFFER,
		// Left to the node's event looper, which expires the timer.
		B_EXPIRE_TIMER,
		// This and every higher value goes to the clean-up hook.
		B_USER_CLEANUP = 0x4000
	};

	enum time_direction { B_ALWAYS = -1, B_BEFORE_TIME = 0, B_AT_TIME, B_AFTER_TIME };

	enum queue_action { B_DONE = -1, B_NO_ACTION = 0, B_REMOVE_EVENT, B_RESORT_QUEUE };

	typedef queue_action (*for_each_hook)(media_timed_event* event, void* context);
	typedef void (*cleanup_hook)(const media_timed_event* event, void* context);

	BTimedEventQueue();
	// Cleans up every event still queued.
	virtual ~BTimedEventQueue();

	// B_BAD_VALUE for the types B_NO_EVENT and B_ANY_EVENT.
	status_t AddEvent(const media_timed_event& event);
	// Removes the queued event `event` points to, or else the first queued
	// event equal to *event, without cleaning it up; B_ERROR when there is
	// none.
	status_t RemoveEvent(const media_timed_event* event);
	// Copies the earliest event out and removes it. With a null outEvent
	// nobody takes the event over, so it is cleaned up.
	status_t RemoveFirstEvent(media_timed_event* outEvent = nullptr);

	bool HasEvents() const;
	int32 EventCount() const;

	const media_timed_event* FirstEvent() const;
	// B_INFINITE_TIMEOUT when the queue is empty.
	bigtime_t FirstEventTime() const;
	const media_timed_event* LastEvent() const;
	bigtime_t LastEventTime() const;

	// The earliest event that matches: before (or at, when inclusive), at,
	// or after (or at) eventTime, or any time for B_ALWAYS; of eventType
	// unless that is B_ANY_EVENT.
	const media_timed_event* FindFirstMatch(bigtime_t eventTime, time_direction direction,
		bool inclusive = true, int32 eventType = B_ANY_EVENT);

	// Calls hook for every matching event in time order. The hook may
	// change the event; B_REMOVE_EVENT takes it out (without clean-up),
	// B_RESORT_QUEUE has the queue sorted again when the walk ends, B_DONE
	// ends the walk. The hook runs under the queue's lock: it may read the
	// queue but must not add or remove events itself.
	status_t DoForEach(for_each_hook hook, void* context, bigtime_t eventTime = 0,
		time_direction direction = B_ALWAYS, bool inclusive = true, int32 eventType = B_ANY_EVENT);

	// The hook receives every flushed event whose cleanup is
	// B_USER_CLEANUP or higher. It runs without the queue's lock held.
	void SetCleanupHook(cleanup_hook hook, void* context);
	// Removes and cleans up every matching event.
	status_t FlushEvents(bigtime_t eventTime, time_direction direction, bool inclusive = true,
		int32 eventType = B_ANY_EVENT);

	BTimedEventQueue(const BTimedEventQueue&) = delete;
	BTimedEventQueue& operator=(const BTimedEventQueue&) = delete;

private:
	struct Node {
		media_timed_event event;
		Node* previous;
		Node* next;
	};

	Node* _TakeNode();
	void _Link(Node* node);
	void _Unlink(Node* node);
	void _Release(Node* node);
	Node* _FindNode(const media_timed_event* event) const;
	void _Resort();
	void _CleanUp(const media_timed_event& event, cleanup_hook hook, void* context) const;
	static bool _Matches(const media_timed_event& event, bigtime_t eventTime,
		time_direction direction, bool inclusive, int32 eventType);

	mutable std::recursive_mutex fLock;
	Node* fFirst;
	Node* fLast;
	Node* fFree;
	int32 fCount;
	std::vector<std::unique_ptr<Node[]>> fBlocks;
	cleanup_hook fCleanupHook;
	void* fCleanupContext;
};

#endif
