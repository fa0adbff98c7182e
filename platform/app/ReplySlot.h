#ifndef VIX2_APP_REPLY_SLOT_H
#define VIX2_APP_REPLY_SLOT_H

#include <condition_variable>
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

	// Waits up to timeout (relative, B_INFINITE_TIMEOUT for ever) and moves
	// the reply, or a B_NO_REPLY message, into reply.
	status_t Wait(bigtime_t timeout, BMessage* reply);

	ReplySlot(const ReplySlot&) = delete;
	ReplySlot& operator=(const ReplySlot&) = delete;

private:
	std::mutex fLock;
	std::condition_variable fCondition;
	BMessage* fReply;
	int32 fHolders;
	bool fAnswered;
	bool fAbandoned;
};

}

#endif
