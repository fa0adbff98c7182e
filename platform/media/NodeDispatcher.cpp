/*
 * Decodes the messages of a node's control port and runs the matching hook. Dispatch() picks a
 * handler by the code's message group, and the handler copies the request out, calls the hook and
 * then reports back. Synchronous requests are answered through the reply table. Requests that
 * carry a RequestHeader are checked against the server's connections and end in a completion
 * instead, and plain notices get neither. A hook's failure travels in that answer or completion
 * while the handler still returns B_OK, since any other result makes Dispatch() call
 * HandleBadMessage().
 */
#include "NodeDispatcher.h"

#include <stddef.h>
#include <string.h>
#include <vector>

#include <BufferConsumer.h>
#include <BufferProducer.h>
#include <Controllable.h>
#include <MediaNode.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "ClipData.h"
#include "MediaServer.h"
#include "NodeProtocol.h"
#include "ReplyTable.h"


namespace {

using namespace BPrivate;


// Port data carries no alignment promise: messages are copied out whole.
template <typename Message>
bool
Read(const void* data, size_t size, Message* message)
{
	// Only a short message is refused. A longer one passes because some requests are followed by
	// data, such as clipping runs or a parameter value, which the handler checks itself.
	if (size < sizeof(Message))
		return false;
	memcpy(static_cast<void*>(message), data, sizeof(Message));
	return true;
}


void
Answer(int32 reply, status_t status, const void* data = nullptr, size_t size = 0)
{
	// Slot id 0 marks a message nobody waits for, so its result is dropped.
	if (reply != 0)
		ReplyTable::Default().Answer(reply, status, data, size);
}


// An asynchronous request is only carried out for a connection that
// exists (or is being made) at the moment it is handled.
status_t
CheckConnection(const RequestHeader& header)
{
	if (header.source == media_source::null)
		return B_MEDIA_BAD_SOURCE;
	if (!MediaServer::Default().IsConnected(header.source, header.destination))
		return B_MEDIA_NOT_CONNECTED;
	return B_OK;
}


// How many records a request with room for maxCount may be answered with.
int32
RoomFor(int32 maxCount)
{
	// The count comes from the message and sizes the answer, so it is clamped at both ends: -5
	// gives 0, 10 stays 10 and 100 gives 64.
	return maxCount < 0 ? 0 : maxCount > kMaxEndPoints ? kMaxEndPoints : maxCount;
}


// The inputs or outputs that next() walks through and the request asks
// for: free or connected ones, of its media type (or any).
template <typename EndPoint, typename Next, typename IsConnected>
std::vector<EndPoint>
CollectEndPoints(const EndPointsRequest& request, Next next, IsConnected isConnected)
{
	int32 room = RoomFor(request.maxCount);
	std::vector<EndPoint> found;
	EndPoint endPoint;
	// The room is tested before next() runs, so the node is not asked for an end point that could
	// not be returned. Skipped end points take no room: with room for 2 and a connected output
	// ahead of two free ones, a request for free outputs still gets both.
	while (static_cast<int32>(found.size()) < room && next(&endPoint)) {
		bool connected = isConnected(endPoint);
		if ((request.which == kFreeEndPoints && connected)
			|| (request.which == kConnectedEndPoints && !connected))
			continue;
		// An unknown type is a wildcard on either side: a request without a type takes every end
		// point, and an end point that has not settled on a type fits every request.
		if (request.type != B_MEDIA_UNKNOWN_TYPE && endPoint.format.type != request.type
			&& endPoint.format.type != B_MEDIA_UNKNOWN_TYPE) {
			continue;
		}
		found.push_back(endPoint);
	}
	return found;
}

} // namespace


namespace BPrivate {

void
NodeDispatcher::Dispatch(BMediaNode* node, int32 code, const void* data, size_t size)
{
	// Stays an error when the node lacks the role the message is meant for, for example a consumer
	// message sent to a pure producer, so that it ends in HandleBadMessage().
	status_t status = B_ERROR;
	// The mask clears the low byte and leaves the group: kProducerPrepare is 0x4d4e0203 and
	// becomes 0x4d4e0200, kProducerMessages. Codes outside the kit's groups are the node's own and
	// go to its HandleMessage().
	switch (static_cast<uint32>(code) & kNodeProtocolMask) {
		case kNodeMessages:
			status = HandleNode(node, code, data, size);
			break;
		case kConsumerMessages:
			if (BBufferConsumer* consumer = dynamic_cast<BBufferConsumer*>(node))
				status = HandleConsumer(consumer, code, data, size);
			break;
		case kProducerMessages:
			if (BBufferProducer* producer = dynamic_cast<BBufferProducer*>(node))
				status = HandleProducer(producer, code, data, size);
			break;
		case kControllableMessages:
			if (BControllable* controllable = dynamic_cast<BControllable*>(node))
				status = HandleControllable(controllable, code, data, size);
			break;
		case kTimeSourceMessages:
			if (BTimeSource* timeSource = dynamic_cast<BTimeSource*>(node))
				status = HandleTimeSource(timeSource, code, data, size);
			break;
		default:
			status = node->HandleMessage(code, data, size);
			break;
	}
	if (status != B_OK)
		node->HandleBadMessage(code, data, size);
}


// Runs the hooks every node has. Each answer is sent after the hook returns, so a caller that
// waits knows the hook has run by the time it wakes.
status_t
NodeDispatcher::HandleNode(BMediaNode* node, int32 code, const void* data, size_t size)
{
	switch (code) {
		case kNodeStart:
		case kNodeStop:
		case kNodeSeek:
		case kNodeTimeWarp: {
			// The four requests share one layout but not all of its fields: a start reads only
			// `first`, a stop adds `immediate`, and seek and time warp use `second`.
			TimeRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			if (code == kNodeStart)
				node->Start(request.first);
			else if (code == kNodeStop)
				node->Stop(request.first, request.immediate);
			else if (code == kNodeSeek)
				node->Seek(request.first, request.second);
			else
				node->TimeWarp(request.first, request.second);
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kNodeSetRunMode: {
			RunModeRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The mode must be in range before it is cast to the enum. The refusal is answered
			// here and B_OK returned, because B_BAD_VALUE would pass a request that already has
			// its answer on to HandleBadMessage().
			if (request.mode < BMediaNode::B_OFFLINE || request.mode > BMediaNode::B_RECORDING) {
				Answer(request.reply, B_BAD_VALUE);
				return B_OK;
			}
			// The delay and the mode are stored before SetRunMode() is called, so the hook already
			// sees the new values in the node. Only producers have a record delay; for other nodes
			// it is ignored.
			if (request.hasDelay) {
				if (BBufferProducer* producer = dynamic_cast<BBufferProducer*>(node))
					producer->fRecordDelay = request.delay;
			}
			BMediaNode::run_mode mode = static_cast<BMediaNode::run_mode>(request.mode);
			node->fRunMode = mode;
			node->SetRunMode(mode);
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kNodePreroll: {
			ReplyOnly request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			node->Preroll();
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kNodeSetTimeSource: {
			TimeSourceRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			MediaServer::NodeEntry entry;
			BTimeSource* timeSource = nullptr;
			// The time source travels as an id and is looked up now. An unknown id and a node that
			// is no time source both leave the pointer null, and the node then keeps the time
			// source it had.
			if (MediaServer::Default().FindNode(request.timeSource, &entry))
				timeSource = dynamic_cast<BTimeSource*>(entry.node);
			if (timeSource == nullptr) {
				Answer(request.reply, B_MEDIA_BAD_NODE);
				return B_OK;
			}
			node->fTimeSource = timeSource;
			node->SetTimeSource(timeSource);
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kNodeRequestCompleted: {
			CompletionMessage message;
			if (!Read(data, size, &message))
				return B_BAD_VALUE;
			node->RequestCompleted(message.info);
			return B_OK;
		}
		case kNodeDelete: {
			ReplyOnly request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The hook must leave the object alive, as the node is written to right after it. The
			// flag is set whatever the hook returns, and before the answer, so the waiting caller
			// finds it already set.
			status_t status = node->DeleteHook(node);
			node->fDeleting = true;
			Answer(request.reply, status);
			return B_OK;
		}
		case kNodeTimer: {
			TimerRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The result of AddTimer() is itself the answer, so a node that refuses the timer
			// tells the requester directly.
			Answer(request.reply, node->AddTimer(request.time, request.cookie));
			return B_OK;
		}
		case kNodeQuit: {
			ReplyOnly request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kNodeGetAttributes: {
			AttributesRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			int32 count = RoomFor(request.maxCount);
			std::vector<media_node_attribute> attributes(count);
			// A positive result is the number of attributes and travels as the answer's status.
			// Records go along only if that number fits: with room for 64, a result of 3 sends
			// three records, while an error or a result of 70 sends none.
			status_t result = node->GetNodeAttributes(attributes.data(), count);
			size_t written = result > 0 && result <= count ? result : 0;
			Answer(
				request.reply, result, attributes.data(), written * sizeof(media_node_attribute));
			return B_OK;
		}
	}
	// A code inside the group that no case knows ends up here and so in HandleBadMessage(). The
	// other handlers end the same way.
	return B_ERROR;
}


status_t
NodeDispatcher::HandleConsumer(BBufferConsumer* consumer, int32 code, const void* data, size_t size)
{
	switch (code) {
		case kConsumerAcceptFormat: {
			FormatRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The consumer may change the format in place, and the changed format is sent back
			// whatever the status, so the requester can see what the consumer would rather have.
			status_t status = consumer->AcceptFormat(request.destination, &request.format);
			Answer(request.reply, status, &request.format, sizeof(request.format));
			return B_OK;
		}
		case kConsumerGetInputs: {
			EndPointsRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The hook steps through the inputs by this cookie, which starts at 0. It is disposed
			// of once the walk is over, also when the walk stopped early because the answer was
			// full.
			int32 cookie = 0;
			std::vector<media_input> inputs = CollectEndPoints<media_input>(
				request,
				[&](media_input* input) { return consumer->GetNextInput(&cookie, input) == B_OK; },
				[](const media_input& input) { return input.source != media_source::null; });
			consumer->DisposeInputCookie(cookie);
			Answer(request.reply, B_OK, inputs.data(), inputs.size() * sizeof(media_input));
			return B_OK;
		}
		case kConsumerConnected: {
			FormatRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The hook fills in the input as the consumer knows it after connecting, and the
			// requester gets it with the status.
			media_input input;
			status_t status
				= consumer->Connected(request.source, request.destination, request.format, &input);
			Answer(request.reply, status, &input, sizeof(input));
			return B_OK;
		}
		case kConsumerDisconnected: {
			FormatRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			consumer->Disconnected(request.source, request.destination);
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kConsumerBufferReceived: {
			BufferMessage message;
			if (!Read(data, size, &message))
				return B_BAD_VALUE;
			if (message.buffer != nullptr)
				consumer->BufferReceived(message.buffer);
			return B_OK;
		}
		case kConsumerDataStatus: {
			DataStatusMessage message;
			if (!Read(data, size, &message))
				return B_BAD_VALUE;
			consumer->ProducerDataStatus(message.destination, message.status, message.time);
			return B_OK;
		}
		case kConsumerGetLatency: {
			LatencyRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// Starting values keep the reply defined if the hook fails without writing to it: no
			// latency and -1 for the time source.
			LatencyReply reply = { 0, -1 };
			status_t status
				= consumer->GetLatencyFor(request.destination, &reply.latency, &reply.timeSource);
			Answer(request.reply, status, &reply, sizeof(reply));
			return B_OK;
		}
		case kConsumerFormatChanged: {
			FormatChangeRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The hook runs only while the connection exists, but the completion is sent in either
			// case, so the requester learns of a refused change as well as of a finished one.
			status_t status = CheckConnection(request.header);
			if (status == B_OK) {
				status = consumer->FormatChanged(request.header.source, request.header.destination,
					request.header.changeTag, request.format);
			}
			MediaServer::Complete(
				request.header, media_request_info::B_FORMAT_CHANGED, status, &request.format);
			return B_OK;
		}
		case kConsumerSeekTag: {
			SeekTagRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			SeekTagReply reply = {};
			status_t status = consumer->SeekTagRequested(request.destination, request.targetTime,
				request.flags, &reply.tag, &reply.taggedTime, &reply.flags);
			Answer(request.reply, status, &reply, sizeof(reply));
			return B_OK;
		}
	}
	return B_ERROR;
}


// Handles three kinds of message: synchronous requests that are answered, requests on a connection
// that are checked and completed, and notices such as a late notice that only call the hook.
status_t
NodeDispatcher::HandleProducer(BBufferProducer* producer, int32 code, const void* data, size_t size)
{
	switch (code) {
		case kProducerSuggestFormat: {
			SuggestRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			media_format format;
			status_t status
				= producer->FormatSuggestionRequested(request.type, request.quality, &format);
			Answer(request.reply, status, &format, sizeof(format));
			return B_OK;
		}
		case kProducerFormatProposal: {
			FormatRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			status_t status = producer->FormatProposal(request.source, &request.format);
			Answer(request.reply, status, &request.format, sizeof(request.format));
			return B_OK;
		}
		case kProducerPrepare: {
			FormatRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			PrepareReply reply = {};
			// The hook works on the reply's copy of the format, so the requested one is the
			// starting point and the producer's changes go back with its source and name.
			reply.format = request.format;
			status_t status = producer->PrepareToConnect(
				request.source, request.destination, &reply.format, &reply.source, reply.name);
			// The hook writes the name into a fixed array, so the last byte is forced to zero
			// before the name leaves here.
			reply.name[B_MEDIA_NAME_LENGTH - 1] = '\0';
			Answer(request.reply, status, &reply, sizeof(reply));
			return B_OK;
		}
		case kProducerConnect: {
			ConnectionRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The name is terminated twice: first because it came through the port, and again
			// after the hook, which may have rewritten it. The final name is the answer.
			request.name[B_MEDIA_NAME_LENGTH - 1] = '\0';
			// Connect() returns nothing. The producer is told through `status` how the attempt
			// went so far, and the answer is B_OK even if that status is an error.
			producer->Connect(
				request.status, request.source, request.destination, request.format, request.name);
			request.name[B_MEDIA_NAME_LENGTH - 1] = '\0';
			Answer(request.reply, B_OK, request.name, sizeof(request.name));
			return B_OK;
		}
		case kProducerDisconnect: {
			FormatRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			producer->Disconnect(request.source, request.destination);
			Answer(request.reply, B_OK);
			return B_OK;
		}
		case kProducerGetLatency: {
			ReplyOnly request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			bigtime_t latency = 0;
			status_t status = producer->GetLatency(&latency);
			Answer(request.reply, status, &latency, sizeof(latency));
			return B_OK;
		}
		case kProducerGetOutputs: {
			EndPointsRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			int32 cookie = 0;
			std::vector<media_output> outputs = CollectEndPoints<media_output>(
				request,
				[&](media_output* output) {
					return producer->GetNextOutput(&cookie, output) == B_OK;
				},
				[](const media_output& output) {
					// An output counts as connected once it has a destination, just as an input
					// does once it has a source.
					return output.destination != media_destination::null;
				});
			producer->DisposeOutputCookie(cookie);
			Answer(request.reply, B_OK, outputs.data(), outputs.size() * sizeof(media_output));
			return B_OK;
		}
		case kProducerSetBuffers: {
			SetBuffersRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			status_t status = CheckConnection(request.header);
			if (status == B_OK)
				status = producer->SetBufferGroup(request.header.source, request.group);
			MediaServer::Complete(
				request.header, media_request_info::B_SET_OUTPUT_BUFFERS_FOR, status);
			return B_OK;
		}
		case kProducerEnableOutput: {
			EnableRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			status_t status = CheckConnection(request.header);
			// EnableOutput() has no result, so the completion's status comes from the connection
			// check alone.
			if (status == B_OK) {
				int32 deprecated = 0;
				producer->EnableOutput(request.header.source, request.enabled, &deprecated);
			}
			MediaServer::Complete(request.header, media_request_info::B_SET_OUTPUT_ENABLED, status);
			return B_OK;
		}
		case kProducerFormatChange: {
			FormatChangeRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			status_t status = CheckConnection(request.header);
			if (status == B_OK) {
				int32 deprecated = 0;
				// The producer may adjust the format, and the completion carries it as the hook
				// left it.
				status = producer->FormatChangeRequested(request.header.source,
					request.header.destination, &request.format, &deprecated);
			}
			MediaServer::Complete(request.header, media_request_info::B_REQUEST_FORMAT_CHANGE,
				status, &request.format);
			return B_OK;
		}
		case kProducerVideoClipping: {
			ClippingRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// Cannot wrap, as Read() has already made sure that the whole struct is there. With 21
			// bytes after the struct, 10 values are available and the odd byte is ignored.
			size_t available = (size - sizeof(request)) / sizeof(int16);
			status_t status = CheckConnection(request.header);
			// The negative test comes first, since a negative count would turn into a huge one in
			// the cast to size_t. The upper limit is there because the hook takes an int16: 40000
			// would arrive as -25536.
			if (status == B_OK
				&& (request.count < 0 || static_cast<size_t>(request.count) > available
					|| request.count > INT16_MAX)) {
				status = B_MEDIA_BAD_CLIP_FORMAT;
			}
			std::vector<int16> shorts;
			if (status == B_OK) {
				shorts.resize(request.count);
				// The values are copied into a vector because the bytes behind the struct may not
				// be aligned for int16.
				memcpy(shorts.data(), static_cast<const uint8*>(data) + sizeof(request),
					request.count * sizeof(int16));
				// Malformed runs never reach the producer.
				ClipRuns runs;
				// SetTo() takes bytes, not values: a count of 6 is passed as 12. The object serves
				// only as a check; the producer gets the plain values.
				if (runs.SetTo(shorts.data(), request.count * sizeof(int16)) != B_OK)
					status = B_MEDIA_BAD_CLIP_FORMAT;
			}
			if (status == B_OK) {
				int32 deprecated = 0;
				status = producer->VideoClippingChanged(request.header.source,
					static_cast<int16>(request.count), shorts.data(), request.display, &deprecated);
			}
			MediaServer::Complete(
				request.header, media_request_info::B_SET_VIDEO_CLIPPING_FOR, status);
			return B_OK;
		}
		case kProducerLateNotice: {
			LateNoticeMessage message;
			if (!Read(data, size, &message))
				return B_BAD_VALUE;
			producer->LateNoticeReceived(message.source, message.howMuch, message.performanceTime);
			return B_OK;
		}
		case kProducerSetPlayRate: {
			PlayRateRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			Answer(request.reply, producer->SetPlayRate(request.numerator, request.denominator));
			return B_OK;
		}
		case kProducerAdditionalBuffer: {
			AdditionalBufferMessage message;
			if (!Read(data, size, &message))
				return B_BAD_VALUE;
			// The tag pointer refers to the local copy of the message, so it is valid only during
			// the call; null says that there is no tag.
			producer->AdditionalBufferRequested(message.source, message.previous,
				message.previousTime, message.hasTag ? &message.tag : nullptr);
			return B_OK;
		}
		case kProducerLatencyChanged: {
			LatencyChangedMessage message;
			if (!Read(data, size, &message))
				return B_BAD_VALUE;
			producer->LatencyChanged(
				message.source, message.destination, message.latency, message.flags);
			return B_OK;
		}
	}
	return B_ERROR;
}


status_t
NodeDispatcher::HandleControllable(
	BControllable* controllable, int32 code, const void* data, size_t size)
{
	switch (code) {
		case kControllableGetWeb: {
			ReplyOnly request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			std::vector<uint8> flat;
			// Remains the answer, with no data, when the web cannot be locked or the node has
			// none.
			status_t status = B_ERROR;
			if (controllable->LockParameterWeb()) {
				BParameterWeb* web = controllable->Web();
				if (web != nullptr) {
					// Size and contents are both taken under the web's lock, so that the buffer
					// fits what is flattened. The answer is sent after unlocking.
					flat.resize(web->FlattenedSize());
					status = web->Flatten(flat.data(), flat.size());
				}
				controllable->UnlockParameterWeb();
			}
			Answer(request.reply, status, flat.data(), flat.size());
			return B_OK;
		}
		case kControllableGetValue: {
			ParameterRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			ParameterReply reply = {};
			// On the way in, `size` is the room offered to the hook, at most 1024 bytes even if
			// 5000 were asked for; on the way out it is what the hook reports.
			reply.size
				= request.size < kMaxParameterValueSize ? request.size : kMaxParameterValueSize;
			status_t status = controllable->GetParameterValue(
				request.id, &reply.when, reply.value, &reply.size);
			// A hook may report more than the array holds. This must be caught before the size is
			// used for the length of the answer, which would otherwise run past the reply.
			if (reply.size > kMaxParameterValueSize)
				status = B_NO_MEMORY;
			// Only the used part of the value travels: a 4 byte value takes the fields before
			// `value` plus 4 bytes, not the full 1024. On an error no data is sent.
			Answer(request.reply, status, &reply,
				status == B_OK ? offsetof(ParameterReply, value) + reply.size : 0);
			return B_OK;
		}
		case kControllableSetValue: {
			ParameterRequest request;
			if (!Read(data, size, &request))
				return B_BAD_VALUE;
			// The claimed size must be covered by the bytes that follow the struct. Read() has
			// passed, so the subtraction cannot wrap.
			if (request.size > size - sizeof(request)) {
				Answer(request.reply, B_BAD_VALUE);
				return B_OK;
			}
			// The value is handed over in place, not copied. The pointer may be unaligned and
			// leads into the message's own data, so the hook has to copy what it wants to keep.
			controllable->SetParameterValue(request.id, request.when,
				static_cast<const uint8*>(data) + sizeof(request), request.size);
			Answer(request.reply, B_OK);
			return B_OK;
		}
	}
	return B_ERROR;
}


status_t
NodeDispatcher::HandleTimeSource(BTimeSource* timeSource, int32 code, const void* data, size_t size)
{
	if (code != kTimeSourceOperate)
		return B_ERROR;
	TimeSourceOperation request;
	if (!Read(data, size, &request))
		return B_BAD_VALUE;
	BTimeSource::time_source_op_info op = {};
	op.op = static_cast<BTimeSource::time_source_op>(request.op);
	op.real_time = request.realTime;
	op.performance_time = request.performanceTime;
	// The request is repacked into the time source's own structure, and the result of the
	// operation is the answer.
	Answer(request.reply, timeSource->_Operate(op));
	return B_OK;
}

} // namespace BPrivate
