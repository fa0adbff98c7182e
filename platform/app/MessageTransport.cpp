/*
 * Carries messages between the applications of one user over Unix domain sockets. Senders call
 * Post() or Request() on their own threads, which find or open a connection and hand it a frame.
 * One background thread alternates between _Tend(), which drops ended connections and sets what is
 * polled, and _WaitForEvents(), which accepts, reads, writes and delivers frames to looper queues.
 * A reply that is waited for returns on the connection its message came in on. fLock guards the
 * connection maps, the listening socket and the thread's state; writing to fWake gets the thread
 * out of its wait.
 */
#include "MessageTransport.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <Message.h>

#include "FrameBudget.h"
#include "LooperState.h"
#include "LooperTable.h"
#include "MessageFrame.h"
#include "RemoteConnection.h"
#include "ReplySlot.h"
#include "RuntimeFolder.h"


namespace BPrivate {


namespace {

// The keys under which the poll reports its own descriptors; connections
// come after.
const uint64 kWakeKey = 0;
const uint64 kListenKey = 1;
const uint64 kFirstConnectionKey = 2;
// How long accepting rests when the process has no descriptor left.
const bigtime_t kAcceptPause = 100000;


int
PollTimeout(bigtime_t deadline)
{
	if (deadline == B_INFINITE_TIMEOUT)
		return -1;
	bigtime_t left = deadline - system_time();
	// Microseconds become milliseconds, rounded up: 2500 gives 3. Rounding down would turn the
	// last fraction into 0 and make the loop spin until the deadline. The cap of one hour keeps
	// the value within an int.
	return left <= 0 ? 0 : int(std::min<bigtime_t>((left + 999) / 1000, 3600000));
}


bool
SetSocketPath(struct sockaddr_un* address, const std::string& path)
{
	memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	// The terminating zero must fit too, so a path exactly as long as sun_path is refused.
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
	// Owned from the start, so the reply is freed on each way out, also when the connection is
	// gone.
	std::unique_ptr<BMessage> owned(reply);
	std::shared_ptr<RemoteConnection> connection = weakConnection.lock();
	if (!connection)
		return;
	MessageFrame answer;
	answer.kind = MessageFrame::kReply;
	answer.serial = serial;
	// A null reply still answers the sender, with B_NO_REPLY.
	answer.message = owned ? std::move(*owned) : BMessage(B_NO_REPLY);
	// Queued, never waited for: a peer that lets its queue stay full loses
	// the connection, not the replier its time.
	if (connection->Send(answer) == B_BAD_VALUE) {
		// Too big for a frame: the sender learns that much rather than
		// waiting in vain.
		answer.kind = MessageFrame::kFailure;
		answer.status = B_BAD_VALUE;
		connection->Send(answer);
	}
}

}


MessageTransport&
MessageTransport::Default()
{
	// Never destroyed: at exit its thread may still wait on its sockets,
	// and the kernel's thread records it uses are gone before any static
	// destructor would run. The application shuts it down when it goes.
	static MessageTransport* sTransport = new MessageTransport;
	return *sTransport;
}


MessageTransport::MessageTransport()
	: fPoll(epoll_create1(EPOLL_CLOEXEC)),
	  fWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
	  fThread(-1),
	  fStopping(false),
	  fListenSocket(-1),
	  fAcceptResumes(-1),
	  fIncomingCount(0),
	  fNextKey(kFirstConnectionKey)
{
	struct epoll_event event = {};
	event.events = EPOLLIN;
	event.data.u64 = kWakeKey;
	// A descriptor that could not be made is not reported here; _StartThread() refuses to start
	// while either is negative.
	if (fPoll >= 0 && fWake >= 0)
		epoll_ctl(fPoll, EPOLL_CTL_ADD, fWake, &event);
}


MessageTransport::~MessageTransport()
{
	// The thread must have ended before the descriptors it waits on are closed.
	Shutdown();
	close(fPoll);
	close(fWake);
}


std::string
MessageTransport::SocketPath(const std::string& folder, team_id team)
{
	// Listen() and _Connect() both build the path here, so a team id is all a sender needs: team
	// 412 listens on 412.sock in the runtime folder.
	return folder + "/" + std::to_string(team) + ".sock";
}


status_t
MessageTransport::Listen()
{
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

	int listenSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (listenSocket < 0)
		return B_NO_MORE_FDS;
	// A socket under this team's name can only be left over from a process
	// that had the same id before.
	unlink(path.c_str());
	// The mode is set between bind() and listen(), because nobody can connect before listen().
	if (bind(listenSocket, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0
		|| chmod(path.c_str(), 0600) != 0 || listen(listenSocket, 128) != 0) {
		fprintf(stderr, "vix2: cannot listen on %s: %s\n", path.c_str(), strerror(errno));
		close(listenSocket);
		unlink(path.c_str());
		return B_ERROR;
	}
	struct epoll_event event = {};
	event.events = EPOLLIN;
	event.data.u64 = kListenKey;
	status = _StartThread();
	if (status == B_OK && epoll_ctl(fPoll, EPOLL_CTL_ADD, listenSocket, &event) != 0)
		status = B_NO_MEMORY;
	if (status != B_OK) {
		close(listenSocket);
		unlink(path.c_str());
		return status;
	}
	// The thread may already have seen an event for this socket, but _AcceptAll() needs fLock to
	// read fListenSocket and so waits until it is set.
	fListenSocket = listenSocket;
	fSocketPath = path;
	return B_OK;
}


void
MessageTransport::Shutdown()
{
	// Must not be called on the transport's own thread, since it waits for that thread to end.
	thread_id thread;
	{
		std::lock_guard<std::mutex> lock(fLock);
		thread = fThread;
		fStopping = true;
	}
	_Wake();
	// Waited for without fLock, which the thread takes before it can see fStopping.
	if (thread >= 0) {
		status_t result;
		wait_for_thread(thread, &result);
	}

	std::map<uint64, Entry> connections;
	int listenSocket;
	std::string path;
	{
		std::lock_guard<std::mutex> lock(fLock);
		// With these two reset, a later Listen() or Post() can start a new thread.
		fThread = -1;
		fStopping = false;
		listenSocket = fListenSocket;
		path = fSocketPath;
		fListenSocket = -1;
		fAcceptResumes = -1;
		fSocketPath.clear();
		// Swapped out so that the connections are closed below without fLock held.
		connections.swap(fConnections);
		fOutgoing.clear();
		fIncomingCount = 0;
	}
	if (listenSocket >= 0) {
		epoll_ctl(fPoll, EPOLL_CTL_DEL, listenSocket, nullptr);
		close(listenSocket);
		unlink(path.c_str());
	}
	for (auto& [key, entry] : connections) {
		epoll_ctl(fPoll, EPOLL_CTL_DEL, entry.connection->Socket(), nullptr);
		entry.connection->Close();
		entry.connection->ReleaseMemory();
	}
}


status_t
MessageTransport::Post(team_id team, port_id port, int32 token, const BMessage& message,
	port_id replyPort, int32 replyToken, team_id replyTeam, bigtime_t deliveryTimeout)
{
	status_t status;
	std::shared_ptr<RemoteConnection> connection = _ConnectionTo(team, deliveryTimeout, &status);
	if (!connection)
		return status;
	MessageFrame frame;
	frame.targetPort = port;
	frame.targetToken = token;
	// A negative replyTeam means that the sender named no handler for replies.
	if (replyTeam >= 0) {
		frame.replyPort = replyPort;
		frame.replyToken = replyToken;
		frame.replyTeam = replyTeam;
	}
	frame.message = message;
	return connection->Send(frame, deliveryTimeout);
}


status_t
MessageTransport::Request(team_id team, port_id port, int32 token, const BMessage& message,
	bigtime_t deliveryTimeout, bigtime_t replyTimeout, BMessage* reply)
{
	status_t status;
	std::shared_ptr<RemoteConnection> connection = _ConnectionTo(team, deliveryTimeout, &status);
	if (!connection)
		return status;
	auto slot = std::make_shared<ReplySlot>();
	MessageFrame frame;
	frame.targetPort = port;
	frame.targetToken = token;
	// The waiter is registered before the frame is sent: the reply arrives on the transport thread
	// and could otherwise come in before there is a slot for it.
	frame.serial = connection->AddWaiter(slot);
	frame.message = message;
	status = connection->Send(frame, deliveryTimeout);
	if (status == B_WOULD_BLOCK)
		status = B_TIMED_OUT;
	if (status == B_OK)
		status = slot->Wait(replyTimeout, reply);
	// Done on failure and timeout as well, so that no waiter is left behind for a request that has
	// returned.
	connection->RemoveWaiter(frame.serial);
	return status;
}


size_t
MessageTransport::CountConnections()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fConnections.size();
}


// Called with fLock held, so two callers cannot both start a thread. Once it runs, further calls
// do nothing.
status_t
MessageTransport::_StartThread()
{
	if (fThread >= 0)
		return B_OK;
	if (fPoll < 0 || fWake < 0)
		return B_NO_MORE_FDS;
	thread_id thread = spawn_thread(_Thread, "remote transport", B_NORMAL_PRIORITY, this);
	if (thread < 0)
		return B_NO_MORE_THREADS;
	// A spawned thread stays suspended until it is resumed, so fThread is set before _Loop()
	// begins.
	fThread = thread;
	resume_thread(thread);
	return B_OK;
}


std::shared_ptr<RemoteConnection>
MessageTransport::_ConnectionTo(team_id team, bigtime_t timeout, status_t* status)
{
	// Declared outside the locked block, so this reference is dropped after fLock is released. The
	// closed connection stays in fConnections until _Tend() removes it.
	std::shared_ptr<RemoteConnection> stale;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto known = fOutgoing.find(team);
		if (known != fOutgoing.end()) {
			if (known->second->IsOpen())
				return known->second;
			stale = std::move(known->second);
			fOutgoing.erase(known);
		}
	}

	// Connecting waits for nobody's lock: a peer that does not accept
	// holds up only this sender.
	int connectionSocket;
	*status = _Connect(team, timeout, &connectionSocket);
	if (*status != B_OK)
		return nullptr;

	std::lock_guard<std::mutex> lock(fLock);
	auto known = fOutgoing.find(team);
	// fLock was free while connecting, so another sender may have reached the same team first. Its
	// connection is used and the new socket closed, which keeps one outgoing connection for each
	// team.
	if (known != fOutgoing.end() && known->second->IsOpen()) {
		close(connectionSocket);
		return known->second;
	}
	std::shared_ptr<RemoteConnection> connection;
	*status = _StartThread();
	if (*status == B_OK)
		connection = _Add(connectionSocket, team, false);
	else
		close(connectionSocket);
	if (!connection) {
		// The thread runs but _Add() failed; without this the caller would get no connection
		// together with B_OK.
		if (*status == B_OK)
			*status = B_NO_MEMORY;
		return nullptr;
	}
	fOutgoing[team] = connection;
	return connection;
}


status_t
MessageTransport::_Connect(team_id team, bigtime_t timeout, int* connectionSocket)
{
	std::string folder;
	struct sockaddr_un address;
	if (team < 0 || RuntimeFolder::Find(&folder) != B_OK
		|| !SetSocketPath(&address, SocketPath(folder, team)))
		return B_BAD_PORT_ID;
	int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
	if (connection < 0)
		return B_NO_MORE_FDS;

	// A peer whose backlog is full is asked again until the sender's
	// patience, and never longer than a peer is given, runs out.
	bigtime_t patience = std::min(std::max<bigtime_t>(timeout, 0), RemoteConnection::kPeerTimeout);
	// Cutting the timeout to kPeerTimeout also keeps this sum from overflowing for
	// B_INFINITE_TIMEOUT. A timeout of 0 or less leaves one attempt, apart from interrupted ones.
	bigtime_t deadline = system_time() + patience;
	while (
		connect(connection, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0) {
		if (errno == EINTR)
			continue;
		// On a non-blocking Unix socket, EAGAIN means a full backlog and is worth another try
		// after 2 ms. Other errors, such as a missing socket file or one nobody listens on, end
		// the attempt at once.
		if (errno != EAGAIN || system_time() >= deadline) {
			close(connection);
			return errno == EAGAIN ? status_t(B_TIMED_OUT) : status_t(B_BAD_PORT_ID);
		}
		snooze(2000);
	}

	struct ucred credentials;
	if (!PeerCredentials(connection, &credentials)) {
		close(connection);
		return B_BAD_PORT_ID;
	}
	// The path only says which team should be there; the kernel's credentials say who is
	// listening. Both user and process id must match before a message is sent.
	if (credentials.uid != getuid() || credentials.pid != team) {
		fprintf(stderr, "vix2: the socket of team %" PRId32 " belongs to another process\n", team);
		close(connection);
		return B_NOT_ALLOWED;
	}
	*connectionSocket = connection;
	return B_OK;
}


std::shared_ptr<RemoteConnection>
MessageTransport::_Add(int socket, team_id peer, bool incoming)
{
	// Called with fLock held. The callback writes to fWake, which brings the loop back to _Tend(),
	// where the connection's queue and deadline are looked at again.
	auto connection = std::make_shared<RemoteConnection>(
		socket, peer, &FrameBudget::Default(), [this] { _Wake(); });
	// Keys count up and are not reused, unlike descriptor numbers, so an event cannot be taken for
	// that of a newer connection.
	uint64 key = fNextKey++;
	struct epoll_event event = {};
	event.events = EPOLLIN | EPOLLRDHUP;
	event.data.u64 = key;
	if (epoll_ctl(fPoll, EPOLL_CTL_ADD, socket, &event) != 0)
		return nullptr;
	// The last field, watchingWrites, starts false to match the registration above, which leaves
	// out EPOLLOUT.
	fConnections[key] = Entry { connection, incoming, false };
	if (incoming)
		fIncomingCount++;
	return connection;
}


void
MessageTransport::_Deliver(RemoteConnection& connection, MessageFrame& frame)
{
	// Runs on the transport thread without fLock, as Send() and the looper's queue are used from
	// here.
	std::shared_ptr<LooperState> state = LooperTable::FindPort(frame.targetPort);
	if (!state || !state->IsOpen()) {
		// Only a sender that waits is told; any other message to a closed or unknown port is
		// dropped silently.
		if (frame.serial > 0) {
			MessageFrame failure;
			failure.kind = MessageFrame::kFailure;
			failure.serial = frame.serial;
			failure.status = B_BAD_PORT_ID;
			connection.Send(failure);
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
		// Held weakly, so a message still queued in a looper does not keep an ended connection
		// alive.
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


void
MessageTransport::_Wake()
{
	// Needs no lock. The eventfd adds the writes up, so several wakes before the next read cost
	// one pass. A write can only find the counter full when it is already readable, so its result
	// does not matter.
	uint64 one = 1;
	ssize_t written = write(fWake, &one, sizeof(one));
	(void)written;
}


int32
MessageTransport::_Thread(void* data)
{
	static_cast<MessageTransport*>(data)->_Loop();
	return B_OK;
}


void
MessageTransport::_Loop()
{
	while (true) {
		// Tending comes before each wait, so the poll starts with current interests and deadline.
		// A wake that arrives in between leaves fWake readable, and the wait returns at once.
		bigtime_t deadline = _Tend();
		{
			std::lock_guard<std::mutex> lock(fLock);
			if (fStopping)
				return;
		}
		_WaitForEvents(deadline);
	}
}


bool
MessageTransport::_WaitForEvents(bigtime_t deadline)
{
	struct epoll_event events[64];
	// At most 64 events are taken at a time; descriptors that are still ready are reported again
	// by the next call.
	int count = epoll_wait(fPoll, events, 64, PollTimeout(deadline));
	if (count < 0)
		return errno == EINTR;
	for (int i = 0; i < count; i++) {
		uint64 key = events[i].data.u64;
		if (key == kWakeKey) {
			uint64 wakes;
			// Reading sets the counter back to zero; left unread, it would end every later wait
			// immediately.
			ssize_t got = read(fWake, &wakes, sizeof(wakes));
			(void)got;
		} else if (key == kListenKey)
			_AcceptAll();
		else
			_Serve(key, events[i].events);
	}
	return true;
}


void
MessageTransport::_AcceptAll()
{
	while (true) {
		int listenSocket;
		{
			std::lock_guard<std::mutex> lock(fLock);
			listenSocket = fListenSocket;
		}
		if (listenSocket < 0)
			return;
		int connectionSocket
			= accept4(listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
		if (connectionSocket < 0) {
			// An interrupted call or a peer that gave up says nothing about the others in the
			// backlog.
			if (errno == EINTR || errno == ECONNABORTED)
				continue;
			// The listening socket stays readable while peers wait, so without a pause the loop
			// would spin on a failing accept4().
			if (errno == EMFILE || errno == ENFILE)
				_PauseAccepting();
			return;
		}
		// If the credentials cannot be read, the message below shows these placeholders rather
		// than uninitialized memory.
		struct ucred credentials = { 0, uid_t(-1), gid_t(-1) };
		if (!PeerCredentials(connectionSocket, &credentials) || credentials.uid != getuid()) {
			fprintf(stderr,
				"vix2: refused a connection from uid %u: only this user's applications may "
				"connect\n",
				unsigned(credentials.uid));
			close(connectionSocket);
			continue;
		}

		// Held from the count to _Add(), which expects it, and released before the next round
		// locks again.
		std::lock_guard<std::mutex> lock(fLock);
		if (fIncomingCount >= kMaxIncoming) {
			fprintf(stderr,
				"vix2: refused a connection from team %" PRId32 ": %zu connections from other "
				"programs are open already\n",
				credentials.pid, kMaxIncoming);
			close(connectionSocket);
			continue;
		}
		_Add(connectionSocket, credentials.pid, true);
	}
}


void
MessageTransport::_PauseAccepting()
{
	// The peers wait in the backlog until descriptors come back; the rest
	// is served meanwhile.
	std::lock_guard<std::mutex> lock(fLock);
	if (fListenSocket < 0)
		return;
	// With events left at zero, new peers no longer wake the poll, though the socket stays
	// registered. _Tend() restores EPOLLIN once the 100 ms of kAcceptPause are over.
	struct epoll_event event = {};
	event.data.u64 = kListenKey;
	epoll_ctl(fPoll, EPOLL_CTL_MOD, fListenSocket, &event);
	fAcceptResumes = system_time() + kAcceptPause;
}


void
MessageTransport::_Serve(uint64 key, uint32 events)
{
	std::shared_ptr<RemoteConnection> connection;
	{
		std::lock_guard<std::mutex> lock(fLock);
		auto found = fConnections.find(key);
		if (found == fConnections.end())
			return;
		// This reference keeps the connection alive once fLock is released; reading may deliver
		// messages and send answers, which should not hold up other senders.
		connection = found->second.connection;
	}
	if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
		connection->ReadAvailable(
			[this](RemoteConnection& from, MessageFrame& frame) { _Deliver(from, frame); });
	}
	if (events & EPOLLOUT)
		connection->WriteQueued();
}


bigtime_t
MessageTransport::_Tend()
{
	bigtime_t now = system_time();
	bigtime_t deadline = B_INFINITE_TIMEOUT;
	// Declared before the lock, so it is destroyed after fLock is released, and the last reference
	// to a connection may go with it.
	std::vector<std::pair<uint64, std::shared_ptr<RemoteConnection>>> ended;
	std::lock_guard<std::mutex> lock(fLock);
	if (fAcceptResumes >= 0) {
		if (now >= fAcceptResumes) {
			struct epoll_event event = {};
			event.events = EPOLLIN;
			event.data.u64 = kListenKey;
			if (fListenSocket >= 0)
				epoll_ctl(fPoll, EPOLL_CTL_MOD, fListenSocket, &event);
			fAcceptResumes = -1;
		} else
			deadline = fAcceptResumes;
	}
	for (auto& [key, entry] : fConnections) {
		RemoteConnection& connection = *entry.connection;
		connection.CheckDeadlines(now);
		if (!connection.IsOpen()) {
			// Only collected here: _Forget() erases from fConnections, which would invalidate this
			// loop's iterator.
			ended.emplace_back(key, entry.connection);
			continue;
		}
		bool wantsWrites = connection.HasQueued();
		// EPOLLOUT is watched only while something is queued, because a socket with room is always
		// writable and would end every wait.
		if (wantsWrites != entry.watchingWrites) {
			struct epoll_event event = {};
			event.events = EPOLLIN | EPOLLRDHUP | (wantsWrites ? uint32(EPOLLOUT) : 0u);
			event.data.u64 = key;
			epoll_ctl(fPoll, EPOLL_CTL_MOD, connection.Socket(), &event);
			entry.watchingWrites = wantsWrites;
		}
		// The earliest time wins: accepting resumes in 40000 and a connection is due in 25000
		// microseconds, so the poll waits about 25 ms.
		deadline = std::min(deadline, connection.Deadline());
	}
	for (auto& [key, connection] : ended)
		_Forget(key, connection);
	return deadline;
}


void
MessageTransport::_Forget(uint64 key, const std::shared_ptr<RemoteConnection>& connection)
{
	// Called with the lock held. What the connection's frames held goes
	// back now, whoever still holds the connection itself.
	epoll_ctl(fPoll, EPOLL_CTL_DEL, connection->Socket(), nullptr);
	connection->ReleaseMemory();
	auto found = fConnections.find(key);
	if (found != fConnections.end()) {
		if (found->second.incoming)
			fIncomingCount--;
		fConnections.erase(found);
	}
	auto outgoing = fOutgoing.find(connection->Peer());
	// Compared by identity, because the entry may belong to another connection: a newer one to the
	// same team, or ours when the one that ended came in from that team.
	if (outgoing != fOutgoing.end() && outgoing->second == connection)
		fOutgoing.erase(outgoing);
}


}
