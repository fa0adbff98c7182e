#ifndef STREAM_ADDRESS_H
#define STREAM_ADDRESS_H

#include <string>

// A stream's address as it may be shown or written to a log: a password in
// it ("rtsp://admin:secret@camera/live", as network cameras are often
// reached) is replaced by "***", the rest is left as it is.
class StreamAddress {
public:
	static std::string Shown(const std::string& url);
};

#endif
