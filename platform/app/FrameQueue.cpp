/*
 * Holds one connection's outgoing frames and the two times its deadline comes from: Push() and
 * WriteTo() note when the queue filled and when the front frame began, and Deadline() adds the
 * patience to the earlier.
 */
#include "FrameQueue.h"

#include <errno.h>
#include <sys/socket.h>

#include <Errors.h>


namespace BPrivate {


FrameQueue::FrameQueue()
	: fBytes(0),
	  fWritten(0),
	  fFrameBegun(-1),
	  fFullSince(-1)
{
}


bool
FrameQueue::Push(std::vector<char>&& frame, bigtime_t now)
{
	if (frame.empty())
		return true;
	if (IsFull()) {
		_NoteFullness(now);
		return false;
	}
	fBytes += frame.size();
	fFrames.push_back(std::move(frame));
	_NoteFullness(now);
	return true;
}


bool
FrameQueue::IsFull() const
{
	// Tested before a frame is added, so the last one may overshoot: with 10 frames and 1048575
	// bytes queued, one more of any size is taken.
	return !fFrames.empty() && (fFrames.size() >= kMaxFrames || fBytes >= kMaxBytes);
}


status_t
FrameQueue::WriteTo(int socket, bigtime_t now)
{
	while (!fFrames.empty()) {
		const std::vector<char>& frame = fFrames.front();
		ssize_t sent = send(
			socket, frame.data() + fWritten, frame.size() - fWritten, MSG_NOSIGNAL | MSG_DONTWAIT);
		if (sent < 0) {
			if (errno == EINTR)
				continue;
			if (errno == EAGAIN || errno == EWOULDBLOCK)
				return B_WOULD_BLOCK;
			return B_IO_ERROR;
		}
		// Later partial writes keep this time, so a trickling peer does not extend its deadline.
		if (fWritten == 0)
			fFrameBegun = now;
		fWritten += size_t(sent);
		if (fWritten < frame.size())
			continue;
		fBytes -= frame.size();
		fFrames.pop_front();
		fWritten = 0;
		fFrameBegun = -1;
		_NoteFullness(now);
	}
	return B_OK;
}


bigtime_t
FrameQueue::Deadline(bigtime_t patience) const
{
	bigtime_t deadline = B_INFINITE_TIMEOUT;
	if (fFullSince >= 0)
		deadline = fFullSince + patience;
	if (fFrameBegun >= 0 && fFrameBegun + patience < deadline)
		deadline = fFrameBegun + patience;
	return deadline;
}


void
FrameQueue::Clear()
{
	fFrames.clear();
	fBytes = 0;
	fWritten = 0;
	fFrameBegun = -1;
	fFullSince = -1;
}


void
FrameQueue::_NoteFullness(bigtime_t now)
{
	// While the queue stays full, the first time is kept.
	if (!IsFull())
		fFullSince = -1;
	else if (fFullSince < 0)
		fFullSince = now;
}


}
