#ifndef VBUFFER_GROUP_KEEPER_H
#define VBUFFER_GROUP_KEEPER_H

#include <stdint.h>

#include <mutex>
#include <vector>

#include <MediaDefs.h>

class BBufferGroup;

// The buffer groups a consumer makes for its producers, each kept for as
// long as a producer may still take buffers from it. A producer works
// through its requests in order: once it has answered a hand-over, or the
// fence sent after it was disconnected, it has let go of every group it
// was handed before. A group that was never handed over goes as soon as a
// newer one replaces it, so a window moved while nothing is connected
// leaves nothing behind. Buffers already taken from a group outlive it
// (see BBufferGroup), so deleting a group never takes memory from under a
// producer that is still painting into one of its buffers.
//
// Every request of a hand-over or a fence carries its serial number as
// user data; numbers are never reused, so a late answer cannot be taken
// for a later request's.
//
// Threads: any; calls are serialised by the keeper's own lock, and groups
// are deleted outside it.
class VBufferGroupKeeper {
public:
	VBufferGroupKeeper();
	~VBufferGroupKeeper();

	// Makes group, which the keeper now owns, the current one; the one
	// before is retired.
	void Replace(BBufferGroup* group);
	BBufferGroup* Current();

	// The serial number for handing the current group over to producer.
	uintptr_t HandOver(const media_source& producer);
	// A fence after everything producer was handed: the current group, if
	// producer has it, is retired; once the fence is answered, every group
	// producer was handed goes.
	uintptr_t Fence(const media_source& producer);
	// The request that carried serial never reached its producer.
	void Unsent(uintptr_t serial);
	// The producer has answered the request that carried serial.
	void Answered(uintptr_t serial);
	// The producer has refused the request that carried serial (its
	// connection going meanwhile): it never took the group it was handed,
	// and holds what it held before. A fence counts as answered.
	void Refused(uintptr_t serial);

	// Deletes every group, whoever may still hold one: only for when the
	// consumer itself goes.
	void DeleteAll();
	// The groups kept, the current one included.
	int32 CountGroups();

private:
	struct Entry {
		// Null for a fence.
		BBufferGroup* group = nullptr;
		media_source producer;
		// 0 while the group has not been handed over.
		uintptr_t serial = 0;
	};

	bool _IsFence(uintptr_t serial);
	void _Retire(Entry& entry, std::vector<BBufferGroup*>* doomed);
	uintptr_t _NextSerial();
	static void _Delete(const std::vector<BBufferGroup*>& doomed);

	std::mutex fLock;
	Entry fCurrent;
	// Retired groups that a producer may still hold, and fences not yet
	// answered, oldest first.
	std::vector<Entry> fRetired;
	uintptr_t fLastSerial;
};

#endif
