/*
 * The consumer's half of the talk between media nodes: it turns calls about a producer's output
 * into messages posted to the port of the source. Requests carry a header with the consumer's
 * control port, the caller's userData and a fresh change tag. Success therefore means only that
 * the message was posted, not that the producer has acted on it. In the other direction,
 * HandleMessage hands consumer messages to the dispatcher and leaves the rest to BMediaNode.
 */
#include <BufferConsumer.h>

#include <string.h>
#include <vector>

#include <Buffer.h>

#include "ClipData.h"
#include "MediaServer.h"
#include "NodeDispatcher.h"
#include "NodeProtocol.h"


using BPrivate::MediaServer;


BBufferConsumer::BBufferConsumer(media_type consumerType)
	: BMediaNode("called by BBufferConsumer"),
	  fConsumerType(consumerType)
{
	AddNodeKind(B_BUFFER_CONSUMER);
}


BBufferConsumer::~BBufferConsumer()
{
}


media_type
BBufferConsumer::ConsumerType()
{
	return fConsumerType;
}


status_t
BBufferConsumer::RegionToClipData(const BRegion* region, int32* format, int32* ioSize, void* data)
{
	return BPrivate::RegionToClipRuns(region, format, ioSize, data);
}


status_t
BBufferConsumer::SeekTagRequested(
	const media_destination&, bigtime_t, uint32, media_seek_tag*, bigtime_t*, uint32*)
{
	// The default for a consumer without seek tags; the output arguments are left untouched.
	return B_ERROR;
}


status_t
BBufferConsumer::HandleMessage(int32 message, const void* data, size_t size)
{
	// The mask keeps the bits that tell one family of messages from another, so one test covers
	// every consumer message.
	if ((static_cast<uint32>(message) & BPrivate::kNodeProtocolMask)
		== BPrivate::kConsumerMessages) {
		return BPrivate::NodeDispatcher::HandleConsumer(this, message, data, size);
	}
	return BMediaNode::HandleMessage(message, data, size);
}


// Fills in the header of a request whose other fields the caller has set, and posts it. The tag is
// handed back only on success; on failure *changeTag keeps its old value.
status_t
BBufferConsumer::_SendRequest(int32 code, const media_source& source,
	const media_destination& destination, void* request, size_t size, void* userData,
	int32* changeTag)
{
	if (source == media_source::null || source.port < 0)
		return B_MEDIA_BAD_SOURCE;
	// A consumer may speak only for its own inputs, which are the destinations on its control
	// port.
	if (destination.port != ControlPort())
		return B_MEDIA_BAD_DESTINATION;

	BPrivate::RequestHeader header = {};
	header.reply = 0;
	header.requester = ControlPort();
	header.userData = userData;
	header.changeTag = _NextChangeTag();
	header.source = source;
	header.destination = destination;
	// The header overwrites the first bytes of the request, so every struct passed here must begin
	// with its RequestHeader.
	memcpy(request, &header, sizeof(header));

	// Once written, the request is the producer's to complete (or, should
	// the producer go first, its port's to abandon).
	status_t status = MediaServer::Default().Post(source.port, code, request, size);
	// A timeout is reported as such, so the caller can tell it from other failures, which all
	// become a bad source.
	if (status != B_OK)
		return status == B_TIMED_OUT ? static_cast<status_t>(B_TIMED_OUT)
									 : static_cast<status_t>(B_MEDIA_BAD_SOURCE);
	if (changeTag != nullptr)
		*changeTag = header.changeTag;
	return B_OK;
}


status_t
BBufferConsumer::SetOutputBuffersFor(const media_source& source,
	const media_destination& destination, BBufferGroup* group, void* userData, int32* changeTag,
	bool willReclaim, void*)
{
	// Only the pointer to the group goes into the message, so the group must still exist when the
	// receiver uses it.
	BPrivate::SetBuffersRequest request = {};
	request.group = group;
	request.willReclaim = willReclaim;
	return _SendRequest(BPrivate::kProducerSetBuffers, source, destination, &request,
		sizeof(request), userData, changeTag);
}


status_t
BBufferConsumer::SetOutputEnabled(const media_source& source, const media_destination& destination,
	bool enabled, void* userData, int32* changeTag, void*)
{
	BPrivate::EnableRequest request = {};
	request.enabled = enabled;
	return _SendRequest(BPrivate::kProducerEnableOutput, source, destination, &request,
		sizeof(request), userData, changeTag);
}


status_t
BBufferConsumer::RequestFormatChange(const media_source& source,
	const media_destination& destination, const media_format& toFormat, void* userData,
	int32* changeTag, void*)
{
	BPrivate::FormatChangeRequest request = {};
	request.format = toFormat;
	return _SendRequest(BPrivate::kProducerFormatChange, source, destination, &request,
		sizeof(request), userData, changeTag);
}


status_t
BBufferConsumer::SetVideoClippingFor(const media_source& source,
	const media_destination& destination, const int16* shorts, int32 shortCount,
	const media_video_display_info& display, void* userData, int32* changeTag, void*)
{
	// Null shorts are accepted with a count of 0; the message then has no clip data.
	if (shortCount < 0 || shortCount > INT16_MAX || (shorts == nullptr && shortCount > 0))
		return B_BAD_VALUE;
	BPrivate::ClippingRequest request = {};
	request.display = display;
	request.count = shortCount;
	// The clip data follows the fixed part directly, so _SendRequest with its fixed-size structs
	// is not used: 12 shorts make a message of sizeof(request) + 24 bytes.
	std::vector<uint8> message(sizeof(request) + shortCount * sizeof(int16));
	if (shortCount > 0)
		memcpy(message.data() + sizeof(request), shorts, shortCount * sizeof(int16));
	// The header goes in first through the request, then the whole.
	status_t status = B_OK;
	{
		BPrivate::RequestHeader header = {};
		if (source == media_source::null || source.port < 0)
			return B_MEDIA_BAD_SOURCE;
		if (destination.port != ControlPort())
			return B_MEDIA_BAD_DESTINATION;
		header.requester = ControlPort();
		header.userData = userData;
		header.changeTag = _NextChangeTag();
		header.source = source;
		header.destination = destination;
		request.header = header;
		// Must come after the header is set, since the message holds a copy of the request and
		// later changes to it would not be sent.
		memcpy(message.data(), &request, sizeof(request));
		status = MediaServer::Default().Post(
			source.port, BPrivate::kProducerVideoClipping, message.data(), message.size());
		if (status != B_OK)
			return status == B_TIMED_OUT ? static_cast<status_t>(B_TIMED_OUT)
										 : static_cast<status_t>(B_MEDIA_BAD_SOURCE);
		if (changeTag != nullptr)
			*changeTag = header.changeTag;
	}
	return B_OK;
}


status_t
BBufferConsumer::NotifyLateProducer(
	const media_source& whatSource, bigtime_t howMuch, bigtime_t performanceTime)
{
	if (whatSource == media_source::null)
		return B_MEDIA_BAD_SOURCE;
	// A notice rather than a request: it carries no change tag or userData, and the status of the
	// post is returned as it is.
	BPrivate::LateNoticeMessage message = {};
	message.source = whatSource;
	message.howMuch = howMuch;
	message.performanceTime = performanceTime;
	return MediaServer::Default().Post(
		whatSource.port, BPrivate::kProducerLateNotice, &message, sizeof(message));
}
