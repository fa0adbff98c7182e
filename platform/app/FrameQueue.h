#ifndef VIX2_APP_FRAME_QUEUE_H
#define VIX2_APP_FRAME_QUEUE_H

#include <deque>
#include <vector>

#include <OS.h>

namespace BPrivate {

// The frames waiting to go out on one connection, written to its
// non-blocking socket as the peer takes them in. The queue is bounded; a
// peer that lets it stay full, or that leaves a frame half taken in, for
// longer than it may is behind its deadline. Not locked: its connection
// holds the lock.
class FrameQueue {
public:
	// Far more than any exchange of scripting messages keeps in flight.
	static constexpr size_t kMaxFrames = 256;
	static constexpr size_t kMaxBytes = 1024 * 1024;

	FrameQueue();

	// Queues a whole frame (its length included) and returns true, or
	// returns false when the queue is full; an empty queue takes a frame of
	// any size.
	bool Push(std::vector<char>&& frame, bigtime_t now);
	bool IsFull() const;
	bool IsEmpty() const { return fFrames.empty(); }
	size_t CountFrames() const { return fFrames.size(); }

	// Writes what the socket takes now: B_OK when the queue is empty,
	// B_WOULD_BLOCK when the socket is full, B_IO_ERROR when it broke.
	status_t WriteTo(int socket, bigtime_t now);

	// When the peer has had the queue full, or a frame half written, for
	// patience; B_INFINITE_TIMEOUT while neither is the case.
	bigtime_t Deadline(bigtime_t patience) const;
	// Some of the first frame has gone out, but not all.
	bool IsMidFrame() const { return fWritten > 0; }

	void Clear();

private:
	void _NoteFullness(bigtime_t now);

	std::deque<std::vector<char>> fFrames;
	size_t fBytes;
	size_t fWritten;
	bigtime_t fFrameBegun;
	bigtime_t fFullSince;
};

}

#endif
