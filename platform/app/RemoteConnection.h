#ifndef VIX2_APP_REMOTE_CONNECTION_H
#define VIX2_APP_REMOTE_CONNECTION_H

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <OS.h>

#include "FrameQueue.h"
#include "FrameReader.h"

class BMessage;

namespace BPrivate {

class FrameBudget;
class MessageFrame;
class ReplySlot;

// One non-blocking socket to another application of the same user. Either
// side sends messages on it; replies to what was sent and waited for come
// back on the same socket and find their waiter by serial number.
//
// Nothing here waits on the peer: frames to send go into a bounded queue
// that the sender's thread writes as far as the socket takes them, and the
// transport's thread writes the rest and reads what comes in. Whatever goes
// wrong with the peer (a malformed or oversized frame, a frame not finished
// in time, a queue it lets stay full) ends this connection only, with one
// line on the standard error stream.
class RemoteConnection : public std::enable_shared_from_this<RemoteConnection> {
public:
	// Called on the transport's thread for every message frame that arrives.
	typedef std::function<void(RemoteConnection& connection, MessageFrame& frame)> FrameHandler;
	// Tells the transport's thread that the connection needs it: frames are
	// left to write, a deadline has changed, or the connection has ended.
	typedef std::function<void()> Waker;

	// Longest a peer may take to send the whole of a frame from its first
	// byte on, to take in the rest of one sent to it, or to make room in a
	// full queue.
	static constexpr bigtime_t kPeerTimeout = 5000000;

	// Takes ownership of the socket, which must be non-blocking.
	RemoteConnection(int socket, team_id peer, FrameBudget* budget, Waker waker);
	~RemoteConnection();

	int Socket() const { return fSocket; }
	team_id Peer() const { return fPeer; }
	bool IsOpen() const { return fOpen.load(); }

	// Queues the frame and writes what the socket takes at once. Waits up
	// to timeout for room while the queue is full (0: not at all), never for
	// the peer to read: B_WOULD_BLOCK or B_TIMED_OUT when no room came,
	// B_BAD_VALUE for a frame over the bound, B_BAD_PORT_ID once closed.
	status_t Send(const MessageFrame& frame, bigtime_t timeout = 0);

	// Ends the connection: the socket is shut down, replies still awaited
	// fail with B_BAD_PORT_ID and senders waiting for room give up.
	void Close();

	// A sender that waits for a reply registers its slot under a serial
	// number, which the frame it sends carries.
	int64 AddWaiter(const std::shared_ptr<ReplySlot>& slot);
	void RemoveWaiter(int64 serial);

	// For the transport's thread alone.
	// Reads what has come, up to a fair share, handing every whole frame to
	// handler.
	void ReadAvailable(const FrameHandler& handler);
	// Writes what the queue holds as far as the socket takes it.
	void WriteQueued();
	bool HasQueued();
	// The earliest time at which the peer is too late; CheckDeadlines()
	// drops the connection then.
	bigtime_t Deadline();
	void CheckDeadlines(bigtime_t now);
	// Gives back what the frames being read hold, once closed.
	void ReleaseMemory();

	RemoteConnection(const RemoteConnection&) = delete;
	RemoteConnection& operator=(const RemoteConnection&) = delete;

private:
	bool _HandleFrame(const FrameBody& body, const FrameHandler& handler);
	void _Answer(const MessageFrame& frame);
	void _ReadFailed(status_t status);
	void _Drop(const std::string& reason);
	void _FailWaiters();

	const int fSocket;
	const team_id fPeer;
	const Waker fWaker;
	std::atomic<bool> fOpen;

	// Only the transport's thread reads.
	FrameReader fReader;
	bigtime_t fFrameBegun;

	std::mutex fQueueLock;
	std::condition_variable fRoomMade;
	FrameQueue fQueue;

	std::mutex fWaiterLock;
	std::map<int64, std::shared_ptr<ReplySlot>> fWaiters;
	int64 fNextSerial;
};

}

#endif
