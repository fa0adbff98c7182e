/*
 * Carries one connection from offer to disconnection and supplies the buffers sent over it. A null
 * destination means the output is free, a set destination with fConnected false means it is
 * reserved, and both set means it is connected. PrepareToConnect() reserves, Connect() completes
 * or undoes that, and Disconnect() frees the output again. In between, the producer takes a buffer
 * from RequestBuffer() and has Stamp() fill its header; the group behind them is made at the first
 * request and dropped on disconnection.
 */
#include "KeepingOutput.h"

#include <stdio.h>

#include <algorithm>

#include <Buffer.h>
#include <BufferGroup.h>


namespace {

// Enough for an encoder that falls behind for a few frames; pictures are
// large, chunks small.
const int32 kPictureBuffers = 4;
const int32 kChunkBuffers = 8;
const size_t kSmallestChunkBuffer = 256 * 1024;

} // namespace


KeepingOutput::KeepingOutput()
	: fConnected(false),
	  fEnabled(true),
	  fEnded(false),
	  fGroup(nullptr),
	  fBufferSize(0)
{
}


KeepingOutput::~KeepingOutput()
{
	_ReleaseGroup();
}


void
KeepingOutput::SetTo(const media_node& node, int32 id, const char* name)
{
	fOutput.node = node;
	fOutput.source = media_source(node.port, id);
	fOutput.destination = media_destination::null;
	// Taking the offer here lets SetOffered() come before or after this call.
	fOutput.format = fOffered;
	snprintf(fOutput.name, sizeof(fOutput.name), "%s", name);
}


void
KeepingOutput::SetOffered(const media_format& format)
{
	fOffered = format;
	// A reserved output keeps its negotiated format too, since Connect() is still to come.
	if (!fConnected && fOutput.destination == media_destination::null)
		fOutput.format = format;
}


status_t
KeepingOutput::FormatProposal(media_format* format) const
{
	if (format == nullptr)
		return B_BAD_VALUE;
	// What the source makes, as it makes it: a proposal may leave any of it
	// open, but not ask for other pictures.
	if (fOffered.type == B_MEDIA_UNKNOWN_TYPE || !format->Matches(&fOffered))
		return B_MEDIA_BAD_FORMAT;
	// Only what the proposal left open is filled in, which is why the match is tested first.
	format->SpecializeTo(&fOffered);
	return B_OK;
}


status_t
KeepingOutput::PrepareToConnect(
	const media_destination& where, media_format* format, media_source* outSource, char* outName)
{
	if (fConnected || fOutput.destination != media_destination::null)
		return B_MEDIA_ALREADY_CONNECTED;
	status_t status = FormatProposal(format);
	if (status != B_OK)
		return status;
	// Reserves the output, so a second consumer is refused before Connect() has run.
	fOutput.destination = where;
	fOutput.format = *format;
	*outSource = fOutput.source;
	snprintf(outName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
	return B_OK;
}


void
KeepingOutput::Connect(
	status_t error, const media_destination& destination, const media_format& format, char* ioName)
{
	if (error != B_OK) {
		fOutput.destination = media_destination::null;
		fOutput.format = fOffered;
		return;
	}
	fOutput.destination = destination;
	fOutput.format = format;
	fConnected = true;
	fEnabled = true;
	fEnded = false;
	snprintf(ioName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
}


bool
KeepingOutput::Disconnect(const media_destination& where)
{
	// A free output's destination is null, so a null `where` would otherwise match it.
	if (where != fOutput.destination || where == media_destination::null)
		return false;
	fOutput.destination = media_destination::null;
	fOutput.format = fOffered;
	fConnected = false;
	fEnabled = true;
	_ReleaseGroup();
	return true;
}


BBuffer*
KeepingOutput::RequestBuffer(size_t size)
{
	if (!IsWanted() || size == 0)
		return nullptr;
	if (fGroup == nullptr || size > fBufferSize) {
		// Chunks grow with the picture in them: the buffers are made
		// larger than the largest yet, the old ones going as they return.
		bool pictures = fOutput.format.type == B_MEDIA_RAW_VIDEO;
		// A 100 KiB chunk gets buffers of 256 KiB, a 300 KiB chunk buffers of 600 KiB; pictures
		// get their exact size.
		size_t bufferSize = pictures ? size : std::max(kSmallestChunkBuffer, size * 2);
		BBufferGroup* group
			= new BBufferGroup(bufferSize, pictures ? kPictureBuffers : kChunkBuffers);
		// The old group is still in place here, so a failure loses this buffer only and smaller
		// requests go on being served.
		if (group->InitCheck() != B_OK) {
			delete group;
			return nullptr;
		}
		_ReleaseGroup();
		fGroup = group;
		fBufferSize = bufferSize;
	}
	return fGroup->RequestBuffer(size, 0);
}


void
KeepingOutput::Stamp(
	BBuffer* buffer, size_t used, bigtime_t startTime, uint32 sequence, bool keyFrame)
{
	media_header* header = buffer->Header();
	header->type = fOutput.format.type;
	header->start_time = startTime;
	// The header never claims more bytes than the buffer has room for.
	header->size_used = static_cast<uint32>(std::min(used, buffer->SizeAvailable()));
	if (fOutput.format.type == B_MEDIA_RAW_VIDEO) {
		header->u.raw_video.field_sequence = sequence;
		header->u.raw_video.field_number = 0;
		header->u.raw_video.line_count
			= static_cast<uint16>(fOutput.format.u.raw_video.display.line_count);
	} else {
		header->u.encoded_video.field_flags = keyFrame ? B_MEDIA_KEY_FRAME : 0;
		header->u.encoded_video.field_sequence = sequence;
		header->u.encoded_video.line_count
			= static_cast<uint16>(fOutput.format.u.encoded_video.output.display.line_count);
	}
}


bool
KeepingOutput::MarkEnded()
{
	// Connect() clears fEnded, so each new connection can be told once.
	if (!fConnected || fEnded)
		return false;
	fEnded = true;
	return true;
}


void
KeepingOutput::_ReleaseGroup()
{
	// Buffers the consumer still holds stay valid until it gives them back.
	delete fGroup;
	fGroup = nullptr;
	fBufferSize = 0;
}
