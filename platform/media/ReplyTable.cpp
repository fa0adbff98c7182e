/*
 * Pairs answers from one thread with requests waiting on another, through a map of slots that
 * share one lock and one condition variable. A slot must be opened before its request is sent, so
 * that a quick answer finds it; Wait() or Cancel() then closes it.
 */
#include "ReplyTable.h"

#include <chrono>
#include <string.h>

#include <Errors.h>
#include <OS.h>


namespace BPrivate {

ReplyTable&
ReplyTable::Default()
{
	// Lives as long as the process: the media server's nodes, whose
	// threads answer through it, are never destroyed before the program
	// ends either.
	static ReplyTable* sTable = new ReplyTable;
	return *sTable;
}


int32
ReplyTable::Open()
{
	std::lock_guard<std::mutex> locker(fLock);
	int32 id = fNextID++;
	if (fNextID <= 0)
		fNextID = 1;
	fSlots[id];
	return id;
}


void
ReplyTable::Cancel(int32 id)
{
	std::lock_guard<std::mutex> locker(fLock);
	fSlots.erase(id);
}


status_t
ReplyTable::Wait(int32 id, bigtime_t timeout, void* reply, size_t replySize, size_t* replyLength)
{
	std::unique_lock<std::mutex> locker(fLock);
	auto found = fSlots.find(id);
	if (found == fSlots.end())
		return B_BAD_VALUE;
	auto answered = [&] { return fSlots[id].answered; };
	bool done;
	if (timeout == B_INFINITE_TIMEOUT) {
		fAnswered.wait(locker, answered);
		done = true;
	} else
		done = fAnswered.wait_for(locker, std::chrono::microseconds(timeout), answered);

	Slot& slot = fSlots[id];
	status_t status = done ? slot.status : B_TIMED_OUT;
	size_t length = 0;
	if (done && reply != nullptr) {
		// An answer longer than the caller's buffer is cut: 12 bytes into room for 8 copies 8.
		length = slot.data.size() < replySize ? slot.data.size() : replySize;
		if (length > 0)
			memcpy(reply, slot.data.data(), length);
	}
	if (replyLength != nullptr)
		*replyLength = length;
	fSlots.erase(id);
	return status;
}


void
ReplyTable::Answer(int32 id, status_t status, const void* data, size_t size)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		auto found = fSlots.find(id);
		// Only the first answer to an id counts.
		if (found == fSlots.end() || found->second.answered)
			return;
		found->second.answered = true;
		found->second.status = status;
		if (data != nullptr && size > 0) {
			const uint8* bytes = static_cast<const uint8*>(data);
			found->second.data.assign(bytes, bytes + size);
		}
	}
	// Waiters for different ids share this condition, so waking just one could wake the wrong one.
	// The lock is already released, so they need not wait for it here.
	fAnswered.notify_all();
}

} // namespace BPrivate
