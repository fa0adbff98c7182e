// Feeds arbitrary bytes, as a peer would send them, through the frame reader
// of the connections between applications and reads every frame it cuts out
// as a message frame. The first byte sets how the rest arrives (in pieces
// of 1 to 256 bytes), so that frames split at every place are read. Every
// frame that is accepted must be written again and read back the same.
//
//   build-clang/tests/fuzz/fuzz_frame_stream tests/fuzz/corpus-frame -max_total_time=300

#include <string.h>

#include <vector>

#include <Message.h>

#include "FrameReader.h"
#include "MessageFrame.h"


using BPrivate::FrameReader;
using BPrivate::MessageFrame;


namespace {

std::vector<char>
Flattened(const BMessage& message)
{
	std::vector<char> bytes(message.FlattenedSize());
	message.Flatten(bytes.data(), bytes.size());
	return bytes;
}


void
CheckRoundTrip(const MessageFrame& frame)
{
	std::vector<char> written;
	if (frame.Write(&written) != B_OK)
		__builtin_trap();
	FrameReader reader;
	reader.Append(written.data(), written.size());
	std::vector<char> body;
	MessageFrame again;
	if (reader.Next(&body) != B_OK || again.Read(body.data(), body.size()) != B_OK)
		__builtin_trap();
	if (again.kind != frame.kind || again.serial != frame.serial
		|| again.targetPort != frame.targetPort || again.targetToken != frame.targetToken
		|| again.replyTeam != frame.replyTeam || again.status != frame.status
		|| Flattened(again.message) != Flattened(frame.message))
		__builtin_trap();
}

}


extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size == 0)
		return 0;
	size_t piece = size_t(data[0]) + 1;
	data++;
	size--;

	FrameReader reader;
	std::vector<char> body;
	for (size_t offset = 0; offset < size; offset += piece) {
		reader.Append(data + offset, std::min(piece, size - offset));
		status_t status;
		while ((status = reader.Next(&body)) == B_OK) {
			MessageFrame frame;
			if (frame.Read(body.data(), body.size()) == B_OK)
				CheckRoundTrip(frame);
		}
		if (status == B_BAD_DATA) {
			// Refused lengths are never set aside.
			if (reader.BufferedCapacity() > FrameReader::kMaxFrameSize)
				__builtin_trap();
			break;
		}
	}
	return 0;
}
