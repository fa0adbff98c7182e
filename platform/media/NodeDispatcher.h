#ifndef _NODE_DISPATCHER_H
#define _NODE_DISPATCHER_H

#include <SupportDefs.h>

class BBufferConsumer;
class BBufferProducer;
class BControllable;
class BMediaNode;
class BTimeSource;

namespace BPrivate {

// Turns the media kit's messages read from a node's control port into
// calls of the node's hooks, on the thread that read them, and answers or
// completes each. Every handler returns B_OK when the message was its own
// and well formed; anything else goes to HandleBadMessage(), which still
// answers whoever waits.
class NodeDispatcher {
public:
	static void Dispatch(BMediaNode* node, int32 code, const void* data, size_t size);

	static status_t HandleNode(BMediaNode* node, int32 code, const void* data, size_t size);
	static status_t HandleConsumer(
		BBufferConsumer* consumer, int32 code, const void* data, size_t size);
	static status_t HandleProducer(
		BBufferProducer* producer, int32 code, const void* data, size_t size);
	static status_t HandleControllable(
		BControllable* controllable, int32 code, const void* data, size_t size);
	static status_t HandleTimeSource(
		BTimeSource* timeSource, int32 code, const void* data, size_t size);
};

} // namespace BPrivate

#endif
