/*
 * Gives media nodes their common base: a control port on which requests arrive, references counted
 * by MediaServer, and default hooks, many of them empty, for subclasses to replace. A control
 * thread calls WaitForMessage, which reads one message from the port into fMessageBuffer and
 * passes it to NodeDispatcher. Errors and stops are announced through MediaServer::Notify. The ID
 * is -1 at first, and Release treats a node with a negative ID as one the server does not count.
 */
#include <MediaNode.h>

#include <stdio.h>
#include <string.h>

#include <MediaRoster.h>
#include <Message.h>
#include <TimeSource.h>

#include "MediaServer.h"
#include "NodeDispatcher.h"
#include "NodeInlineLock.h"
#include "NodeProtocol.h"


using BPrivate::MediaServer;


namespace {

const int32 kControlPortCapacity = 256;

} // namespace


BMediaNode::BMediaNode(const char* name)
	: fNodeID(-1),
	  fControlPort(-1),
	  fKinds(0),
	  fRunMode(B_INCREASE_LATENCY),
	  fTimeSource(nullptr),
	  fControlThread(-1),
	  fDeleting(false),
	  fDeleteOnExit(false),
	  fChangeTag(0),
	  fInlineLock(new BPrivate::NodeInlineLock)
{
	snprintf(fName, sizeof(fName), "%s", name != nullptr ? name : "");
	// The capacity counts messages: with 256 of them queued, further writers block or time out.
	fControlPort = create_port(kControlPortCapacity, fName);
	fMessageBuffer.reserve(256);
}


BMediaNode::~BMediaNode()
{
	// Comes first, so that the server has let go of the node before its port is emptied and
	// deleted.
	MediaServer::Default().Forget(this);

	// Whatever is still queued is ended here, so that every request that
	// was accepted completes and every buffer goes back to its group.
	close_port(fControlPort);
	// A closed port refuses new writes but can still be read, so this drains a queue that cannot
	// grow. The timeout of 0 gives a negative size once it is empty.
	for (;;) {
		ssize_t size = port_buffer_size_etc(fControlPort, B_RELATIVE_TIMEOUT, 0);
		if (size < 0)
			break;
		std::vector<uint8> data(size);
		int32 code;
		if (read_port_etc(fControlPort, &code, data.data(), data.size(), B_RELATIVE_TIMEOUT, 0)
			< 0) {
			break;
		}
		MediaServer::Abandon(code, data.data(), data.size());
	}
	delete_port(fControlPort);
	delete fInlineLock;
}


BMediaNode*
BMediaNode::Acquire()
{
	if (MediaServer::Default().Acquire(fNodeID) != B_OK)
		return nullptr;
	return this;
}


BMediaNode*
BMediaNode::Release()
{
	media_node_id id = fNodeID;
	// No count exists for such a node, so it is deleted on the spot. It must have been made with
	// new, and the caller may not touch it afterwards.
	if (id < 0) {
		DeleteHook(this);
		delete this;
		return nullptr;
	}
	BPrivate::MediaServer::NodeEntry entry;
	// Looked up before the release, because afterwards the entry and the node itself may be gone.
	bool last = MediaServer::Default().FindNode(id, &entry) && entry.references <= 1;
	MediaServer::Default().Release(id, fControlPort);
	return last ? nullptr : this;
}


const char*
BMediaNode::Name() const
{
	return fName;
}


media_node_id
BMediaNode::ID() const
{
	return fNodeID;
}


uint64
BMediaNode::Kinds() const
{
	return fKinds;
}


media_node
BMediaNode::Node() const
{
	media_node node;
	node.node = fNodeID;
	node.port = fControlPort;
	// The handle keeps only the low 32 bits of the kinds; Kinds() returns them all.
	node.kind = static_cast<uint32>(fKinds);
	return node;
}


BMediaNode::run_mode
BMediaNode::RunMode() const
{
	return fRunMode;
}


BTimeSource*
BMediaNode::TimeSource() const
{
	// The field is read once into a local, so a change between the test and the return cannot hand
	// out null.
	BTimeSource* timeSource = fTimeSource;
	if (timeSource == nullptr)
		timeSource = MediaServer::Default().SystemTimeSource();
	return timeSource;
}


port_id
BMediaNode::ControlPort() const
{
	return fControlPort;
}


status_t
BMediaNode::ReportError(node_error what, const BMessage* info)
{
	BMessage fields(what);
	if (info != nullptr)
		fields = *info;
	MediaServer::Default().Notify(what, Node(), &fields);
	return B_OK;
}


status_t
BMediaNode::NodeStopped(bigtime_t whenPerformance)
{
	BMessage fields(B_MEDIA_NODE_STOPPED);
	fields.AddInt64("when", whenPerformance);
	MediaServer::Default().Notify(B_MEDIA_NODE_STOPPED, Node(), &fields);
	return B_OK;
}


void
BMediaNode::TimerExpired(bigtime_t, int32, status_t)
{
}


void*
BMediaNode::operator new(size_t size)
{
	return ::operator new(size);
}


void*
BMediaNode::operator new(size_t size, const std::nothrow_t&) noexcept
{
	return ::operator new(size, std::nothrow);
}


void
BMediaNode::operator delete(void* pointer) noexcept
{
	::operator delete(pointer);
}


void
BMediaNode::operator delete(void* pointer, const std::nothrow_t&) noexcept
{
	::operator delete(pointer);
}


status_t
BMediaNode::WaitForMessage(bigtime_t waitUntil, uint32, void*)
{
	// waitUntil is an absolute system_time() value, so 0 merely polls. The size is asked for first
	// because read_port_etc would cut off a message larger than its buffer.
	ssize_t size = port_buffer_size_etc(fControlPort, B_ABSOLUTE_TIMEOUT, waitUntil);
	if (size < 0)
		return size == B_WOULD_BLOCK ? static_cast<status_t>(B_TIMED_OUT)
									 : static_cast<status_t>(size);
	fMessageBuffer.resize(size);
	int32 code;
	ssize_t read = read_port_etc(
		fControlPort, &code, fMessageBuffer.data(), fMessageBuffer.size(), B_RELATIVE_TIMEOUT, 0);
	if (read < 0)
		return read == B_WOULD_BLOCK ? static_cast<status_t>(B_TIMED_OUT)
									 : static_cast<status_t>(read);
	// The buffer is reused for the next message, so handlers may use the data only until
	// WaitForMessage runs again.
	_Dispatch(code, fMessageBuffer.data(), static_cast<size_t>(read));
	return B_OK;
}


void
BMediaNode::Start(bigtime_t)
{
}


void
BMediaNode::Stop(bigtime_t, bool)
{
}


void
BMediaNode::Seek(bigtime_t, bigtime_t)
{
}


void
BMediaNode::SetRunMode(run_mode mode)
{
	fRunMode = mode;
}


void
BMediaNode::TimeWarp(bigtime_t, bigtime_t)
{
}


void
BMediaNode::Preroll()
{
}


void
BMediaNode::SetTimeSource(BTimeSource*)
{
}


status_t
BMediaNode::HandleMessage(int32 message, const void* data, size_t size)
{
	return BPrivate::NodeDispatcher::HandleNode(this, message, data, size);
}


void
BMediaNode::HandleBadMessage(int32 code, const void* buffer, size_t size)
{
	// Nobody may be left waiting for a message nobody understood.
	MediaServer::Abandon(code, buffer, size);
}


void
BMediaNode::AddNodeKind(uint64 kind)
{
	fKinds |= kind;
}


status_t
BMediaNode::RequestCompleted(const media_request_info&)
{
	return B_OK;
}


status_t
BMediaNode::DeleteHook(BMediaNode*)
{
	return B_OK;
}


void
BMediaNode::NodeRegistered()
{
}


status_t
BMediaNode::GetNodeAttributes(media_node_attribute*, size_t)
{
	return 0;
}


status_t
BMediaNode::AddTimer(bigtime_t, int32)
{
	// The base class has no event queue to keep a timer in; BMediaEventLooper supplies a version
	// that has.
	return B_ERROR;
}


void
BMediaNode::SetControlThread(thread_id thread)
{
	fControlThread = thread;
}


thread_id
BMediaNode::ControlThreadID() const
{
	return fControlThread;
}


bool
BMediaNode::IsDeleting() const
{
	return fDeleting;
}


bool
BMediaNode::DeletesItselfOnExit() const
{
	return fDeleteOnExit;
}


void
BMediaNode::_Dispatch(int32 code, const void* data, size_t size)
{
	BPrivate::NodeDispatcher::Dispatch(this, code, data, size);
}


int32
BMediaNode::_NextChangeTag()
{
	// The counter starts at 0, so the first tag handed out is 1.
	return ++fChangeTag;
}
