#ifndef VIX2_APP_REMOTE_CONNECTION_H
#define VIX2_APP_REMOTE_CONNECTION_H

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <OS.h>

#include "FrameReader.h"

class BMessage;

namespace BPrivate {

class MessageFrame;
class ReplySlot;

// One socket to another application of the same user, and the thread that
// reads it. Either side sends messages on it; replies to what was sent and
// waited for come back on the same socket and find their waiter by serial
// number. Whatever goes wrong with the peer (a malformed or oversized frame,
// a peer that stops mid-frame) ends this connection only, with one line on
// the standard error stream.
class RemoteConnection : public std::enable_shared_from_this<RemoteConnection> {
public:
	// Called on the reading thread for every message frame that arrives.
	typedef std::function<void(RemoteConnection& connection, MessageFrame& frame)> FrameHandler;

	// Longest a peer may take to send the rest of a frame it has begun, or
	// to take in one that is being sent to it.
	static const bigtime_t kPeerTimeout = 5000000;

	// Takes ownership of the socket.
	RemoteConnection(int socket, team_id peer);
	~RemoteConnection();

	status_t Start(FrameHandler handler);
	// Shuts the socket down and waits for the reading thread; replies still
	// awaited fail with B_BAD_PORT_ID.
	void Close();
	bool IsOpen() const { return fOpen.load(); }
	team_id Peer() const { return fPeer; }

	// Writes one frame whole, or nothing when the peer takes none of it in
	// time (B_TIMED_OUT); a frame cut off half-way closes the connection.
	status_t Write(const MessageFrame& frame, bigtime_t timeout);

	// A sender that waits for a reply registers its slot under a serial
	// number, which the frame it sends carries.
	int64 AddWaiter(const std::shared_ptr<ReplySlot>& slot);
	void RemoveWaiter(int64 serial);

	RemoteConnection(const RemoteConnection&) = delete;
	RemoteConnection& operator=(const RemoteConnection&) = delete;

private:
	static int32 _ReadThread(void* data);
	void _ReadLoop();
	// false when the connection must end.
	bool _HandleFrame(const std::vector<char>& body);
	void _Answer(const MessageFrame& frame);
	void _Drop(const std::string& reason);
	void _FailWaiters();

	int fSocket;
	const team_id fPeer;
	std::atomic<bool> fOpen;
	thread_id fThread;
	FrameHandler fHandler;
	FrameReader fReader;

	std::mutex fCloseLock;
	std::mutex fWriteLock;

	std::mutex fWaiterLock;
	std::map<int64, std::shared_ptr<ReplySlot>> fWaiters;
	int64 fNextSerial;
};

}

#endif
