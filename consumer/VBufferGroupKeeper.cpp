#include "VBufferGroupKeeper.h"

#include <algorithm>

#include <BufferGroup.h>


VBufferGroupKeeper::VBufferGroupKeeper()
	: fLastSerial(0)
{
}


VBufferGroupKeeper::~VBufferGroupKeeper()
{
	DeleteAll();
}


void
VBufferGroupKeeper::Replace(BBufferGroup* group)
{
	std::vector<BBufferGroup*> doomed;
	{
		std::lock_guard<std::mutex> lock(fLock);
		_Retire(fCurrent, &doomed);
		fCurrent.group = group;
	}
	_Delete(doomed);
}


BBufferGroup*
VBufferGroupKeeper::Current()
{
	std::lock_guard<std::mutex> lock(fLock);
	return fCurrent.group;
}


uintptr_t
VBufferGroupKeeper::HandOver(const media_source& producer)
{
	// Handing the same group over again overwrites its serial, so a late answer to the earlier
	// hand-over matches nothing and is ignored.
	std::lock_guard<std::mutex> lock(fLock);
	fCurrent.producer = producer;
	fCurrent.serial = _NextSerial();
	return fCurrent.serial;
}


uintptr_t
VBufferGroupKeeper::Fence(const media_source& producer)
{
	std::lock_guard<std::mutex> lock(fLock);
	// A current group that was never handed over, or that went to another producer, stays current.
	if (fCurrent.group != nullptr && fCurrent.serial != 0 && fCurrent.producer == producer) {
		fRetired.push_back(fCurrent);
		fCurrent = Entry();
	}
	Entry fence;
	fence.producer = producer;
	fence.serial = _NextSerial();
	// Queued after the group it retires and with a higher serial: a group with serial 4 and its
	// fence with 5 both go on Answered(5).
	fRetired.push_back(fence);
	return fence.serial;
}


void
VBufferGroupKeeper::Unsent(uintptr_t serial)
{
	std::vector<BBufferGroup*> doomed;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fCurrent.serial == serial) {
			// The group stays current but counts as never handed over, so the next Replace()
			// deletes it at once.
			fCurrent.serial = 0;
			fCurrent.producer = media_source::null;
			return;
		}
		auto found = std::find_if(fRetired.begin(), fRetired.end(),
			[serial](const Entry& entry) { return entry.serial == serial; });
		if (found == fRetired.end())
			return;
		// A group that never got to its producer is no one's. A fence that
		// could not be sent lets nothing go: the groups it was for stay
		// until their producer answers something else, or the consumer
		// goes.
		if (found->group != nullptr)
			doomed.push_back(found->group);
		fRetired.erase(found);
	}
	_Delete(doomed);
}


void
VBufferGroupKeeper::Answered(uintptr_t serial)
{
	std::vector<BBufferGroup*> doomed;
	{
		std::lock_guard<std::mutex> lock(fLock);
		media_source producer;
		if (fCurrent.serial == serial) {
			producer = fCurrent.producer;
		} else {
			auto found = std::find_if(fRetired.begin(), fRetired.end(),
				[serial](const Entry& entry) { return entry.serial == serial; });
			if (found == fRetired.end())
				return;
			producer = found->producer;
		}
		// The answered request itself goes too when it is a fence; a group
		// it handed over is the producer's now.
		auto released = [&](const Entry& entry) {
			// With groups 1 and 2 and fence 3 retired for one producer, an answer to 2 releases
			// group 1 only; an answer to 3 releases all three entries.
			return entry.producer == producer
				&& (entry.serial < serial || (entry.serial == serial && entry.group == nullptr));
		};
		// Collected before remove_if(), which leaves the entries past its new end with unspecified
		// values.
		for (const Entry& entry : fRetired) {
			if (released(entry) && entry.group != nullptr)
				doomed.push_back(entry.group);
		}
		fRetired.erase(std::remove_if(fRetired.begin(), fRetired.end(), released), fRetired.end());
	}
	_Delete(doomed);
}


void
VBufferGroupKeeper::Refused(uintptr_t serial)
{
	// A fence's entry stays a fence, and a hand-over's stays one whether
	// it is current or retired meanwhile: the two steps need not be one.
	if (_IsFence(serial))
		Answered(serial);
	else
		Unsent(serial);
}


void
VBufferGroupKeeper::DeleteAll()
{
	std::vector<BBufferGroup*> doomed;
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (fCurrent.group != nullptr)
			doomed.push_back(fCurrent.group);
		fCurrent = Entry();
		for (const Entry& entry : fRetired) {
			if (entry.group != nullptr)
				doomed.push_back(entry.group);
		}
		fRetired.clear();
	}
	_Delete(doomed);
}


int32
VBufferGroupKeeper::CountGroups()
{
	std::lock_guard<std::mutex> lock(fLock);
	int32 count = fCurrent.group != nullptr ? 1 : 0;
	for (const Entry& entry : fRetired) {
		if (entry.group != nullptr)
			count++;
	}
	return count;
}


bool
VBufferGroupKeeper::_IsFence(uintptr_t serial)
{
	std::lock_guard<std::mutex> lock(fLock);
	return std::any_of(fRetired.begin(), fRetired.end(),
		[serial](const Entry& entry) { return entry.serial == serial && entry.group == nullptr; });
}


void
VBufferGroupKeeper::_Retire(Entry& entry, std::vector<BBufferGroup*>* doomed)
{
	// Called with fLock held.
	if (entry.group != nullptr) {
		if (entry.serial == 0)
			doomed->push_back(entry.group);
		else
			fRetired.push_back(entry);
	}
	// Replace() then sets only the group, so the serial and producer must be cleared here or the
	// new group would pass as handed over.
	entry = Entry();
}


uintptr_t
VBufferGroupKeeper::_NextSerial()
{
	// Called with fLock held. 0 means "not handed over".
	if (++fLastSerial == 0)
		fLastSerial++;
	return fLastSerial;
}


void
VBufferGroupKeeper::_Delete(const std::vector<BBufferGroup*>& doomed)
{
	for (BBufferGroup* group : doomed)
		delete group;
}
