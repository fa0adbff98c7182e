#ifndef _MEDIA_NODE_H
#define _MEDIA_NODE_H

#include <atomic>
#include <new>
#include <vector>

#include <MediaDefs.h>

class BBufferConsumer;
class BBufferProducer;
class BControllable;
class BMediaAddOn;
class BMediaRoster;
class BMessage;
class BTimeSource;

namespace BPrivate {
class MediaServer;
class NodeDispatcher;
struct NodeInlineLock;
}

// What GetNodeAttributes() reports: free-form facts about a node.
struct media_node_attribute {
	enum { B_R40_COMPILED = 1, B_USER_ATTRIBUTE_NAME = 0x1000000, B_FIRST_USER_ATTRIBUTE };

	uint32 what;
	uint32 flags;
	int64 data;
};


// A participant of the media graph. A node has a name, kinds, a control
// port and a time source; the roster gives it an id when it is registered
// and ends its life when the last reference is released: DeleteHook() runs
// on the node's control thread, the roster then deletes the node, and
// ReleaseNode() returns once both are done.
//
// Every request that reaches a node through its control port is handled on
// the node's control thread (BMediaEventLooper provides one); a node
// without a control thread has its requests handled on the caller's thread,
// one at a time. Subclasses derive virtually, so that a node that is both a
// producer and a consumer is still one node, constructed once with its name.
class BMediaNode {
public:
	enum run_mode {
		B_OFFLINE = 1,
		B_DECREASE_PRECISION,
		B_INCREASE_LATENCY,
		B_DROP_DATA,
		B_RECORDING
	};

	enum node_error {
		B_NODE_FAILED_START = 'TRI0',
		B_NODE_FAILED_STOP,
		B_NODE_FAILED_SEEK,
		B_NODE_FAILED_SET_RUN_MODE,
		B_NODE_FAILED_TIME_WARP,
		B_NODE_FAILED_PREROLL,
		B_NODE_FAILED_SET_TIME_SOURCE_FOR,
		B_NODE_IN_DISTRESS
	};

	enum { B_NO_TIMEOUT = 0 };

	virtual ~BMediaNode();

	// A reference through the roster; Release() of the last one ends the
	// node and returns null.
	BMediaNode* Acquire();
	BMediaNode* Release();

	const char* Name() const;
	// -1 until the node is registered.
	media_node_id ID() const;
	uint64 Kinds() const;
	media_node Node() const;
	run_mode RunMode() const;
	// The system time source until SetTimeSourceFor() chose another.
	BTimeSource* TimeSource() const;

	virtual port_id ControlPort() const;
	// Null for a node that does not come from an add-on.
	virtual BMediaAddOn* AddOn(int32* internalID) const = 0;

	// Tells the roster's watchers; the node goes on as before.
	status_t ReportError(node_error what, const BMessage* info = nullptr);
	status_t NodeStopped(bigtime_t whenPerformance);
	void TimerExpired(bigtime_t notifyPoint, int32 cookie, status_t error = B_OK);

	static void* operator new(size_t size);
	static void* operator new(size_t size, const std::nothrow_t&) noexcept;
	static void operator delete(void* pointer) noexcept;
	static void operator delete(void* pointer, const std::nothrow_t&) noexcept;

	BMediaNode(const BMediaNode&) = delete;
	BMediaNode& operator=(const BMediaNode&) = delete;

protected:
	explicit BMediaNode(const char* name);

	// Reads one message from the control port, waiting until the absolute
	// real time waitUntil, and handles it: the media kit's own requests go
	// to the base class they belong to, everything else to HandleMessage()
	// and, when that refuses it, to HandleBadMessage(). B_TIMED_OUT when
	// nothing came.
	status_t WaitForMessage(bigtime_t waitUntil, uint32 flags = 0, void* _reserved_ = nullptr);

	virtual void Start(bigtime_t performanceTime);
	virtual void Stop(bigtime_t performanceTime, bool immediate);
	virtual void Seek(bigtime_t mediaTime, bigtime_t performanceTime);
	virtual void SetRunMode(run_mode mode);
	virtual void TimeWarp(bigtime_t atRealTime, bigtime_t toPerformanceTime);
	virtual void Preroll();
	// Called after TimeSource() has changed.
	virtual void SetTimeSource(BTimeSource* timeSource);

	// B_OK when the message was this class's; the base knows the node
	// messages of the media kit and refuses everything else with B_ERROR.
	virtual status_t HandleMessage(int32 message, const void* data, size_t size);
	void HandleBadMessage(int32 code, const void* buffer, size_t size);

	void AddNodeKind(uint64 kind);

	// Runs on the control thread when a request this node made completes.
	virtual status_t RequestCompleted(const media_request_info& info);
	// The node is to go: end what it runs. The roster deletes the node
	// after this returns.
	virtual status_t DeleteHook(BMediaNode* node);
	// Runs on the registering thread, right after the node got its id.
	virtual void NodeRegistered();
	virtual status_t GetNodeAttributes(media_node_attribute* outAttributes, size_t inMaxCount);
	virtual status_t AddTimer(bigtime_t atPerformanceTime, int32 cookie);

	// Lets the dispatcher know which thread reads the control port.
	void SetControlThread(thread_id thread);
	thread_id ControlThreadID() const;
	// True once DeleteHook() has run: the control loop ends.
	bool IsDeleting() const;
	// Whether the control thread is to delete the node as it ends.
	bool DeletesItselfOnExit() const;

private:
	friend class BBufferConsumer;
	friend class BBufferProducer;
	friend class BControllable;
	friend class BMediaRoster;
	friend class BTimeSource;
	friend class BPrivate::MediaServer;
	friend class BPrivate::NodeDispatcher;

	// Handles one message read from the control port.
	void _Dispatch(int32 code, const void* data, size_t size);
	int32 _NextChangeTag();

	char fName[B_MEDIA_NAME_LENGTH];
	std::atomic<media_node_id> fNodeID;
	port_id fControlPort;
	std::atomic<uint64> fKinds;
	std::atomic<run_mode> fRunMode;
	std::atomic<BTimeSource*> fTimeSource;
	std::atomic<thread_id> fControlThread;
	std::atomic<bool> fDeleting;
	// Set when the node released itself on its own control thread: the
	// thread deletes the node when its loop has ended.
	std::atomic<bool> fDeleteOnExit;
	std::atomic<int32> fChangeTag;
	// Serialises requests of a node without a control thread.
	BPrivate::NodeInlineLock* fInlineLock;
	// The message being read; kept between reads so that a steady stream
	// of buffers allocates nothing here.
	std::vector<uint8> fMessageBuffer;
};

#endif
