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

#include "FrameBudget.h"
#include "FrameReader.h"
#include "MessageFrame.h"


using BPrivate::FrameBody;
using BPrivate::FrameBudget;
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
	FrameBody body;
	MessageFrame again;
	if (reader.Next(&body) != B_OK || again.Read(body.Data(), body.Size()) != B_OK)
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

	// A budget smaller than the largest frame, so that running out of it is
	// met too.
	FrameBudget budget(1024 * 1024);
	FrameReader reader(FrameReader::kMaxFrameSize, &budget);
	FrameBody body;
	for (size_t offset = 0; offset < size; offset += piece) {
		reader.Append(data + offset, std::min(piece, size - offset));
		// Memory is only ever taken for bytes that came.
		if (reader.MemoryInUse() > offset + piece + FrameBody::kMappedLength)
			__builtin_trap();
		status_t status;
		while ((status = reader.Next(&body)) == B_OK) {
			MessageFrame frame;
			if (frame.Read(body.Data(), body.Size()) == B_OK)
				CheckRoundTrip(frame);
		}
		if (status != B_WOULD_BLOCK) {
			// A broken stream holds nothing.
			if (reader.MemoryInUse() != 0 || budget.InUse() != 0)
				__builtin_trap();
			break;
		}
	}
	reader.Reset();
	if (budget.InUse() != 0)
		__builtin_trap();
	return 0;
}
