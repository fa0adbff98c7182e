/*
 * Offers applications the calls with which they find, create, connect and control media nodes. The
 * methods keep no state here: MediaServer holds the node list, references, connections and
 * watchers, and requests for a node go to its control port through MediaServer::Call. A typical
 * method checks its arguments, has CheckNode compare the caller's handle with the server's entry,
 * fills a request and returns the status of the call. Connect is the longest path: it settles a
 * format with both ends, records the connection, then tells consumer and producer, and removes the
 * record if either refuses.
 */
#include <MediaRoster.h>

#include <algorithm>
#include <fnmatch.h>
#include <stdio.h>
#include <string.h>
#include <vector>

#include <BufferConsumer.h>
#include <BufferProducer.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "MediaServer.h"
#include "NodeProtocol.h"


using BPrivate::MediaServer;


namespace {

// BTimeSource's time_source_op values.
enum { kOpStart = 1, kOpStop, kOpStopImmediately, kOpSeek };


bool
NameMatches(const char* pattern, const char* name)
{
	// A null pattern means no filter, whereas an empty one matches only an empty name.
	if (pattern == nullptr)
		return true;
	// A trailing '*' and the other shell wildcards match as in a shell.
	return fnmatch(pattern, name, 0) == 0;
}


bool
FormatFits(const media_format& offered, const media_format& wanted)
{
	// Tried in both orders, so the answer does not depend on which side carries the more specific
	// format.
	return format_is_compatible(offered, wanted) || format_is_compatible(wanted, offered);
}


// Asks a node for its end points: every one, the free or the connected ones.
template <typename EndPoint>
status_t
GetEndPoints(const media_node& node, int32 code, int32 which, media_type type,
	std::vector<EndPoint>* outEndPoints)
{
	// Zero-filled, so that fields not set below go out as 0. The reply is written as raw EndPoint
	// records into a buffer with room for kMaxEndPoints of them.
	BPrivate::EndPointsRequest request = {};
	request.maxCount = BPrivate::kMaxEndPoints;
	request.which = which;
	request.type = type;
	std::vector<EndPoint> endPoints(BPrivate::kMaxEndPoints);
	size_t length = 0;
	status_t status = MediaServer::Default().Call(node.port, code, &request, sizeof(request),
		endPoints.data(), endPoints.size() * sizeof(EndPoint), &length);
	if (status != B_OK)
		return status;
	// The length comes back in bytes: a reply of 3 * sizeof(EndPoint) leaves three elements. The
	// caller's vector is replaced only on this path, so a failed call leaves it alone.
	endPoints.resize(length / sizeof(EndPoint));
	*outEndPoints = std::move(endPoints);
	return B_OK;
}


// Confirms that a handle passed in by a caller names a registered node. The ID and the port must
// match the same entry, so a handle with a wrong port is refused. All bits in kind must be
// present; a kind of 0 asks for nothing and accepts any registered node. outEntry is written only
// on success.
status_t
CheckNode(const media_node& node, uint64 kind, MediaServer::NodeEntry* outEntry = nullptr)
{
	MediaServer::NodeEntry entry;
	if (!MediaServer::Default().FindNode(node.node, &entry) || entry.port != node.port)
		return B_MEDIA_BAD_NODE;
	if ((entry.kinds & kind) != kind)
		return B_MEDIA_BAD_NODE;
	if (outEntry != nullptr)
		*outEntry = entry;
	return B_OK;
}


// Selects which of the two ends AskFormatOf turns to, and with it the port, the required kind, the
// request code and the error returned.
enum ConnectionEnd { kProducerEnd, kConsumerEnd };


// Asks the producer (at the source) or the consumer (at the destination)
// of a connection what format it would take there.
status_t
AskFormatOf(ConnectionEnd end, const media_source& source, const media_destination& destination,
	media_format* ioFormat)
{
	if (ioFormat == nullptr)
		return B_BAD_VALUE;
	bool producer = end == kProducerEnd;
	bool null = producer ? source == media_source::null : destination == media_destination::null;
	port_id port = producer ? source.port : destination.port;
	uint64 kind = producer ? B_BUFFER_PRODUCER : B_BUFFER_CONSUMER;
	MediaServer::NodeEntry entry;
	// A null end point, a port no node owns and a node of the wrong kind give the same error,
	// named after the end that was asked.
	if (null || !MediaServer::Default().FindNodeByPort(port, &entry) || (entry.kinds & kind) == 0)
		return producer ? B_MEDIA_BAD_SOURCE : B_MEDIA_BAD_DESTINATION;
	BPrivate::FormatRequest request = {};
	request.source = source;
	request.destination = destination;
	// The proposal is copied into the request because ioFormat also serves as the buffer for the
	// answer.
	request.format = *ioFormat;
	int32 code = producer ? BPrivate::kProducerFormatProposal : BPrivate::kConsumerAcceptFormat;
	return MediaServer::Default().Call(
		port, code, &request, sizeof(request), ioFormat, sizeof(*ioFormat));
}


// The end points of a node of the given kind, as many as there is room for.
template <typename EndPoint>
status_t
CopyEndPoints(const media_node& node, uint64 kind, int32 code, int32 which, media_type type,
	EndPoint* out, int32 room, int32* outTotalCount)
{
	// A null array is accepted as long as room is 0; the node is still asked, and the count comes
	// out as 0.
	if (outTotalCount == nullptr || room < 0 || (out == nullptr && room > 0))
		return B_BAD_VALUE;
	*outTotalCount = 0;
	status_t status = CheckNode(node, kind);
	if (status != B_OK)
		return status;
	std::vector<EndPoint> endPoints;
	status = GetEndPoints(node, code, which, type, &endPoints);
	if (status != B_OK)
		return status;
	// Five end points with room for three give three copies and a count of 3, so the count never
	// exceeds the room.
	int32 count = std::min<int32>(room, endPoints.size());
	std::copy_n(endPoints.begin(), count, out);
	*outTotalCount = count;
	return B_OK;
}


// Sends the one request layout that start, stop and seek share. Start and stop put the performance
// time in first; seek puts the media time there and the performance time in second. Only StopNode
// passes on an immediate flag chosen by its caller.
status_t
SendTime(const media_node& node, int32 code, bigtime_t first, bigtime_t second, bool immediate)
{
	status_t status = CheckNode(node, 0);
	if (status != B_OK)
		return status;
	BPrivate::TimeRequest request = {};
	request.first = first;
	request.second = second;
	request.immediate = immediate;
	return MediaServer::Default().Call(node.port, code, &request, sizeof(request));
}


// The counterpart of SendTime for time sources. It demands B_TIME_SOURCE and carries the kind of
// operation in op, so one request code covers start, both stops and seek. Start and stop pass 0 as
// the performance time.
status_t
OperateTimeSource(const media_node& node, int32 op, bigtime_t realTime, bigtime_t performanceTime)
{
	status_t status = CheckNode(node, B_TIME_SOURCE);
	if (status != B_OK)
		return status;
	BPrivate::TimeSourceOperation request = {};
	request.op = op;
	request.realTime = realTime;
	request.performanceTime = performanceTime;
	return MediaServer::Default().Call(
		node.port, BPrivate::kTimeSourceOperate, &request, sizeof(request));
}

} // namespace


status_t
launch_media_server(uint32)
{
	return MediaServer::Default().Launch();
}


status_t
shutdown_media_server(bigtime_t, bool (*)(int, const char*, void*), void*)
{
	return MediaServer::Default().Shutdown();
}


BMediaRoster::BMediaRoster()
	: BLooper("media roster")
{
}


BMediaRoster::~BMediaRoster()
{
}


BMediaRoster*
BMediaRoster::Roster(status_t* outError)
{
	return MediaServer::Default().Roster(outError);
}


BMediaRoster*
BMediaRoster::CurrentRoster()
{
	return MediaServer::Default().CurrentRoster();
}


status_t
BMediaRoster::GetVideoInput(media_node* outNode)
{
	if (outNode == nullptr)
		return B_BAD_VALUE;
	media_node input = MediaServer::Default().DefaultVideoInput();
	if (input == media_node::null)
		return B_NAME_NOT_FOUND;
	// The reference is taken before the handle is handed out, so the caller owns one and gives it
	// back with ReleaseNode. On failure outNode stays untouched.
	status_t status = MediaServer::Default().Acquire(input.node);
	if (status != B_OK)
		return status;
	*outNode = input;
	return B_OK;
}


status_t
BMediaRoster::GetTimeSource(media_node* outNode)
{
	return GetSystemTimeSource(outNode);
}


status_t
BMediaRoster::GetSystemTimeSource(media_node* outNode)
{
	if (outNode == nullptr)
		return B_BAD_VALUE;
	BTimeSource* timeSource = MediaServer::Default().SystemTimeSource();
	if (timeSource == nullptr)
		return B_MEDIA_SYSTEM_FAILURE;
	*outNode = timeSource->Node();
	return B_OK;
}


status_t
BMediaRoster::ReleaseNode(const media_node& node)
{
	if (node.node < 0)
		return B_MEDIA_BAD_NODE;
	return MediaServer::Default().Release(node.node, node.port);
}


BMediaNode*
BMediaRoster::AcquireNodeReference(const media_node& node)
{
	// The handle is checked first, since Acquire is given the ID alone and could not notice a port
	// that belongs elsewhere. The caller ends the reference with BMediaNode::Release.
	if (CheckNode(node, 0) != B_OK)
		return nullptr;
	BMediaNode* result = nullptr;
	if (MediaServer::Default().Acquire(node.node, &result) != B_OK)
		return nullptr;
	return result;
}


status_t
BMediaRoster::AcquireNodeReference(const media_node& node, media_node* outNode)
{
	status_t status = CheckNode(node, 0);
	if (status != B_OK)
		return status;
	status = MediaServer::Default().Acquire(node.node);
	// With a null outNode the reference is still taken, and the caller still has to release it.
	if (status == B_OK && outNode != nullptr)
		*outNode = node;
	return status;
}


status_t
BMediaRoster::RegisterNode(BMediaNode* node)
{
	return MediaServer::Default().Register(node);
}


status_t
BMediaRoster::UnregisterNode(BMediaNode* node)
{
	return MediaServer::Default().Unregister(node);
}


status_t
BMediaRoster::GetNodeFor(media_node_id id, media_node* clone)
{
	if (clone == nullptr)
		return B_BAD_VALUE;
	MediaServer::NodeEntry entry;
	if (!MediaServer::Default().FindNode(id, &entry))
		return B_MEDIA_BAD_NODE;
	// The lookup above filled a copy of the entry, and clone is written from it only once the
	// reference is held. The caller must release that reference.
	status_t status = MediaServer::Default().Acquire(id);
	if (status != B_OK)
		return status;
	clone->node = entry.id;
	clone->port = entry.port;
	clone->kind = static_cast<uint32>(entry.kinds);
	return B_OK;
}


status_t
BMediaRoster::GetDormantNodeFor(const media_node& node, dormant_node_info* outInfo)
{
	if (outInfo == nullptr)
		return B_BAD_VALUE;
	MediaServer::NodeEntry entry;
	status_t status = CheckNode(node, 0, &entry);
	if (status != B_OK)
		return status;
	// An add-on ID below zero marks a node that was not created from an add-on, so there is no
	// dormant form to report.
	if (entry.addon < 0)
		return B_BAD_VALUE;
	*outInfo = dormant_node_info();
	outInfo->addon = entry.addon;
	outInfo->flavor_id = entry.flavorID;
	memcpy(outInfo->name, entry.name, sizeof(outInfo->name));
	outInfo->name[sizeof(outInfo->name) - 1] = '\0';
	return B_OK;
}


status_t
BMediaRoster::GetInstancesFor(
	media_addon_id addon, int32 flavor, media_node_id* outID, int32* ioCount)
{
	// Without ioCount there is room for one ID, and finding none is an error; with it, finding
	// none is a success with a count of 0.
	int32 room = ioCount != nullptr ? *ioCount : 1;
	if (outID == nullptr || room < 0)
		return B_BAD_VALUE;
	int32 count = 0;
	for (const MediaServer::NodeEntry& entry : MediaServer::Default().Nodes()) {
		// Once the array is full, further matches are passed over, so the count reported is that
		// of the IDs written.
		if (count < room && entry.addon >= 0 && entry.addon == addon && entry.flavorID == flavor)
			outID[count++] = entry.id;
	}
	if (ioCount != nullptr)
		*ioCount = count;
	return count > 0 || ioCount != nullptr ? B_OK : B_ERROR;
}


media_node_id
BMediaRoster::NodeIDFor(port_id sourceOrDestinationPort)
{
	MediaServer::NodeEntry entry;
	// The error code takes the place of the ID; being negative, it cannot be mistaken for a
	// registered node.
	if (!MediaServer::Default().FindNodeByPort(sourceOrDestinationPort, &entry))
		return B_MEDIA_BAD_NODE;
	return entry.id;
}


status_t
BMediaRoster::GetFormatFor(const media_output& output, media_format* ioFormat, uint32)
{
	return AskFormatOf(kProducerEnd, output.source, output.destination, ioFormat);
}


status_t
BMediaRoster::GetFormatFor(const media_input& input, media_format* ioFormat, uint32)
{
	return AskFormatOf(kConsumerEnd, input.source, input.destination, ioFormat);
}


status_t
BMediaRoster::SyncToNode(const media_node& node, bigtime_t time, bigtime_t timeout)
{
	// Comes with a reference, so both the due time and the running state are read before Release;
	// the pointer must not be used afterwards.
	BTimeSource* timeSource = MakeTimeSourceFor(node);
	if (timeSource == nullptr)
		return B_MEDIA_BAD_NODE;
	bigtime_t due = timeSource->RealTimeFor(time, 0);
	bool running = timeSource->IsRunning();
	timeSource->Release();
	if (!running)
		return B_MEDIA_TIME_SOURCE_STOPPED;

	bigtime_t now = system_time();
	// timeout is a span, while due is a point in time. If due lies 300000 ahead and timeout is
	// 100000, this sleeps for the 100000 and reports B_TIMED_OUT. A due time already past falls
	// through to B_OK at once.
	if (timeout != B_INFINITE_TIMEOUT && due - now > timeout) {
		snooze(timeout);
		return B_TIMED_OUT;
	}
	if (due > now)
		snooze_until(due, B_SYSTEM_TIMEBASE);
	return B_OK;
}


status_t
BMediaRoster::GetLiveNodeInfo(const media_node& node, live_node_info* outInfo)
{
	if (outInfo == nullptr)
		return B_BAD_VALUE;
	MediaServer::NodeEntry entry;
	status_t status = CheckNode(node, 0, &entry);
	if (status != B_OK)
		return status;
	*outInfo = live_node_info();
	outInfo->node = node;
	outInfo->node.kind = static_cast<uint32>(entry.kinds);
	memcpy(outInfo->name, entry.name, sizeof(outInfo->name));
	return B_OK;
}


status_t
BMediaRoster::GetLiveNodes(live_node_info* liveNodes, int32* ioTotalCount,
	const media_format* hasInput, const media_format* hasOutput, const char* name, uint64 nodeKinds)
{
	if (ioTotalCount == nullptr || *ioTotalCount < 0 || (liveNodes == nullptr && *ioTotalCount > 0))
		return B_BAD_VALUE;
	int32 room = *ioTotalCount;
	int32 count = 0;
	for (const MediaServer::NodeEntry& entry : MediaServer::Default().Nodes()) {
		if (count >= room)
			break;
		// The tests that need only the server's entry come before those that send the node a
		// request, so nodes ruled out by kind or name cost no round trip.
		if ((entry.kinds & nodeKinds) != nodeKinds || !NameMatches(name, entry.name))
			continue;
		media_node node;
		node.node = entry.id;
		node.port = entry.port;
		node.kind = static_cast<uint32>(entry.kinds);
		// One fitting input is enough. A node that is no consumer, or that fails to answer, is
		// left out and does not fail the whole search.
		if (hasInput != nullptr) {
			std::vector<media_input> inputs;
			if ((entry.kinds & B_BUFFER_CONSUMER) == 0
				|| GetEndPoints(node, BPrivate::kConsumerGetInputs, BPrivate::kAllEndPoints,
					   B_MEDIA_UNKNOWN_TYPE, &inputs)
					!= B_OK) {
				continue;
			}
			bool fits = false;
			for (const media_input& input : inputs)
				fits = fits || FormatFits(input.format, *hasInput);
			if (!fits)
				continue;
		}
		if (hasOutput != nullptr) {
			std::vector<media_output> outputs;
			if ((entry.kinds & B_BUFFER_PRODUCER) == 0
				|| GetEndPoints(node, BPrivate::kProducerGetOutputs, BPrivate::kAllEndPoints,
					   B_MEDIA_UNKNOWN_TYPE, &outputs)
					!= B_OK) {
				continue;
			}
			bool fits = false;
			for (const media_output& output : outputs)
				fits = fits || FormatFits(output.format, *hasOutput);
			if (!fits)
				continue;
		}
		live_node_info& info = liveNodes[count++];
		info = live_node_info();
		info.node = node;
		memcpy(info.name, entry.name, sizeof(info.name));
	}
	*ioTotalCount = count;
	return B_OK;
}


status_t
BMediaRoster::GetDormantNodes(dormant_node_info* outInfo, int32* ioCount,
	const media_format* hasInput, const media_format* hasOutput, const char* name,
	uint64 requireKinds, uint64 denyKinds)
{
	if (ioCount == nullptr || *ioCount < 0 || (outInfo == nullptr && *ioCount > 0))
		return B_BAD_VALUE;
	int32 room = *ioCount;
	int32 count = 0;
	MediaServer& server = MediaServer::Default();
	int32 addOns = server.CountAddOns();
	// Both loops stop as soon as the array is full, so with a room of 0 no flavor is looked at.
	for (int32 i = 0; i < addOns && count < room; i++) {
		BMediaAddOn* addOn = server.AddOnAt(i);
		if (addOn == nullptr)
			continue;
		int32 flavors = addOn->CountFlavors();
		for (int32 j = 0; j < flavors && count < room; j++) {
			const flavor_info* flavor = nullptr;
			if (addOn->GetFlavorAt(j, &flavor) != B_OK || flavor == nullptr)
				continue;
			// A flavor needs all the bits of requireKinds and none of denyKinds, so requiring and
			// denying the same bit matches nothing.
			if ((flavor->kinds & requireKinds) != requireKinds || (flavor->kinds & denyKinds) != 0)
				continue;
			const char* flavorName = flavor->name != nullptr ? flavor->name : "";
			if (!NameMatches(name, flavorName))
				continue;
			bool fits = true;
			if (hasInput != nullptr) {
				// With a filter given, a flavor that lists no formats on that side is left out.
				fits = false;
				for (int32 k = 0; k < flavor->in_format_count && flavor->in_formats != nullptr; k++)
					fits = fits || FormatFits(flavor->in_formats[k], *hasInput);
			}
			if (fits && hasOutput != nullptr) {
				fits = false;
				for (int32 k = 0; k < flavor->out_format_count && flavor->out_formats != nullptr;
					 k++)
					fits = fits || FormatFits(flavor->out_formats[k], *hasOutput);
			}
			if (!fits)
				continue;
			dormant_node_info& info = outInfo[count++];
			info = dormant_node_info();
			info.addon = addOn->AddonID();
			info.flavor_id = flavor->internal_id;
			snprintf(info.name, sizeof(info.name), "%s", flavorName);
		}
	}
	*ioCount = count;
	return B_OK;
}


status_t
BMediaRoster::InstantiateDormantNode(
	const dormant_node_info& info, media_node* outNode, uint32 flags)
{
	if (outNode == nullptr)
		return B_BAD_VALUE;
	if ((flags & ~static_cast<uint32>(B_FLAVOR_IS_LOCAL | B_FLAVOR_IS_GLOBAL)) != 0)
		return B_BAD_VALUE;
	MediaServer& server = MediaServer::Default();
	BMediaAddOn* addOn = server.AddOnFor(info.addon);
	if (addOn == nullptr)
		return B_MEDIA_ADDON_FAILED;
	const flavor_info* flavor = nullptr;
	int32 flavors = addOn->CountFlavors();
	// The caller's info carries the flavor's internal_id, which need not equal its position in the
	// add-on, so the flavors are searched one by one.
	for (int32 i = 0; i < flavors; i++) {
		const flavor_info* candidate = nullptr;
		if (addOn->GetFlavorAt(i, &candidate) == B_OK && candidate != nullptr
			&& candidate->internal_id == info.flavor_id) {
			flavor = candidate;
			break;
		}
	}
	if (flavor == nullptr)
		return B_MEDIA_ADDON_FAILED;

	status_t error = B_OK;
	BMediaNode* node = addOn->InstantiateNodeFor(flavor, nullptr, &error);
	// An add-on may return no node yet leave error at B_OK. That case becomes
	// B_MEDIA_ADDON_FAILED, so success is not reported without a node.
	if (node == nullptr)
		return error != B_OK ? error : B_MEDIA_ADDON_FAILED;
	status_t status = server.Register(node, addOn->AddonID(), flavor->internal_id);
	// A node that could not be registered has no reference count to end its life, so it is deleted
	// here.
	if (status != B_OK) {
		delete node;
		return status;
	}
	*outNode = node->Node();
	return B_OK;
}


status_t
BMediaRoster::GetFreeInputsFor(const media_node& node, media_input* outFreeInputs,
	int32 bufNumInputs, int32* outTotalCount, media_type filterType)
{
	return CopyEndPoints(node, B_BUFFER_CONSUMER, BPrivate::kConsumerGetInputs,
		BPrivate::kFreeEndPoints, filterType, outFreeInputs, bufNumInputs, outTotalCount);
}


status_t
BMediaRoster::GetConnectedInputsFor(
	const media_node& node, media_input* outActiveInputs, int32 bufNumInputs, int32* outTotalCount)
{
	return CopyEndPoints(node, B_BUFFER_CONSUMER, BPrivate::kConsumerGetInputs,
		BPrivate::kConnectedEndPoints, B_MEDIA_UNKNOWN_TYPE, outActiveInputs, bufNumInputs,
		outTotalCount);
}


status_t
BMediaRoster::GetAllInputsFor(
	const media_node& node, media_input* outInputs, int32 bufNumInputs, int32* outTotalCount)
{
	return CopyEndPoints(node, B_BUFFER_CONSUMER, BPrivate::kConsumerGetInputs,
		BPrivate::kAllEndPoints, B_MEDIA_UNKNOWN_TYPE, outInputs, bufNumInputs, outTotalCount);
}


status_t
BMediaRoster::GetAllOutputsFor(
	const media_node& node, media_output* outOutputs, int32 bufNumOutputs, int32* outTotalCount)
{
	return CopyEndPoints(node, B_BUFFER_PRODUCER, BPrivate::kProducerGetOutputs,
		BPrivate::kAllEndPoints, B_MEDIA_UNKNOWN_TYPE, outOutputs, bufNumOutputs, outTotalCount);
}


status_t
BMediaRoster::GetFreeOutputsFor(const media_node& node, media_output* outFreeOutputs,
	int32 bufNumOutputs, int32* outTotalCount, media_type filterType)
{
	return CopyEndPoints(node, B_BUFFER_PRODUCER, BPrivate::kProducerGetOutputs,
		BPrivate::kFreeEndPoints, filterType, outFreeOutputs, bufNumOutputs, outTotalCount);
}


status_t
BMediaRoster::GetConnectedOutputsFor(const media_node& node, media_output* outActiveOutputs,
	int32 bufNumOutputs, int32* outTotalCount)
{
	return CopyEndPoints(node, B_BUFFER_PRODUCER, BPrivate::kProducerGetOutputs,
		BPrivate::kConnectedEndPoints, B_MEDIA_UNKNOWN_TYPE, outActiveOutputs, bufNumOutputs,
		outTotalCount);
}


status_t
BMediaRoster::Connect(const media_source& from, const media_destination& to, media_format* ioFormat,
	media_output* outOutput, media_input* outInput)
{
	return Connect(from, to, ioFormat, outOutput, outInput, 0, nullptr);
}


// The steps run in a fixed order: the producer proposes, the consumer accepts, the producer
// prepares, the connection is recorded, the consumer is told, the producer is told. Up to and
// including the prepare step a failure simply returns, as nothing has been recorded; after it, a
// failure removes the record and informs the other end. ioFormat, outOutput and outInput are
// written only when the whole chain has succeeded.
status_t
BMediaRoster::Connect(const media_source& from, const media_destination& to, media_format* ioFormat,
	media_output* outOutput, media_input* outInput, uint32, void*)
{
	if (ioFormat == nullptr || outOutput == nullptr || outInput == nullptr)
		return B_BAD_VALUE;
	MediaServer& server = MediaServer::Default();
	MediaServer::NodeEntry producer;
	MediaServer::NodeEntry consumer;
	if (from == media_source::null || !server.FindNodeByPort(from.port, &producer)
		|| (producer.kinds & B_BUFFER_PRODUCER) == 0) {
		return B_MEDIA_BAD_SOURCE;
	}
	if (to == media_destination::null || !server.FindNodeByPort(to.port, &consumer)
		|| (consumer.kinds & B_BUFFER_CONSUMER) == 0) {
		return B_MEDIA_BAD_DESTINATION;
	}
	if (server.IsConnected(from, to))
		return B_MEDIA_ALREADY_CONNECTED;

	// The producer completes the proposal, the consumer settles it.
	BPrivate::FormatRequest request = {};
	request.source = from;
	request.destination = to;
	request.format = *ioFormat;
	// A working copy, so that the caller's format survives a refused connection.
	media_format format = *ioFormat;
	status_t status = server.Call(from.port, BPrivate::kProducerFormatProposal, &request,
		sizeof(request), &format, sizeof(format));
	if (status != B_OK)
		return status;
	// The producer's answer becomes the consumer's question. If the producer fills an open frame
	// rate with 44100, say, the consumer is asked about 44100.
	request.format = format;
	status = server.Call(to.port, BPrivate::kConsumerAcceptFormat, &request, sizeof(request),
		&format, sizeof(format));
	if (status != B_OK)
		return status;

	request.format = format;
	BPrivate::PrepareReply prepared = {};
	status = server.Call(from.port, BPrivate::kProducerPrepare, &request, sizeof(request),
		&prepared, sizeof(prepared));
	if (status != B_OK)
		return status;
	// A producer may answer with a source other than the one it was asked about; a null source in
	// its reply keeps the original. From here on the end point is named by this local, since the
	// record and the later requests must agree on it.
	media_source source = prepared.source == media_source::null ? from : prepared.source;

	// Requests between the two are served from here on, so that the
	// consumer may hand over its buffers while it connects.
	MediaServer::Connection connection;
	connection.producer = producer.id;
	connection.consumer = consumer.id;
	connection.producerPort = producer.port;
	connection.consumerPort = consumer.port;
	connection.source = source;
	connection.destination = to;
	connection.format = prepared.format;
	server.AddConnection(connection);

	BPrivate::ConnectionRequest connect = {};
	connect.source = source;
	connect.destination = to;
	connect.format = prepared.format;
	memcpy(connect.name, prepared.name, sizeof(connect.name));

	// The request is used again: destination is still set from above, while source and format now
	// carry the prepared values.
	request.source = source;
	request.format = prepared.format;
	media_input input;
	status = server.Call(
		to.port, BPrivate::kConsumerConnected, &request, sizeof(request), &input, sizeof(input));
	if (status != B_OK) {
		server.RemoveConnection(source, to, nullptr);
		// The producer has already prepared itself, so it is called with the failure status to
		// learn that the connection did not come about. The consumer's status is returned, not the
		// result of this extra call.
		connect.status = status;
		server.Call(from.port, BPrivate::kProducerConnect, &connect, sizeof(connect));
		return status;
	}

	connect.status = B_OK;
	char name[B_MEDIA_NAME_LENGTH] = {};
	status = server.Call(
		from.port, BPrivate::kProducerConnect, &connect, sizeof(connect), name, sizeof(name));
	if (status != B_OK) {
		// By now the consumer has accepted the connection, so it is told to disconnect; request
		// still holds the source, destination and format it was given.
		server.RemoveConnection(source, to, nullptr);
		server.Call(to.port, BPrivate::kConsumerDisconnected, &request, sizeof(request));
		return status;
	}
	name[B_MEDIA_NAME_LENGTH - 1] = '\0';

	*ioFormat = prepared.format;
	*outInput = input;
	// The end points and format the consumer filled in are overwritten, so that both results
	// describe the same connection.
	outInput->source = source;
	outInput->destination = to;
	outInput->format = prepared.format;
	*outOutput = media_output();
	outOutput->node.node = producer.id;
	outOutput->node.port = producer.port;
	outOutput->node.kind = static_cast<uint32>(producer.kinds);
	outOutput->source = source;
	outOutput->destination = to;
	outOutput->format = prepared.format;
	// The name from the producer's connect step wins; if that was left empty, the one from the
	// prepare step is used.
	memcpy(outOutput->name, name[0] != '\0' ? name : prepared.name, sizeof(outOutput->name));
	outOutput->name[B_MEDIA_NAME_LENGTH - 1] = '\0';

	server.Notify(B_MEDIA_CONNECTION_MADE, outOutput->node);
	return B_OK;
}


status_t
BMediaRoster::Disconnect(media_node_id sourceNode, const media_source& source,
	media_node_id destinationNode, const media_destination& destination)
{
	MediaServer& server = MediaServer::Default();
	MediaServer::Connection connection;
	{
		// Only a connection that exists, between the nodes named, is broken.
		if (!server.IsConnected(source, destination))
			return B_MEDIA_NOT_CONNECTED;
		// The IDs are matched with the ports of the two end points, so a connection cannot be
		// broken under the name of another node.
		MediaServer::NodeEntry producer;
		MediaServer::NodeEntry consumer;
		if (!server.FindNode(sourceNode, &producer) || producer.port != source.port)
			return B_MEDIA_BAD_SOURCE;
		if (!server.FindNode(destinationNode, &consumer) || consumer.port != destination.port)
			return B_MEDIA_BAD_DESTINATION;
		// The earlier test and this removal are separate steps. If another thread breaks the
		// connection in between, the removal fails and the nodes are not told a second time. It
		// also fills in connection, whose format the requests below need.
		if (!server.RemoveConnection(source, destination, &connection))
			return B_MEDIA_NOT_CONNECTED;
	}
	BPrivate::FormatRequest request = {};
	request.source = source;
	request.destination = destination;
	request.format = connection.format;
	// Both ends are told even if the producer reports an error, and the producer's error takes
	// precedence over the consumer's. The record is already gone by then, so a failure here does
	// not bring the connection back.
	status_t producerStatus
		= server.Call(source.port, BPrivate::kProducerDisconnect, &request, sizeof(request));
	status_t consumerStatus
		= server.Call(destination.port, BPrivate::kConsumerDisconnected, &request, sizeof(request));
	media_node node;
	node.node = sourceNode;
	node.port = source.port;
	server.Notify(B_MEDIA_CONNECTION_BROKEN, node);
	return producerStatus != B_OK ? producerStatus : consumerStatus;
}


status_t
BMediaRoster::StartNode(const media_node& node, bigtime_t atPerformanceTime)
{
	return SendTime(node, BPrivate::kNodeStart, atPerformanceTime, 0, false);
}


status_t
BMediaRoster::StopNode(const media_node& node, bigtime_t atPerformanceTime, bool immediate)
{
	return SendTime(node, BPrivate::kNodeStop, atPerformanceTime, 0, immediate);
}


status_t
BMediaRoster::SeekNode(const media_node& node, bigtime_t toMediaTime, bigtime_t atPerformanceTime)
{
	return SendTime(node, BPrivate::kNodeSeek, toMediaTime, atPerformanceTime, false);
}


status_t
BMediaRoster::StartTimeSource(const media_node& node, bigtime_t atRealTime)
{
	return OperateTimeSource(node, kOpStart, atRealTime, 0);
}


status_t
BMediaRoster::StopTimeSource(const media_node& node, bigtime_t atRealTime, bool immediate)
{
	return OperateTimeSource(node, immediate ? kOpStopImmediately : kOpStop, atRealTime, 0);
}


status_t
BMediaRoster::SeekTimeSource(
	const media_node& node, bigtime_t toPerformanceTime, bigtime_t atRealTime)
{
	return OperateTimeSource(node, kOpSeek, atRealTime, toPerformanceTime);
}


status_t
BMediaRoster::SetRunModeNode(const media_node& node, BMediaNode::run_mode mode)
{
	status_t status = CheckNode(node, 0);
	if (status != B_OK)
		return status;
	// hasDelay stays false through the zero-filling, which tells this request apart from that of
	// SetProducerRunModeDelay under the same code.
	BPrivate::RunModeRequest request = {};
	request.mode = mode;
	return MediaServer::Default().Call(
		node.port, BPrivate::kNodeSetRunMode, &request, sizeof(request));
}


status_t
BMediaRoster::PrerollNode(const media_node& node)
{
	status_t status = CheckNode(node, 0);
	if (status != B_OK)
		return status;
	BPrivate::ReplyOnly request = {};
	return MediaServer::Default().Call(
		node.port, BPrivate::kNodePreroll, &request, sizeof(request));
}


status_t
BMediaRoster::SetTimeSourceFor(media_node_id node, media_node_id timeSource)
{
	MediaServer::NodeEntry entry;
	MediaServer::NodeEntry source;
	if (!MediaServer::Default().FindNode(node, &entry))
		return B_MEDIA_BAD_NODE;
	// The time source must be registered and of the right kind, but the request goes to the port
	// of the node that is to follow it.
	if (!MediaServer::Default().FindNode(timeSource, &source)
		|| (source.kinds & B_TIME_SOURCE) == 0) {
		return B_MEDIA_BAD_NODE;
	}
	BPrivate::TimeSourceRequest request = {};
	request.timeSource = timeSource;
	return MediaServer::Default().Call(
		entry.port, BPrivate::kNodeSetTimeSource, &request, sizeof(request));
}


BTimeSource*
BMediaRoster::MakeTimeSourceFor(const media_node& forNode)
{
	if (CheckNode(forNode, 0) != B_OK)
		return nullptr;
	BTimeSource* timeSource = MediaServer::Default().TimeSourceFor(forNode.node);
	// The reference is taken on the caller's behalf, and SyncToNode accordingly releases it; a
	// null result means that there is nothing to release.
	if (timeSource == nullptr || MediaServer::Default().Acquire(timeSource->ID()) != B_OK)
		return nullptr;
	return timeSource;
}


status_t
BMediaRoster::GetLatencyFor(const media_node& producer, bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	status_t status = CheckNode(producer, B_BUFFER_PRODUCER);
	if (status != B_OK)
		return status;
	BPrivate::ReplyOnly request = {};
	bigtime_t latency = 0;
	status = MediaServer::Default().Call(producer.port, BPrivate::kProducerGetLatency, &request,
		sizeof(request), &latency, sizeof(latency));
	if (status == B_OK)
		*outLatency = latency;
	return status;
}


status_t
BMediaRoster::GetInitialLatencyFor(
	const media_node& producer, bigtime_t* outLatency, uint32* outFlags)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	// The handle is still checked, so the fixed answer of 0 is given only for a registered
	// producer.
	status_t status = CheckNode(producer, B_BUFFER_PRODUCER);
	if (status != B_OK)
		return status;
	// Producers here need nothing ahead of their first buffer beyond their
	// ordinary latency.
	*outLatency = 0;
	if (outFlags != nullptr)
		*outFlags = 0;
	return B_OK;
}


status_t
BMediaRoster::GetStartLatencyFor(const media_node& timeSource, bigtime_t* outLatency)
{
	if (outLatency == nullptr)
		return B_BAD_VALUE;
	status_t status = CheckNode(timeSource, B_TIME_SOURCE);
	if (status != B_OK)
		return status;
	*outLatency = 0;
	return B_OK;
}


status_t
BMediaRoster::SetProducerRunModeDelay(
	const media_node& node, bigtime_t delay, BMediaNode::run_mode mode)
{
	status_t status = CheckNode(node, B_BUFFER_PRODUCER);
	if (status != B_OK)
		return status;
	BPrivate::RunModeRequest request = {};
	request.mode = mode;
	request.delay = delay;
	// Marks the delay as given, so that a delay of 0 can be told from none at all.
	request.hasDelay = true;
	return MediaServer::Default().Call(
		node.port, BPrivate::kNodeSetRunMode, &request, sizeof(request));
}


status_t
BMediaRoster::GetParameterWebFor(const media_node& node, BParameterWeb** outWeb)
{
	if (outWeb == nullptr)
		return B_BAD_VALUE;
	*outWeb = nullptr;
	status_t status = CheckNode(node, B_CONTROLLABLE);
	if (status != B_OK)
		return status;
	// Webs are small; a generous answer room keeps this one round trip.
	std::vector<uint8> flat(1 << 20);
	BPrivate::ReplyOnly request = {};
	size_t length = 0;
	status = MediaServer::Default().Call(node.port, BPrivate::kControllableGetWeb, &request,
		sizeof(request), flat.data(), flat.size(), &length);
	if (status != B_OK)
		return status;
	BParameterWeb* web = new BParameterWeb;
	status = web->Unflatten(B_MEDIA_PARAMETER_WEB_TYPE, flat.data(), length);
	if (status != B_OK) {
		delete web;
		return status;
	}
	// The web is tied to its node before it is handed out; from then on the caller owns it.
	web->SetNode(node);
	*outWeb = web;
	return B_OK;
}


status_t
BMediaRoster::StartWatching(const BMessenger& target)
{
	return StartWatching(target, B_MEDIA_WILDCARD);
}


status_t
BMediaRoster::StartWatching(const BMessenger& target, int32 notificationType)
{
	if (!target.IsValid())
		return B_BAD_VALUE;
	// The ID of -1 stands for no particular node, in contrast to the overload that takes one.
	MediaServer::Default().StartWatching(target, -1, notificationType);
	return B_OK;
}


status_t
BMediaRoster::StartWatching(
	const BMessenger& target, const media_node& node, int32 notificationType)
{
	if (!target.IsValid())
		return B_BAD_VALUE;
	status_t status = CheckNode(node, 0);
	if (status != B_OK)
		return status;
	MediaServer::Default().StartWatching(target, node.node, notificationType);
	return B_OK;
}


status_t
BMediaRoster::StopWatching(const BMessenger& target)
{
	// The closing true sets this overload apart: it names neither a node nor a type, while the
	// other two pass on the type they were given, with false.
	return MediaServer::Default().StopWatching(target, -1, 0, true);
}


status_t
BMediaRoster::StopWatching(const BMessenger& target, int32 notificationType)
{
	return MediaServer::Default().StopWatching(target, -1, notificationType, false);
}


status_t
BMediaRoster::StopWatching(const BMessenger& target, const media_node& node, int32 notificationType)
{
	// The handle is not checked here as it is in StartWatching, so the call still reaches the
	// server for a node that has since gone.
	return MediaServer::Default().StopWatching(target, node.node, notificationType, false);
}


void
BMediaRoster::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}


bool
BMediaRoster::QuitRequested()
{
	// The roster lives as long as the media server serves this process.
	return false;
}
