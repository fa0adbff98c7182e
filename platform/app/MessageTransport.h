#ifndef VIX2_APP_MESSAGE_TRANSPORT_H
#define VIX2_APP_MESSAGE_TRANSPORT_H

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <OS.h>

class BMessage;

namespace BPrivate {

class MessageFrame;
class RemoteConnection;

// Carries messages between this process and other applications of the same
// user. An application listens on a Unix-domain socket named after its team
// in the runtime folder; a sender connects to it on first use and keeps the
// connection. Only peers running as this user are let in, on either side.
class MessageTransport {
public:
	static MessageTransport& Default();

	// Makes this process reachable; B_OK when it is already.
	status_t Listen();
	// Stops listening and ends every connection.
	void Shutdown();

	// Posts to the looper with port in team, for the handler with token.
	// A reply address with replyTeam -1 stays unset.
	status_t Post(team_id team, port_id port, int32 token, const BMessage& message,
		port_id replyPort, int32 replyToken, team_id replyTeam, bigtime_t deliveryTimeout);
	// Sends and waits for the reply: B_BAD_PORT_ID when the team or the
	// looper is gone, B_TIMED_OUT when either wait runs out.
	status_t Request(team_id team, port_id port, int32 token, const BMessage& message,
		bigtime_t deliveryTimeout, bigtime_t replyTimeout, BMessage* reply);

	static std::string SocketPath(const std::string& folder, team_id team);

	~MessageTransport();

private:
	MessageTransport();

	std::shared_ptr<RemoteConnection> _ConnectionTo(team_id team, status_t* status);
	std::shared_ptr<RemoteConnection> _Adopt(int socket, team_id peer);
	void _Deliver(RemoteConnection& connection, MessageFrame& frame);
	static int32 _ListenThread(void* data);
	void _AcceptLoop(int listenSocket);

	std::mutex fLock;
	int fListenSocket;
	thread_id fListenThread;
	std::string fSocketPath;
	std::map<team_id, std::shared_ptr<RemoteConnection>> fOutgoing;
	std::vector<std::shared_ptr<RemoteConnection>> fIncoming;
};

}

#endif
