#ifndef _NODE_INLINE_LOCK_H
#define _NODE_INLINE_LOCK_H

#include <mutex>

namespace BPrivate {

// Serialises the requests the media server runs for a node that has no
// control thread of its own, and keeps them waiting while the node is told
// it is registered (before its control thread runs, if it has one), which
// may ask the server for the node itself. Kept out of <MediaNode.h>, which
// carries only what a program sees.
struct NodeInlineLock {
	std::recursive_mutex mutex;
};

} // namespace BPrivate

#endif
