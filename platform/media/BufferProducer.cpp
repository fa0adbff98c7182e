/*
 * The producer's side of a media connection: it turns calls into messages for a consumer's port
 * and routes incoming producer messages to the dispatcher. Buffers, data status and format changes
 * are posted without waiting for an answer, while format proposals and latency questions are calls
 * that fill in a reply. Source and destination are checked against their null values before
 * anything is sent. Several virtual-style hooks have plain defaults here that refuse, report zero
 * or do nothing. ClipDataToRegion() stands apart and turns clip data into a region.
 */
#include <BufferProducer.h>

#include <string.h>

#include <Buffer.h>
#include <Region.h>
#include <TimeSource.h>

#include "ClipData.h"
#include "MediaServer.h"
#include "NodeDispatcher.h"
#include "NodeProtocol.h"
#include "WriteWatch.h"


using BPrivate::MediaServer;


BBufferProducer::BBufferProducer(media_type producerType)
	: BMediaNode("called by BBufferProducer"),
	  fProducerType(producerType),
	  fRecordDelay(0)
{
	AddNodeKind(B_BUFFER_PRODUCER);
}


BBufferProducer::~BBufferProducer()
{
}


media_type
BBufferProducer::ProducerType()
{
	return fProducerType;
}


status_t
BBufferProducer::ClipDataToRegion(int32 format, int32 size, const void* data, BRegion* region)
{
	if (region == nullptr || (data == nullptr && size > 0))
		return B_BAD_VALUE;
	if (format != B_CLIP_SHORT_RUNS)
		return B_MEDIA_BAD_CLIP_FORMAT;
	BPrivate::ClipRuns runs;
	// The status is kept until the end rather than returned here: malformed data still yields the
	// groups read before the fault, and the region receives those along with the error.
	status_t status = runs.SetTo(data, size);
	region->MakeEmpty();
	for (int32 i = 0; i < runs.CountGroups(); i++) {
		const BPrivate::ClipLineGroup& group = runs.GroupAt(i);
		const BPrivate::ClipSpan* spans = runs.SpansOf(group);
		for (int32 j = 0; j < group.spanCount; j++) {
			region->Include(clipping_rect {
				spans[j].left, group.top, spans[j].right, group.top + group.lineCount - 1 });
		}
	}
	return status;
}


status_t
BBufferProducer::VideoClippingChanged(
	const media_source&, int16, int16*, const media_video_display_info&, int32*)
{
	// The default refuses clipping.
	return B_ERROR;
}


status_t
BBufferProducer::GetLatency(bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	*outLatency = 0;
	return B_OK;
}


status_t
BBufferProducer::SetPlayRate(int32, int32)
{
	return B_ERROR;
}


void
BBufferProducer::AdditionalBufferRequested(
	const media_source&, media_buffer_id, bigtime_t, const media_seek_tag*)
{
}


void
BBufferProducer::LatencyChanged(const media_source&, const media_destination&, bigtime_t, uint32)
{
}


status_t
BBufferProducer::HandleMessage(int32 message, const void* data, size_t size)
{
	// The masked bits tell which protocol a message belongs to. Those of the producer go to the
	// dispatcher, and the rest are left to BMediaNode.
	if ((static_cast<uint32>(message) & BPrivate::kNodeProtocolMask)
		== BPrivate::kProducerMessages) {
		return BPrivate::NodeDispatcher::HandleProducer(this, message, data, size);
	}
	return BMediaNode::HandleMessage(message, data, size);
}


status_t
BBufferProducer::SendBuffer(
	BBuffer* buffer, const media_source& source, const media_destination& destination)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	if (source == media_source::null)
		return B_MEDIA_BAD_SOURCE;
	if (destination == media_destination::null || destination.port < 0)
		return B_MEDIA_BAD_DESTINATION;
	// The header must be complete before the message is posted, because the message carries just a
	// pointer to the buffer and the consumer may look at it right away.
	media_header* header = buffer->Header();
	header->destination = destination.id;
	header->source = source.id;
	header->source_port = source.port;
	BTimeSource* timeSource = TimeSource();
	// Without a time source the header says -1.
	header->time_source = timeSource != nullptr ? timeSource->ID() : -1;

	// A buffer may lie in memory that others show without being told of
	// each write, such as the screen's frame buffer: what is sent has been
	// written.
	BPrivate::WriteWatch::NoteWritten(buffer->Data(), buffer->SizeAvailable());

	BPrivate::BufferMessage message = {};
	message.buffer = buffer;
	message.destination = destination;
	status_t status = MediaServer::Default().Post(
		destination.port, BPrivate::kConsumerBufferReceived, &message, sizeof(message));
	// Whatever made the post fail is reported as a bad destination. The buffer is not recycled
	// here, so on an error it is still the caller's to deal with.
	return status == B_OK ? B_OK : static_cast<status_t>(B_MEDIA_BAD_DESTINATION);
}


status_t
BBufferProducer::SendBuffer(BBuffer* buffer, const media_destination& destination)
{
	if (destination == media_destination::null)
		return B_MEDIA_BAD_DESTINATION;
	media_output output;
	int32 cookie = 0;
	// Looks for the output connected to this destination to learn its source. The cookie is
	// disposed of on both ways out, found or not. A caller that knows the source spares itself
	// this search with the other overload.
	while (GetNextOutput(&cookie, &output) == B_OK) {
		if (output.destination == destination) {
			DisposeOutputCookie(cookie);
			return SendBuffer(buffer, output.source, destination);
		}
	}
	DisposeOutputCookie(cookie);
	return B_MEDIA_BAD_DESTINATION;
}


status_t
BBufferProducer::SendDataStatus(
	int32 status, const media_destination& destination, bigtime_t atTime)
{
	if (destination == media_destination::null)
		return B_MEDIA_BAD_DESTINATION;
	BPrivate::DataStatusMessage message = {};
	message.destination = destination;
	message.status = status;
	message.time = atTime;
	// Here the post's own status is returned as it is, unlike in SendBuffer() and ChangeFormat().
	return MediaServer::Default().Post(
		destination.port, BPrivate::kConsumerDataStatus, &message, sizeof(message));
}


status_t
BBufferProducer::ProposeFormatChange(media_format* format, const media_destination& forDestination)
{
	if (format == nullptr)
		return B_BAD_VALUE;
	if (forDestination == media_destination::null)
		return B_MEDIA_BAD_DESTINATION;
	BPrivate::FormatRequest request = {};
	request.destination = forDestination;
	request.format = *format;
	// The reply starts as a copy of the proposal, and the caller's format is replaced only when
	// the call succeeds. After an error the caller still has what it proposed.
	media_format reply = *format;
	status_t status = MediaServer::Default().Call(forDestination.port,
		BPrivate::kConsumerAcceptFormat, &request, sizeof(request), &reply, sizeof(reply));
	if (status == B_OK)
		*format = reply;
	return status;
}


status_t
BBufferProducer::ChangeFormat(
	const media_source& forSource, const media_destination& forDestination, media_format* format)
{
	if (format == nullptr)
		return B_BAD_VALUE;
	if (forSource == media_source::null)
		return B_MEDIA_BAD_SOURCE;
	if (forDestination == media_destination::null)
		return B_MEDIA_BAD_DESTINATION;
	BPrivate::FormatChangeRequest request = {};
	// The control port and a fresh change tag go along to identify who asked and which change this
	// is.
	request.header.requester = ControlPort();
	request.header.changeTag = _NextChangeTag();
	request.header.source = forSource;
	request.header.destination = forDestination;
	request.format = *format;
	status_t status = MediaServer::Default().Post(
		forDestination.port, BPrivate::kConsumerFormatChanged, &request, sizeof(request));
	// B_OK means that the request was posted, not that the consumer has taken the format;
	// ProposeFormatChange() is the call that gets an answer.
	return status == B_OK ? B_OK : static_cast<status_t>(B_MEDIA_BAD_DESTINATION);
}


status_t
BBufferProducer::FindLatencyFor(
	const media_destination& forDestination, bigtime_t* outLatency, media_node_id* outTimeSource)
{
	if (outLatency == nullptr || outTimeSource == nullptr)
		return B_BAD_VALUE;
	if (forDestination == media_destination::null)
		return B_MEDIA_BAD_DESTINATION;
	BPrivate::LatencyRequest request = {};
	request.destination = forDestination;
	BPrivate::LatencyReply reply = { 0, -1 };
	status_t status = MediaServer::Default().Call(forDestination.port,
		BPrivate::kConsumerGetLatency, &request, sizeof(request), &reply, sizeof(reply));
	// Neither output is written when the call fails.
	if (status != B_OK)
		return status;
	*outLatency = reply.latency;
	*outTimeSource = reply.timeSource;
	return B_OK;
}


bigtime_t
BBufferProducer::RecordDelay() const
{
	return fRecordDelay;
}
