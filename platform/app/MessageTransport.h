#ifndef VIX2_APP_MESSAGE_TRANSPORT_H
#define VIX2_APP_MESSAGE_TRANSPORT_H

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <OS.h>

class BMessage;

namespace BPrivate {

class MessageFrame;
class RemoteConnection;

// Carries messages between this process and other applications of the same
// user. An application listens on a Unix-domain socket named after its team
// in the runtime folder; a sender connects to it on first use and keeps the
// connection. Only peers running as this user are let in, on either side.
//
// One thread of the transport does all the waiting on peers: it accepts
// connections, reads every socket, writes what senders left queued, and
// drops a peer that is behind its deadline. Everything a peer can make this
// process hold is bounded: the connections it lets in, the frames queued
// for each, and the unfinished frames of all of them together.
class MessageTransport {
public:
	// Connections from other programs at once; one more is refused.
	static constexpr size_t kMaxIncoming = 256;

	static MessageTransport& Default();

	// Makes this process reachable; B_OK when it is already.
	status_t Listen();
	// Stops listening and ends every connection.
	void Shutdown();

	// Posts to the looper with port in team, for the handler with token.
	// A reply address with replyTeam -1 stays unset. Waits up to
	// deliveryTimeout for room while the connection's queue is full.
	status_t Post(team_id team, port_id port, int32 token, const BMessage& message,
		port_id replyPort, int32 replyToken, team_id replyTeam, bigtime_t deliveryTimeout);
	// Sends and waits for the reply: B_BAD_PORT_ID when the team or the
	// looper is gone, B_TIMED_OUT when either wait runs out.
	status_t Request(team_id team, port_id port, int32 token, const BMessage& message,
		bigtime_t deliveryTimeout, bigtime_t replyTimeout, BMessage* reply);

	static std::string SocketPath(const std::string& folder, team_id team);

	// The connections open now, both ways; for tests.
	size_t CountConnections();

	~MessageTransport();

private:
	MessageTransport();

	status_t _StartThread();
	std::shared_ptr<RemoteConnection> _ConnectionTo(
		team_id team, bigtime_t timeout, status_t* status);
	status_t _Connect(team_id team, bigtime_t timeout, int* connectionSocket);
	// Called with the lock held.
	std::shared_ptr<RemoteConnection> _Add(int socket, team_id peer, bool incoming);
	void _Deliver(RemoteConnection& connection, MessageFrame& frame);
	void _Wake();

	static int32 _Thread(void* data);
	void _Loop();
	bool _WaitForEvents(bigtime_t deadline);
	void _AcceptAll();
	void _PauseAccepting();
	void _Serve(uint64 key, uint32 events);
	bigtime_t _Tend();
	void _Forget(uint64 key, const std::shared_ptr<RemoteConnection>& connection);

	std::mutex fLock;
	int fPoll;
	int fWake;
	thread_id fThread;
	bool fStopping;
	int fListenSocket;
	bigtime_t fAcceptResumes;
	std::string fSocketPath;
	// Every connection under the key the poll knows it by, each with
	// whether its socket is watched for room to write.
	struct Entry {
		std::shared_ptr<RemoteConnection> connection;
		bool incoming;
		bool watchingWrites;
	};
	std::map<uint64, Entry> fConnections;
	std::map<team_id, std::shared_ptr<RemoteConnection>> fOutgoing;
	size_t fIncomingCount;
	uint64 fNextKey;
};

}

#endif
