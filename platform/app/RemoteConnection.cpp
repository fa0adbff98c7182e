/*
 * Runs one socket to a peer. Send() queues a frame and writes at once if nothing was ahead of it,
 * and WriteQueued() writes the rest later. ReadAvailable() cuts the incoming bytes into frames,
 * which go to the handler or, as answers, to the ReplySlot waiting under their serial. fQueueLock
 * guards the queue and fWaiterLock the waiters, but the reader and fFrameBegun have no lock, so
 * reading, deadline checks and ReleaseMemory() must stay on one thread.
 */
#include "RemoteConnection.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <Message.h>

#include "FrameBudget.h"
#include "MessageFrame.h"
#include "ReplySlot.h"


namespace BPrivate {


namespace {

// What one connection may read before the others get their turn.
const size_t kFairShare = 256 * 1024;

}


RemoteConnection::RemoteConnection(int socket, team_id peer, FrameBudget* budget, Waker waker)
	: fSocket(socket),
	  fPeer(peer),
	  fWaker(std::move(waker)),
	  fOpen(true),
	  fReader(FrameReader::kMaxFrameSize, budget),
	  fFrameBegun(-1),
	  fNextSerial(1)
{
}


RemoteConnection::~RemoteConnection()
{
	// The descriptor is closed here and nowhere else; Close() and _Drop() just shut the socket
	// down. Otherwise its number could be reused while another thread still works with it.
	Close();
	close(fSocket);
}


status_t
RemoteConnection::Send(const MessageFrame& frame, bigtime_t timeout)
{
	std::vector<char> bytes;
	status_t status = frame.Write(&bytes);
	if (status != B_OK)
		return status;

	// An infinite timeout is kept out of the sum below, which it would overflow.
	bool forever = timeout == B_INFINITE_TIMEOUT;
	auto until = std::chrono::steady_clock::now()
		+ std::chrono::microseconds(forever ? 0 : std::max<bigtime_t>(timeout, 0));
	auto roomOrClosed = [this] { return !fQueue.IsFull() || !fOpen.load(); };
	std::unique_lock<std::mutex> lock(fQueueLock);
	bigtime_t now;
	bool wasEmpty;
	while (true) {
		if (!fOpen.load())
			return B_BAD_PORT_ID;
		now = system_time();
		// Taken anew on each pass, since other threads can change the queue while the lock is
		// released.
		wasEmpty = fQueue.IsEmpty();
		if (fQueue.Push(std::move(bytes), now))
			break;
		// Full: the peer's time for making room may have begun.
		lock.unlock();
		fWaker();
		lock.lock();
		// A timeout of zero thus makes a single attempt and does not block.
		if (timeout <= 0)
			return B_WOULD_BLOCK;
		if (forever)
			fRoomMade.wait(lock, roomOrClosed);
		else if (!fRoomMade.wait_until(lock, until, roomOrClosed))
			return B_TIMED_OUT;
	}

	// Behind frames already waiting the transport's thread writes it; on
	// its own it goes at once, as far as the socket takes it.
	status = wasEmpty ? fQueue.WriteTo(fSocket, now) : B_WOULD_BLOCK;
	bool leftOver = !fQueue.IsEmpty();
	bool midFrame = fQueue.IsMidFrame();
	// Must come before _Drop(), which takes fQueueLock itself.
	lock.unlock();
	if (status == B_IO_ERROR) {
		_Drop(midFrame ? "the connection broke in the middle of a frame" : "");
		return B_BAD_PORT_ID;
	}
	// B_OK means that the frame was accepted, not that it has left: what the socket did not take
	// is written once the transport's thread has been woken.
	if (leftOver)
		fWaker();
	return B_OK;
}


void
RemoteConnection::Close()
{
	if (fOpen.exchange(false)) {
		shutdown(fSocket, SHUT_RDWR);
		fWaker();
	}
	{
		// fOpen changes without this lock. Taking it before the notification keeps the wake-up
		// from falling between a sender's check of fOpen and the start of its wait, where it would
		// be lost.
		std::lock_guard<std::mutex> lock(fQueueLock);
		fRoomMade.notify_all();
	}
	_FailWaiters();
}


int64
RemoteConnection::AddWaiter(const std::shared_ptr<ReplySlot>& slot)
{
	// _Answer() discards a frame whose serial has no waiter, so the slot has to be added before
	// the request is sent.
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


void
RemoteConnection::ReadAvailable(const FrameHandler& handler)
{
	char buffer[64 * 1024];
	size_t share = kFairShare;
	while (fOpen.load() && share > 0) {
		ssize_t received = recv(fSocket, buffer, sizeof(buffer), MSG_DONTWAIT);
		if (received < 0 && errno == EINTR)
			continue;
		if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
			return;
		if (received <= 0) {
			bool midFrame = fReader.IsInFrame() && fOpen.load();
			_Drop(midFrame ? "the peer went away in the middle of a frame" : std::string());
			return;
		}
		// The last read may exceed what is left of the share: with 10000 left and 65536 received,
		// the minimum brings share to 0 instead of wrapping it around.
		share -= std::min(share, size_t(received));

		// Together with whole this tells whether the unfinished frame began in this read. If it
		// did, its clock starts now; if it was open before and nothing was completed, the old
		// start stands, so a slow trickle of bytes gains no time.
		bool wasInFrame = fReader.IsInFrame();
		status_t status = fReader.Append(buffer, size_t(received));
		int whole = 0;
		FrameBody body;
		// Frames that are already complete are handled before a failed Append() ends the
		// connection.
		while (fReader.Next(&body) == B_OK) {
			whole++;
			if (!_HandleFrame(body, handler))
				return;
		}
		// A frame's time runs from its first byte.
		if (!fReader.IsInFrame())
			fFrameBegun = -1;
		else if (!wasInFrame || whole > 0)
			fFrameBegun = system_time();
		if (status != B_OK) {
			_ReadFailed(status);
			return;
		}
	}
}


void
RemoteConnection::WriteQueued()
{
	std::unique_lock<std::mutex> lock(fQueueLock);
	if (!fOpen.load())
		return;
	// Senders wait for room, which appears when a whole frame leaves the queue, so a partial write
	// wakes nobody.
	size_t before = fQueue.CountFrames();
	status_t status = fQueue.WriteTo(fSocket, system_time());
	bool midFrame = fQueue.IsMidFrame();
	if (fQueue.CountFrames() < before)
		fRoomMade.notify_all();
	lock.unlock();
	if (status == B_IO_ERROR)
		_Drop(midFrame ? "the connection broke in the middle of a frame" : "");
}


bool
RemoteConnection::HasQueued()
{
	std::lock_guard<std::mutex> lock(fQueueLock);
	return !fQueue.IsEmpty();
}


bigtime_t
RemoteConnection::Deadline()
{
	bigtime_t deadline;
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		deadline = fQueue.Deadline(kPeerTimeout);
	}
	// The earlier of the two deadlines counts; a negative fFrameBegun means that no frame is
	// unfinished.
	if (fFrameBegun >= 0 && fFrameBegun + kPeerTimeout < deadline)
		deadline = fFrameBegun + kPeerTimeout;
	return deadline;
}


void
RemoteConnection::CheckDeadlines(bigtime_t now)
{
	if (!fOpen.load())
		return;
	if (fFrameBegun >= 0 && now >= fFrameBegun + kPeerTimeout) {
		_Drop("the peer stopped in the middle of a frame (a frame must come whole within 5 s "
			  "of its first byte)");
		return;
	}
	bool midFrame;
	bigtime_t deadline;
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		midFrame = fQueue.IsMidFrame();
		deadline = fQueue.Deadline(kPeerTimeout);
	}
	if (now < deadline)
		return;
	_Drop(midFrame ? "the peer stopped taking in a frame for 5 s"
				   : "the peer left its replies unread, its queue full for 5 s");
}


void
RemoteConnection::ReleaseMemory()
{
	fReader.Reset();
	std::lock_guard<std::mutex> lock(fQueueLock);
	fQueue.Clear();
}


bool
RemoteConnection::_HandleFrame(const FrameBody& body, const FrameHandler& handler)
{
	MessageFrame frame;
	if (frame.Read(body.Data(), body.Size()) != B_OK) {
		_Drop("a malformed frame");
		return false;
	}
	if (frame.kind == MessageFrame::kSend)
		handler(*this, frame);
	else
		_Answer(frame);
	// The handler may have closed the connection, and reading must then stop as it does after a
	// malformed frame.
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
		slot = waiter->second;
		// Removed under the lock, so a second answer with the same serial finds no waiter and is
		// ignored.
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
RemoteConnection::_ReadFailed(status_t status)
{
	char reason[128];
	if (status == B_BAD_DATA) {
		snprintf(reason, sizeof(reason),
			"a frame of %" PRIu32 " bytes (at most %" PRIu32 " are taken)", fReader.RefusedLength(),
			FrameReader::kMaxFrameSize);
	} else {
		snprintf(reason, sizeof(reason),
			"its frame would take the unfinished frames of all peers past %zu MiB",
			FrameBudget::kDefaultLimit / (1024 * 1024));
	}
	_Drop(reason);
}


void
RemoteConnection::_Drop(const std::string& reason)
{
	// The first caller to clear fOpen does the rest, so the reason is printed once. An empty
	// reason ends the connection silently.
	if (!fOpen.exchange(false))
		return;
	if (!reason.empty()) {
		fprintf(stderr, "vix2: dropped the connection with team %" PRId32 ": %s\n", fPeer,
			reason.c_str());
	}
	shutdown(fSocket, SHUT_RDWR);
	{
		std::lock_guard<std::mutex> lock(fQueueLock);
		fRoomMade.notify_all();
	}
	_FailWaiters();
	fWaker();
}


void
RemoteConnection::_FailWaiters()
{
	std::map<int64, std::shared_ptr<ReplySlot>> waiters;
	{
		std::lock_guard<std::mutex> lock(fWaiterLock);
		// Swapped out so that the slots are failed without the lock, and so that Close() and
		// _Drop() running together do not fail the same slot twice.
		waiters.swap(fWaiters);
	}
	for (auto& [serial, slot] : waiters)
		slot->Fail(B_BAD_PORT_ID);
}


}
