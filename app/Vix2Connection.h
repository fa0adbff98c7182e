#ifndef VIX2_CONNECTION_H
#define VIX2_CONNECTION_H

#include <MediaDefs.h>

// One connection from a video producer to the program's consumer: the
// producer's first free raw-video output to the consumer's first free
// raw-video input, both on the system's time source, started together.
// Short-lived: made for every connection and deleted to break it. Takes no
// roster reference on either node.
class Vix2Connection {
public:
	Vix2Connection(const media_node& producer, const media_node& consumer);
	virtual ~Vix2Connection();

	// width and height are the largest pixel coordinates of the picture
	// (639 and 479 ask for 640 by 480); width 0 leaves the size to the
	// producer. B_ERROR when there is no free output or input, the roster's
	// status when it refuses the connection.
	status_t Connect(uint32 width, uint32 height);
	// Breaks the link; stops and releases nothing. Always B_OK.
	status_t Disconnect();

private:
	media_node fTimeSourceNode;
	media_node fProducerNode;
	media_node fConsumerNode;
	media_output fOutput;
	media_input fInput;
};

#endif
