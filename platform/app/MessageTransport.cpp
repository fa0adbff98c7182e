/*
 * Moves messages between processes over Unix-domain stream sockets. Post() and Request() take a
 * cached connection or open one, wrap the message in a frame and write it. On the receiving side
 * the listener thread accepts peers, and their frames reach _Deliver(), which hands the message to
 * the looper that owns the target port. A frame with a positive serial has a sender waiting, so
 * its reply travels back through a ReplySlot and ForwardReply(). fLock guards the listening state
 * and both connection tables.
 */
#include "MessageTransport.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <Message.h>

#include "LooperState.h"
#include "LooperTable.h"
#include "MessageFrame.h"
#include "RemoteConnection.h"
#include "ReplySlot.h"
#include "RuntimeFolder.h"


namespace BPrivate {


namespace {

// Leaves room for the terminating zero: with a sun_path of 108 bytes, a path of 107 characters
// fits and one of 108 is refused.
bool
SetSocketPath(struct sockaddr_un* address, const std::string& path)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.size() >= sizeof(address->sun_path))
		return false;
	memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return true;
}


bool
PeerCredentials(int socket, struct ucred* credentials)
{
	socklen_t length = sizeof(*credentials);
	return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, credentials, &length) == 0
		&& length == sizeof(*credentials);
}


// Sends the reply to a message that a sender in another process waits for
// back on the connection it came in on.
void
ForwardReply(const std::weak_ptr<RemoteConnection>& weakConnection, int64 serial, BMessage* reply)
{
	// Owns the reply from here on, so it is freed even when the connection has gone and nothing is
	// sent.
	std::unique_ptr<BMessage> owned(reply);
	std::shared_ptr<RemoteConnection> connection = weakConnection.lock();
	if (!connection)
		return;
	MessageFrame answer;
	answer.kind = MessageFrame::kReply;
	answer.serial = serial;
	// A missing reply goes out as a B_NO_REPLY message, so the waiting sender still gets an
	// answer.
	answer.message = owned ? std::move(*owned) : BMessage(B_NO_REPLY);
	if (connection->Write(answer, RemoteConnection::kPeerTimeout) == B_BAD_VALUE) {
		// Too big for a frame: the sender learns that much rather than
		// waiting in vain.
		answer.kind = MessageFrame::kFailure;
		answer.status = B_BAD_VALUE;
		connection->Write(answer, RemoteConnection::kPeerTimeout);
	}
}

}


MessageTransport&
MessageTransport::Default()
{
	// Never destroyed: at exit its threads may still wait on their sockets,
	// and the kernel's thread records they use are gone before any static
	// destructor would run. The application shuts it down when it goes.
	static MessageTransport* sTransport = new MessageTransport;
	return *sTransport;
}


MessageTransport::MessageTransport()
	: fListenSocket(-1),
	  fListenThread(-1)
{
}


MessageTransport::~MessageTransport()
{
	Shutdown();
}


std::string
MessageTransport::SocketPath(const std::string& folder, team_id team)
{
	return folder + "/" + std::to_string(team) + ".sock";
}


status_t
MessageTransport::Listen()
{
	// Held until the listener has started, so two callers cannot both bind the path, and
	// _ListenThread() reads fListenSocket only after this has finished.
	std::lock_guard<std::mutex> lock(fLock);
	if (fListenSocket >= 0)
		return B_OK;
	std::string folder;
	status_t status = RuntimeFolder::Find(&folder);
	if (status != B_OK)
		return status;
	std::string path = SocketPath(folder, getpid());
	struct sockaddr_un address;
	if (!SetSocketPath(&address, path)) {
		fprintf(stderr, "vix2: the socket path %s is too long\n", path.c_str());
		return B_NAME_TOO_LONG;
	}

	int listenSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (listenSocket < 0)
		return B_NO_MORE_FDS;
	// A socket under this team's name can only be left over from a process
	// that had the same id before.
	unlink(path.c_str());
	// The mode is narrowed before listen(). Until then a connect is refused, so no peer gets in
	// under the wider mode bind() may have left.
	if (bind(listenSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0
		|| chmod(path.c_str(), 0600) != 0 || listen(listenSocket, 16) != 0) {
		fprintf(stderr, "vix2: cannot listen on %s: %s\n", path.c_str(), strerror(errno));
		close(listenSocket);
		unlink(path.c_str());
		return B_ERROR;
	}

	fListenSocket = listenSocket;
	fSocketPath = path;
	fListenThread = spawn_thread(_ListenThread, "remote listener", B_NORMAL_PRIORITY, this);
	if (fListenThread < 0 || resume_thread(fListenThread) != B_OK) {
		close(fListenSocket);
		unlink(path.c_str());
		fListenSocket = -1;
		fListenThread = -1;
		return B_NO_MORE_THREADS;
	}
	return B_OK;
}


// Takes everything out of the fields under the lock, then waits and closes without it, since the
// listener needs fLock to finish. A second call finds -1 and empty tables and has nothing to do.
void
MessageTransport::Shutdown()
{
	int listenSocket;
	thread_id listenThread;
	std::string path;
	std::map<team_id, std::shared_ptr<RemoteConnection>> outgoing;
	std::vector<std::shared_ptr<RemoteConnection>> incoming;
	{
		std::lock_guard<std::mutex> lock(fLock);
		listenSocket = fListenSocket;
		listenThread = fListenThread;
		path = fSocketPath;
		fListenSocket = -1;
		fListenThread = -1;
		fSocketPath.clear();
		// Wakes the listener out of accept4(), whose error then ends its loop. The descriptor
		// stays open until the thread has ended, so its number cannot pass to another file while
		// the thread may still accept on it.
		if (listenSocket >= 0)
			shutdown(listenSocket, SHUT_RDWR);
		outgoing.swap(fOutgoing);
		incoming.swap(fIncoming);
	}
	if (listenThread >= 0) {
		status_t result;
		wait_for_thread(listenThread, &result);
	}
	// The listener may have let one more in before it stopped.
	{
		std::lock_guard<std::mutex> lock(fLock);
		for (auto& connection : fIncoming)
			incoming.push_back(connection);
		fIncoming.clear();
	}
	if (listenSocket >= 0) {
		close(listenSocket);
		unlink(path.c_str());
	}
	for (auto& [team, connection] : outgoing)
		connection->Close();
	for (auto& connection : incoming)
		connection->Close();
}


status_t
MessageTransport::Post(team_id team, port_id port, int32 token, const BMessage& message,
	port_id replyPort, int32 replyToken, team_id replyTeam, bigtime_t deliveryTimeout)
{
	status_t status;
	std::shared_ptr<RemoteConnection> connection = _ConnectionTo(team, &status);
	if (!connection)
		return status;
	MessageFrame frame;
	frame.targetPort = port;
	frame.targetToken = token;
	if (replyTeam >= 0) {
		frame.replyPort = replyPort;
		frame.replyToken = replyToken;
		frame.replyTeam = replyTeam;
	}
	frame.message = message;
	return connection->Write(frame, deliveryTimeout);
}


status_t
MessageTransport::Request(team_id team, port_id port, int32 token, const BMessage& message,
	bigtime_t deliveryTimeout, bigtime_t replyTimeout, BMessage* reply)
{
	status_t status;
	std::shared_ptr<RemoteConnection> connection = _ConnectionTo(team, &status);
	if (!connection)
		return status;
	auto slot = std::make_shared<ReplySlot>();
	MessageFrame frame;
	frame.targetPort = port;
	frame.targetToken = token;
	// The waiter is registered before the frame goes out, as the reply may arrive before Write()
	// returns. It is removed below after a reply, a failed write and a timeout alike.
	frame.serial = connection->AddWaiter(slot);
	frame.message = message;
	status = connection->Write(frame, deliveryTimeout);
	if (status == B_OK)
		status = slot->Wait(replyTimeout, reply);
	connection->RemoveWaiter(frame.serial);
	return status;
}


// Connects with fLock held, so two senders to one team cannot open two connections. A cached
// connection leaves *status untouched, so callers may read it only after a null result.
std::shared_ptr<RemoteConnection>
MessageTransport::_ConnectionTo(team_id team, status_t* status)
{
	// Declared before the lock and so destroyed after it is released: the reference to a dead
	// connection is not dropped under fLock.
	std::shared_ptr<RemoteConnection> stale;
	std::lock_guard<std::mutex> lock(fLock);
	auto known = fOutgoing.find(team);
	if (known != fOutgoing.end()) {
		if (known->second->IsOpen())
			return known->second;
		stale = std::move(known->second);
		fOutgoing.erase(known);
	}

	*status = B_BAD_PORT_ID;
	std::string folder;
	struct sockaddr_un address;
	if (team < 0 || RuntimeFolder::Find(&folder) != B_OK
		|| !SetSocketPath(&address, SocketPath(folder, team)))
		return nullptr;
	int connectionSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (connectionSocket < 0)
		return nullptr;
	struct ucred credentials;
	if (connect(connectionSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address))
			!= 0
		|| !PeerCredentials(connectionSocket, &credentials)) {
		close(connectionSocket);
		return nullptr;
	}
	// The path merely names the team; the kernel's credentials confirm it. If team 412 is wanted
	// and the listener's pid is 415, the connection is dropped with B_NOT_ALLOWED.
	if (credentials.uid != getuid() || credentials.pid != team) {
		fprintf(stderr, "vix2: the socket of team %" PRId32 " belongs to another process\n", team);
		close(connectionSocket);
		*status = B_NOT_ALLOWED;
		return nullptr;
	}
	std::shared_ptr<RemoteConnection> connection = _Adopt(connectionSocket, team);
	if (!connection)
		return nullptr;
	fOutgoing[team] = connection;
	*status = B_OK;
	return connection;
}


// Callers leave the socket to the connection from here on, also when this returns null. The
// handler keeps a plain this, so the transport has to outlive its connections.
std::shared_ptr<RemoteConnection>
MessageTransport::_Adopt(int socket, team_id peer)
{
	auto connection = std::make_shared<RemoteConnection>(socket, peer);
	auto handler = [this](RemoteConnection& from, MessageFrame& frame) { _Deliver(from, frame); };
	if (connection->Start(handler) != B_OK)
		return nullptr;
	return connection;
}


void
MessageTransport::_Deliver(RemoteConnection& connection, MessageFrame& frame)
{
	std::shared_ptr<LooperState> state = LooperTable::FindPort(frame.targetPort);
	if (!state || !state->IsOpen()) {
		// A posted message has no one waiting and is dropped in silence. A request gets a failure
		// frame under its own serial, so that the sender's wait can end.
		if (frame.serial > 0) {
			MessageFrame failure;
			failure.kind = MessageFrame::kFailure;
			failure.serial = frame.serial;
			failure.status = B_BAD_PORT_ID;
			connection.Write(failure, RemoteConnection::kPeerTimeout);
		}
		return;
	}

	BMessage* message = new (std::nothrow) BMessage(std::move(frame.message));
	if (message == nullptr)
		return;
	BMessage::ReplyAddress replyTo;
	if (frame.replyTeam >= 0) {
		replyTo.port = frame.replyPort;
		replyTo.token = frame.replyToken;
		replyTo.team = frame.replyTeam;
	}
	std::shared_ptr<ReplySlot> slot;
	if (frame.serial > 0) {
		slot = std::make_shared<ReplySlot>();
		// The forwarder holds only a weak pointer, so a message still waiting in a looper does not
		// keep its connection alive.
		std::weak_ptr<RemoteConnection> weakConnection = connection.weak_from_this();
		int64 serial = frame.serial;
		slot->SetForwarder([weakConnection, serial](
							   BMessage* reply) { ForwardReply(weakConnection, serial, reply); });
	}
	message->_SetDelivery(frame.targetToken, replyTo, slot);
	message->fTargetToken = frame.targetToken;
	message->fSourceRemote = true;
	// Deleting it unanswered tells a waiting sender B_NO_REPLY.
	if (state->Post(message) != B_OK)
		delete message;
}


int32
MessageTransport::_ListenThread(void* data)
{
	MessageTransport* transport = static_cast<MessageTransport*>(data);
	int listenSocket;
	{
		std::lock_guard<std::mutex> lock(transport->fLock);
		// If Shutdown() came first this reads -1; accept4() then fails and the loop returns.
		listenSocket = transport->fListenSocket;
	}
	transport->_AcceptLoop(listenSocket);
	return B_OK;
}


void
MessageTransport::_AcceptLoop(int listenSocket)
{
	while (true) {
		int connectionSocket = accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
		if (connectionSocket < 0) {
			if (errno == EINTR || errno == ECONNABORTED)
				continue;
			// With no descriptor free the connection stays queued and accept4() would fail again
			// right away. The pause of 100000 microseconds, a tenth of a second, keeps the loop
			// from spinning.
			if (errno == EMFILE || errno == ENFILE) {
				snooze(100000);
				continue;
			}
			// Shut down.
			return;
		}
		struct ucred credentials;
		if (!PeerCredentials(connectionSocket, &credentials) || credentials.uid != getuid()) {
			fprintf(stderr,
				"vix2: refused a connection from uid %u: only this user's applications may "
				"connect\n",
				unsigned(credentials.uid));
			close(connectionSocket);
			continue;
		}

		// Outlives the lock below, so ended connections are let go after fLock is released.
		std::vector<std::shared_ptr<RemoteConnection>> ended;
		std::lock_guard<std::mutex> lock(fLock);
		// Shutdown() clears fListenSocket under this lock, so a connection accepted meanwhile is
		// closed here instead of landing in a table that has already been emptied.
		if (fListenSocket != listenSocket) {
			close(connectionSocket);
			return;
		}
		std::shared_ptr<RemoteConnection> connection = _Adopt(connectionSocket, credentials.pid);
		if (!connection)
			continue;
		// Connections that have ended are forgotten as new ones come.
		std::erase_if(fIncoming, [&ended](const std::shared_ptr<RemoteConnection>& known) {
			if (known->IsOpen())
				return false;
			ended.push_back(known);
			return true;
		});
		fIncoming.push_back(connection);
	}
}


}
