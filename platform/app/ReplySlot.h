#ifndef VIX2_APP_REPLY_SLOT_H
#define VIX2_APP_REPLY_SLOT_H

#include <condition_variable>
#include <functional>
#include <mutex>

#include <SupportDefs.h>

class BMessage;

namespace BPrivate {

// Where the reply to a synchronously sent message lands. The sender waits
// here; every copy of the sent message that could still answer holds the
// slot. When the last of them goes away unanswered, the sender gets
// B_NO_REPLY; when the sender has stopped waiting, a late reply is dropped.
class ReplySlot {
public:
	ReplySlot();
	~ReplySlot();

	void AddHolder();
	void RemoveHolder();

	// True while a reply would still reach the sender.
	bool IsWaiting();

	// Takes ownership of reply in every case.
	status_t Deliver(BMessage* reply);

	// Ends the wait with status in place of a reply: the message could not
	// be delivered.
	void Fail(status_t status);

	// For a sender in another process: the reply, or null when none will
	// come, is handed to forward (which then owns it) instead of being kept.
	void SetForwarder(std::function<void(BMessage* reply)> forward);

	// Waits up to timeout (relative, B_INFINITE_TIMEOUT for ever) and moves
	// the reply, or a B_NO_REPLY message, into reply.
	status_t Wait(bigtime_t timeout, BMessage* reply);

	ReplySlot(const ReplySlot&) = delete;
	ReplySlot& operator=(const ReplySlot&) = delete;

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	BMessage* fReply;
	std::function<void(BMessage* reply)> fForward;
	status_t fStatus;
	int32 fHolders;
	bool fAnswered;
	bool fAbandoned;
};

}

#endif
