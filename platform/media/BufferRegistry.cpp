/*
 * Maps buffer ids to their memory under one process-wide lock, counting the buffers that carry
 * each id so that the entry goes with the last of them.
 */
#include "BufferRegistry.h"

#include <map>
#include <mutex>

namespace BPrivate {

namespace {

struct Entry {
	buffer_clone_info info;
	// Weak, so that being listed here does not keep a pool and its area alive.
	std::weak_ptr<BufferPool> pool;
	int32 holders = 0;
};


std::mutex sLock;


std::map<media_buffer_id, Entry>&
Entries()
{
	// Never destroyed: buffers may still go while the process exits.
	static auto* sEntries = new std::map<media_buffer_id, Entry>;
	return *sEntries;
}

}


void
BufferRegistry::Add(
	media_buffer_id id, const buffer_clone_info& info, const std::shared_ptr<BufferPool>& pool)
{
	std::lock_guard<std::mutex> lock(sLock);
	Entry& entry = Entries()[id];
	// Later buffers with this id only raise the count: the entry keeps naming the pool given
	// first.
	if (entry.holders++ == 0) {
		entry.info = info;
		entry.pool = pool;
	}
}


void
BufferRegistry::Remove(media_buffer_id id)
{
	std::lock_guard<std::mutex> lock(sLock);
	auto found = Entries().find(id);
	if (found != Entries().end() && --found->second.holders <= 0)
		Entries().erase(found);
}


bool
BufferRegistry::Find(
	media_buffer_id id, buffer_clone_info* outInfo, std::shared_ptr<BufferPool>* outPool)
{
	std::lock_guard<std::mutex> lock(sLock);
	auto found = Entries().find(id);
	if (found == Entries().end())
		return false;
	*outInfo = found->second.info;
	*outPool = found->second.pool.lock();
	return true;
}

}
