#ifndef _REPLY_TABLE_H
#define _REPLY_TABLE_H

#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

// Answers to synchronous requests, by id. The asking thread opens a slot,
// sends the id along with its request and waits; the node's control thread
// answers the id. A waiter that gives up closes its slot, and an answer
// that comes later finds no slot and is dropped, so that nothing is left
// behind either way.
class ReplyTable {
public:
	static ReplyTable& Default();

	int32 Open();
	// Drops a slot whose request could not be sent.
	void Cancel(int32 id);
	// Waits until the id is answered or timeout (relative) has passed, and
	// closes the slot. Copies up to replySize bytes of the answer to reply
	// and *replyLength (if given) to their count. The answer's status, or
	// B_TIMED_OUT.
	status_t Wait(
		int32 id, bigtime_t timeout, void* reply, size_t replySize, size_t* replyLength = nullptr);
	// Nothing happens when nobody waits for the id any more.
	void Answer(int32 id, status_t status, const void* data = nullptr, size_t size = 0);

private:
	struct Slot {
		bool answered = false;
		status_t status = B_OK;
		std::vector<uint8> data;
	};

	std::mutex fLock;
	std::condition_variable fAnswered;
	std::unordered_map<int32, Slot> fSlots;
	int32 fNextID = 1;
};

} // namespace BPrivate

#endif
