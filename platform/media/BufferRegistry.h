#ifndef _BUFFER_REGISTRY_H
#define _BUFFER_REGISTRY_H

#include <memory>

#include <MediaDefs.h>

namespace BPrivate {

class BufferPool;

// Every buffer of the process by id, so that a group can take in a clone of
// a buffer that another group holds: the same memory under the same id. An
// id stays known while any buffer carries it.
class BufferRegistry {
public:
	// A buffer with that id now exists; pool is the one whose memory it is.
	static void Add(
		media_buffer_id id, const buffer_clone_info& info, const std::shared_ptr<BufferPool>& pool);
	// One buffer with that id has gone.
	static void Remove(media_buffer_id id);
	// What the buffer was cut from, and the pool that keeps that memory.
	static bool Find(
		media_buffer_id id, buffer_clone_info* outInfo, std::shared_ptr<BufferPool>* outPool);
};

} // namespace BPrivate

#endif
