#ifndef _NODE_INLINE_LOCK_H
#define _NODE_INLINE_LOCK_H

#include <mutex>

namespace BPrivate {

// Serialises the requests the media server runs for a node that has no
// control thread of its own. Kept out of <MediaNode.h>, which carries only
// what a program sees.
struct NodeInlineLock {
	std::mutex mutex;
};

} // namespace BPrivate

#endif
