/*
 * Carries framed messages both ways over one socket. Callers write frames from their own threads,
 * while the thread spawned by Start() reads the byte stream, cuts it into frames and passes each
 * to the handler or to the waiter whose serial number it carries. fOpen is the switch both sides
 * watch: clearing it and shutting the socket down makes them stop. A waiter has to be added before
 * its frame is written, or the reply could arrive first and find nobody.
 */
#include "RemoteConnection.h"

#include <errno.h>
#include <inttypes.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <Message.h>

#include "MessageFrame.h"
#include "ReplySlot.h"


namespace BPrivate {


namespace {

// Milliseconds for poll().
int
PollTimeout(bigtime_t deadline)
{
	// Rounded up, so that 1 microsecond left polls for (1 + 999) / 1000 = 1 ms; rounding down
	// would give 0 and report a timeout too early.
	bigtime_t left = deadline - system_time();
	return left <= 0 ? 0 : int((left + 999) / 1000);
}

}


RemoteConnection::RemoteConnection(int socket, team_id peer)
	: fSocket(socket),
	  fPeer(peer),
	  fOpen(true),
	  fThread(-1),
	  fNextSerial(1)
{
}


RemoteConnection::~RemoteConnection()
{
	Close();
	close(fSocket);
}


status_t
RemoteConnection::Start(FrameHandler handler)
{
	// Stored before the thread exists, because the read loop calls it without a lock.
	fHandler = std::move(handler);
	fThread = spawn_thread(_ReadThread, "remote connection", B_NORMAL_PRIORITY, this);
	if (fThread < 0) {
		fOpen.store(false);
		return fThread;
	}
	return resume_thread(fThread);
}


void
RemoteConnection::Close()
{
	fOpen.store(false);
	// Wakes the reading thread out of poll() or recv(), without which the wait below might not
	// end. The descriptor itself stays open until the destructor, so its number can't be reused
	// under a thread still using it.
	shutdown(fSocket, SHUT_RDWR);
	std::lock_guard<std::mutex> lock(fCloseLock);
	// A handler may call this on the reading thread, which can't wait for itself; fThread is then
	// kept for a later call from another thread.
	if (fThread >= 0 && fThread != find_thread(nullptr)) {
		status_t result;
		wait_for_thread(fThread, &result);
		fThread = -1;
	}
	// Catches waiters that the reading thread did not fail, because it never ran or they were
	// added after it ended.
	_FailWaiters();
}


status_t
RemoteConnection::Write(const MessageFrame& frame, bigtime_t timeout)
{
	std::vector<char> bytes;
	status_t status = frame.Write(&bytes);
	if (status != B_OK)
		return status;

	// Even a sender that would wait for ever gives up on a peer that takes
	// nothing in for kPeerTimeout: it is stopped or hung.
	bool forever = timeout == B_INFINITE_TIMEOUT;
	// Taken before the lock, so time spent behind another writer counts. A negative timeout acts
	// as 0.
	bigtime_t deadline = system_time() + (forever ? kPeerTimeout : max_c(timeout, 0));
	// Held for the whole frame, so that the bytes of two frames can't mix.
	std::lock_guard<std::mutex> lock(fWriteLock);
	size_t written = 0;
	while (written < bytes.size()) {
		if (!fOpen.load())
			return B_BAD_PORT_ID;
		// MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE; MSG_DONTWAIT leaves
		// all waiting to the poll() below, which knows the deadline.
		ssize_t sent = send(
			fSocket, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (sent > 0) {
			written += sent;
			if (forever)
				deadline = system_time() + kPeerTimeout;
			continue;
		}
		if (sent < 0 && errno == EINTR)
			continue;
		if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
			struct pollfd descriptor = { fSocket, POLLOUT, 0 };
			int ready = poll(&descriptor, 1, PollTimeout(deadline));
			if (ready > 0 || (ready < 0 && errno == EINTR))
				continue;
			// The stream is still at a frame boundary, so the connection stays usable.
			if (written == 0)
				return B_TIMED_OUT;
			// The peer has half a frame and nothing can make it whole.
			_Drop("the peer stopped taking in a frame");
			return B_TIMED_OUT;
		}
		_Drop(written == 0 ? std::string() : "the connection broke in the middle of a frame");
		return B_BAD_PORT_ID;
	}
	return B_OK;
}


int64
RemoteConnection::AddWaiter(const std::shared_ptr<ReplySlot>& slot)
{
	std::lock_guard<std::mutex> lock(fWaiterLock);
	int64 serial = fNextSerial++;
	fWaiters[serial] = slot;
	return serial;
}


void
RemoteConnection::RemoveWaiter(int64 serial)
{
	std::lock_guard<std::mutex> lock(fWaiterLock);
	fWaiters.erase(serial);
}


int32
RemoteConnection::_ReadThread(void* data)
{
	static_cast<RemoteConnection*>(data)->_ReadLoop();
	return B_OK;
}


void
RemoteConnection::_ReadLoop()
{
	char buffer[64 * 1024];
	std::vector<char> body;
	while (fOpen.load()) {
		// A frame that has begun must be finished in time; between frames the
		// peer may stay silent as long as it likes.
		bigtime_t timeout = fReader.IsInFrame() ? kPeerTimeout : -1;
		struct pollfd descriptor = { fSocket, POLLIN, 0 };
		// The limit of 5000000 microseconds becomes 5000 ms and starts anew with each poll.
		int ready = poll(&descriptor, 1, timeout < 0 ? -1 : int(timeout / 1000));
		if (ready < 0 && errno == EINTR)
			continue;
		if (ready == 0) {
			_Drop("the peer stopped in the middle of a frame");
			break;
		}
		ssize_t received = ready < 0 ? -1 : recv(fSocket, buffer, sizeof(buffer), 0);
		if (received < 0 && errno == EINTR)
			continue;
		if (received <= 0) {
			// If fOpen is already false, this side ended the connection and there is nothing to
			// report.
			bool midFrame = fReader.IsInFrame() && fOpen.load();
			_Drop(midFrame ? "the peer went away in the middle of a frame" : std::string());
			break;
		}
		fReader.Append(buffer, received);
		status_t status;
		// One recv() may complete several frames. When a handler ends the connection, status is
		// still B_OK and the outer loop stops on fOpen.
		while ((status = fReader.Next(&body)) == B_OK) {
			if (!_HandleFrame(body))
				break;
		}
		if (status == B_BAD_DATA) {
			char reason[96];
			snprintf(reason, sizeof(reason),
				"a frame of %" PRIu32 " bytes (at most %" PRIu32 " are taken)",
				fReader.RefusedLength(), FrameReader::kMaxFrameSize);
			_Drop(reason);
			break;
		}
	}
	_FailWaiters();
}


bool
RemoteConnection::_HandleFrame(const std::vector<char>& body)
{
	MessageFrame frame;
	if (frame.Read(body.data(), body.size()) != B_OK) {
		_Drop("a malformed frame");
		return false;
	}
	if (frame.kind == MessageFrame::kSend)
		fHandler(*this, frame);
	else
		_Answer(frame);
	return fOpen.load();
}


void
RemoteConnection::_Answer(const MessageFrame& frame)
{
	std::shared_ptr<ReplySlot> slot;
	{
		std::lock_guard<std::mutex> lock(fWaiterLock);
		auto waiter = fWaiters.find(frame.serial);
		if (waiter == fWaiters.end())
			return;
		// The copy keeps the slot alive once the map lets go of it, and the slot is answered
		// outside the lock because that can run a forwarder.
		slot = waiter->second;
		fWaiters.erase(waiter);
	}
	if (frame.kind == MessageFrame::kFailure) {
		slot->Fail(frame.status);
		return;
	}
	BMessage* reply = new (std::nothrow) BMessage(frame.message);
	if (reply != nullptr) {
		reply->fIsReply = true;
		reply->fSourceRemote = true;
		slot->Deliver(reply);
	} else
		slot->Fail(B_NO_MEMORY);
}


void
RemoteConnection::_Drop(const std::string& reason)
{
	// The first caller alone gets past this, so a connection is reported at most once.
	if (!fOpen.exchange(false))
		return;
	if (!reason.empty()) {
		fprintf(stderr, "vix2: dropped the connection with team %" PRId32 ": %s\n", fPeer,
			reason.c_str());
	}
	shutdown(fSocket, SHUT_RDWR);
}


void
RemoteConnection::_FailWaiters()
{
	std::map<int64, std::shared_ptr<ReplySlot>> waiters;
	{
		std::lock_guard<std::mutex> lock(fWaiterLock);
		waiters.swap(fWaiters);
	}
	for (auto& [serial, slot] : waiters)
		slot->Fail(B_BAD_PORT_ID);
}


}
