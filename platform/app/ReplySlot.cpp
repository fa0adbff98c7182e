/*
 * Passes one answer from whichever thread produces it to the sender blocked in Wait(). fAnswered
 * turns true once, under fLock, and whoever sets it first decides the outcome: a reply, a failure
 * or the last holder leaving. A forwarder, when set, is given the reply instead of Wait().
 */
#include "ReplySlot.h"

#include <chrono>

#include <AppDefs.h>
#include <Message.h>


namespace BPrivate {


static const bigtime_t kForever = 100LL * 365 * 24 * 3600 * 1000000;

ReplySlot::ReplySlot()
	: fReply(nullptr),
	  fStatus(B_OK),
	  fHolders(0),
	  fAnswered(false),
	  fAbandoned(false)
{
}


ReplySlot::~ReplySlot()
{
	// A reply that was delivered but not fetched by Wait() still belongs to the slot.
	delete fReply;
}


void
ReplySlot::AddHolder()
{
	std::lock_guard<std::mutex> lock(fLock);
	fHolders++;
}


void
ReplySlot::RemoveHolder()
{
	std::unique_lock<std::mutex> lock(fLock);
	if (--fHolders > 0 || fAnswered)
		return;
	// Nobody is left who could answer: the waiter gets B_NO_REPLY.
	fAnswered = true;
	fCondition.notify_all();
	if (fForward) {
		// Moved out and called without the lock, so the forwarder runs once at most and may use
		// the slot itself.
		std::function<void(BMessage*)> forward = std::move(fForward);
		lock.unlock();
		forward(nullptr);
	}
}


void
ReplySlot::Fail(status_t status)
{
	std::lock_guard<std::mutex> lock(fLock);
	if (fAnswered)
		return;
	fAnswered = true;
	fStatus = status;
	fCondition.notify_all();
}


void
ReplySlot::SetForwarder(std::function<void(BMessage* reply)> forward)
{
	std::lock_guard<std::mutex> lock(fLock);
	fForward = std::move(forward);
}


bool
ReplySlot::IsWaiting()
{
	std::lock_guard<std::mutex> lock(fLock);
	return !fAnswered && !fAbandoned;
}


status_t
ReplySlot::Deliver(BMessage* reply)
{
	std::unique_lock<std::mutex> lock(fLock);
	if (fAnswered) {
		lock.unlock();
		delete reply;
		return B_DUPLICATE_REPLY;
	}
	fAnswered = true;
	if (fForward) {
		std::function<void(BMessage*)> forward = std::move(fForward);
		lock.unlock();
		forward(reply);
		return B_OK;
	}
	if (fAbandoned) {
		lock.unlock();
		delete reply;
		return B_BAD_PORT_ID;
	}
	fReply = reply;
	fCondition.notify_all();
	return B_OK;
}


status_t
ReplySlot::Wait(bigtime_t timeout, BMessage* reply)
{
	std::unique_lock<std::mutex> lock(fLock);
	// Anything beyond a few years is for ever, and keeps the clock from
	// overflowing.
	if (timeout >= kForever)
		fCondition.wait(lock, [this] { return fAnswered; });
	else if (!fCondition.wait_for(lock, std::chrono::microseconds(max_c(timeout, 0)),
				 [this] { return fAnswered; })) {
		// Set under the lock, so a later Deliver() sees it and deletes the reply instead of
		// storing it.
		fAbandoned = true;
		return B_TIMED_OUT;
	}

	if (fStatus != B_OK)
		return fStatus;
	BMessage* answer = fReply;
	fReply = nullptr;
	lock.unlock();

	// Status B_OK without a reply means the last holder left unanswered.
	if (answer == nullptr) {
		*reply = BMessage(B_NO_REPLY);
		return B_OK;
	}
	*reply = std::move(*answer);
	delete answer;
	return B_OK;
}


}
