#ifndef V_DIRECT_CLIENT_H
#define V_DIRECT_CLIENT_H

#include <DirectWindow.h>

// What the video window needs of whoever paints into it: every
// direct-access notice, on the window's direct-access thread, unchanged.
// The consumer implements it, so that the window knows nothing of the
// consumer and the two folders depend one way.
class VDirectClient {
public:
	virtual ~VDirectClient() { }

	virtual void SwitchContext(direct_buffer_info* info) = 0;
};

#endif
