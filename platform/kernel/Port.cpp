/*
 * Passes messages between threads through ports, which the C calls at the end look up by id in one
 * process-wide table. Each such call keeps a shared reference while it works, so a port deleted
 * meanwhile stays in memory until its last user is done. Writers add at the tail of a ring and
 * readers take from its head, both under the port's lock, and each side wakes the other through a
 * condition. Closing and deleting set flags and wake all waiters, which then find out for
 * themselves why they were woken.
 */
#include "Port.h"

#include <string.h>
#include <unistd.h>

#include <exception>

#include "Deadline.h"
#include "KernelCensus.h"
#include "ObjectTable.h"
#include "Thread.h"

namespace BPrivate {

namespace {

ObjectTable<Port>&
Ports()
{
	// Never destroyed, so that threads still running while the process exits find the table
	// intact.
	static ObjectTable<Port>* sTable = new ObjectTable<Port>;
	return *sTable;
}

}


Port::Port(port_id id, int32 capacity, const char* name)
	: fId(id),
	  fCapacity(capacity)
{
	CopyObjectName(fName, name, "unnamed port");
}


bool
Port::HasName(const char* name) const
{
	// The name never changes after construction.
	return strcmp(fName, name) == 0;
}


status_t
Port::Write(int32 code, const void* buffer, size_t bufferSize, const Deadline& deadline)
{
	Thread* self = Thread::Current();
	// Comes before the lock is taken: a thread suspended here must not keep others out of the
	// port.
	self->CheckSuspend();

	std::unique_lock lock(fLock);
	auto writable = [&] { return fClosed || fDeleted || fQueued < fCapacity; };
	if (!writable()) {
		if (deadline.IsPoll())
			return B_WOULD_BLOCK;
		// The lock must be held from here until the wait lets go of it, since
		// Thread::_WakeFromWait() counts on that to reach a writer that is already asleep.
		self->BeginWait(kWaitPortWrite, fId, fName, &fLock, &fNotFull);
		bool done
			= deadline.Wait(fNotFull, lock, [&] { return writable() || self->KillRequested(); });
		self->EndWait();
		self->ExitIfKilled();
		if (!done)
			return B_TIMED_OUT;
	}
	if (fClosed || fDeleted)
		return B_BAD_PORT_ID;

	// The queue is below its capacity here, so a full ring can still grow. The first write finds
	// an empty ring (0 == 0) and grows it too, which keeps the modulo below from dividing by zero.
	if (fQueued == (int32)fRing.size() && !_Grow())
		return B_NO_MEMORY;
	// The copy goes straight into the slot, whose storage is kept from the
	// messages before.
	Message& slot = fRing[(fHead + fQueued) % fRing.size()];
	// The slot joins the queue only when fQueued goes up, so a failed copy leaves the queued
	// messages as they were.
	try {
		const uint8* bytes = static_cast<const uint8*>(buffer);
		slot.data.assign(bytes, bytes + bufferSize);
	} catch (const std::exception&) {
		return B_NO_MEMORY;
	}
	slot.code = code;
	fQueued++;
	fTotalCount++;
	// Threads that only look at the size must not take the one wake-up that
	// a reader needs.
	bool wakeAll = fPeekers > 0;
	// Notifying without the lock is fine because the caller's reference keeps the port and its
	// conditions alive.
	lock.unlock();
	if (wakeAll)
		fNotEmpty.notify_all();
	else
		fNotEmpty.notify_one();
	return B_OK;
}


ssize_t
Port::Read(int32* _code, void* buffer, size_t bufferSize, const Deadline& deadline)
{
	Thread* self = Thread::Current();
	self->CheckSuspend();

	std::unique_lock lock(fLock);
	status_t status = _WaitForMessage(lock, deadline);
	if (status != B_OK)
		return status;

	Message& slot = _Front();
	if (_code != nullptr)
		*_code = slot.code;
	// The message is used up even if the buffer is too small: reading 100 bytes into a buffer of
	// 40 returns 40, and the other 60 are lost.
	size_t size = slot.data.size() < bufferSize ? slot.data.size() : bufferSize;
	if (size > 0)
		memcpy(buffer, slot.data.data(), size);
	// Swapping with an empty vector frees the storage; clear() would keep it.
	if (slot.data.capacity() > kKeptSlotSize)
		std::vector<uint8>().swap(slot.data);
	fHead = (fHead + 1) % fRing.size();
	fQueued--;
	lock.unlock();
	fNotFull.notify_one();
	return size;
}


ssize_t
Port::NextSize(const Deadline& deadline)
{
	Thread::Current()->CheckSuspend();

	std::unique_lock lock(fLock);
	// Counted under the lock, so that a write that sees a peeker wakes everyone instead of perhaps
	// only the peeker.
	fPeekers++;
	status_t status = _WaitForMessage(lock, deadline);
	fPeekers--;
	if (status != B_OK)
		return status;
	// The message stays queued: with several readers, another may take it before this caller
	// reads.
	return _Front().data.size();
}


ssize_t
Port::Count()
{
	std::lock_guard lock(fLock);
	if (fDeleted)
		return B_BAD_PORT_ID;
	return fQueued;
}


// Leaves the queue and the table entry alone, so the messages left can be read and the port can
// still be found by name.
void
Port::Close()
{
	{
		std::lock_guard lock(fLock);
		fClosed = true;
	}
	fNotEmpty.notify_all();
	fNotFull.notify_all();
}


void
Port::Delete()
{
	{
		// The flag and the emptied ring change under one lock: a woken thread tests fDeleted first
		// and so never indexes the empty ring.
		std::lock_guard lock(fLock);
		fDeleted = true;
		fRing.clear();
		fHead = 0;
		fQueued = 0;
	}
	fNotEmpty.notify_all();
	fNotFull.notify_all();
}


void
Port::GetInfo(port_info* info)
{
	std::lock_guard lock(fLock);
	memset(info, 0, sizeof(*info));
	info->port = fId;
	info->team = getpid();
	memcpy(info->name, fName, sizeof(info->name));
	info->capacity = fCapacity;
	info->queue_count = fQueued;
	info->total_count = fTotalCount;
}


// Called with the lock held and returns with it held, so on B_OK the front message cannot go
// before the caller uses it. A poll on a closed, empty port gives B_BAD_PORT_ID, not
// B_WOULD_BLOCK.
status_t
Port::_WaitForMessage(std::unique_lock<std::mutex>& lock, const Deadline& deadline)
{
	auto readable = [&] { return fDeleted || fClosed || fQueued > 0; };
	if (!readable()) {
		if (deadline.IsPoll())
			return B_WOULD_BLOCK;
		Thread* self = Thread::Current();
		self->BeginWait(kWaitPortRead, fId, fName, &fLock, &fNotEmpty);
		bool done
			= deadline.Wait(fNotEmpty, lock, [&] { return readable() || self->KillRequested(); });
		self->EndWait();
		self->ExitIfKilled();
		if (!done)
			return B_TIMED_OUT;
	}
	// A closed port still gives out what it holds.
	if (fDeleted || fQueued == 0)
		return B_BAD_PORT_ID;
	return B_OK;
}


bool
Port::_Grow()
{
	// Doubles up to the capacity: a port for 20 messages goes through 8, 16 and 20 slots, one for
	// 5 gets 5 at once.
	size_t size = fRing.empty() ? 8 : fRing.size() * 2;
	if (size > (size_t)fCapacity)
		size = fCapacity;
	try {
		std::vector<Message> ring(size);
		// Unrolls the ring so that the oldest message lands in slot 0: with 8 slots and the head
		// at 3, message 5 comes from slot (3 + 5) % 8 = 0. The new ring is allocated before
		// anything moves, so running out of memory loses nothing.
		for (int32 i = 0; i < fQueued; i++)
			ring[i] = std::move(fRing[(fHead + i) % fRing.size()]);
		fRing.swap(ring);
	} catch (const std::exception&) {
		return false;
	}
	fHead = 0;
	return true;
}

}

using BPrivate::Deadline;
using BPrivate::Port;
using BPrivate::Ports;


port_id
create_port(int32 capacity, const char* name)
{
	if (capacity <= 0)
		return B_BAD_VALUE;
	// No slots are allocated yet; the ring grows with the first write, so a large capacity costs
	// nothing up front.
	std::shared_ptr<Port> port
		= Ports().Add([&](port_id id) { return std::make_shared<Port>(id, capacity, name); });
	return port != nullptr ? port->Id() : B_NO_MORE_PORTS;
}


port_id
find_port(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	port_id found = B_NAME_NOT_FOUND;
	// Goes by rising id, so of several ports with one name the lowest id wins. The table stays
	// locked meanwhile: the visitor must not add or remove ports.
	Ports().ForEach([&](port_id id, const std::shared_ptr<Port>& port) {
		if (!port->HasName(name))
			return true;
		found = id;
		return false;
	});
	return found;
}


status_t
write_port(port_id id, int32 code, const void* buffer, size_t bufferSize)
{
	return write_port_etc(id, code, buffer, bufferSize, 0, 0);
}


status_t
write_port_etc(
	port_id id, int32 code, const void* buffer, size_t bufferSize, uint32 flags, bigtime_t timeout)
{
	std::shared_ptr<Port> port = Ports().Get(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	if (buffer == nullptr && bufferSize > 0)
		return B_BAD_VALUE;
	return port->Write(code, buffer, bufferSize, Deadline(flags, timeout));
}


ssize_t
read_port(port_id id, int32* code, void* buffer, size_t bufferSize)
{
	return read_port_etc(id, code, buffer, bufferSize, 0, 0);
}


ssize_t
read_port_etc(
	port_id id, int32* code, void* buffer, size_t bufferSize, uint32 flags, bigtime_t timeout)
{
	std::shared_ptr<Port> port = Ports().Get(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	if (buffer == nullptr && bufferSize > 0)
		return B_BAD_VALUE;
	return port->Read(code, buffer, bufferSize, Deadline(flags, timeout));
}


ssize_t
port_buffer_size(port_id id)
{
	return port_buffer_size_etc(id, 0, 0);
}


ssize_t
port_buffer_size_etc(port_id id, uint32 flags, bigtime_t timeout)
{
	std::shared_ptr<Port> port = Ports().Get(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	return port->NextSize(Deadline(flags, timeout));
}


ssize_t
port_count(port_id id)
{
	std::shared_ptr<Port> port = Ports().Get(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	return port->Count();
}


status_t
close_port(port_id id)
{
	std::shared_ptr<Port> port = Ports().Get(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	port->Close();
	return B_OK;
}


status_t
delete_port(port_id id)
{
	// Removing comes first, so of several threads deleting one port only one gets it and the
	// others see B_BAD_PORT_ID.
	std::shared_ptr<Port> port = Ports().Remove(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	port->Delete();
	return B_OK;
}


status_t
get_port_info(port_id id, port_info* info)
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Port> port = Ports().Get(id);
	if (port == nullptr)
		return B_BAD_PORT_ID;
	port->GetInfo(info);
	return B_OK;
}


int32
BPrivate::count_live_ports()
{
	// A deleted port no longer counts, even while a waiter still holds a reference to it.
	return Ports().Count();
}
