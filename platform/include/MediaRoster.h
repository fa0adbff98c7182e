#ifndef _MEDIA_ROSTER_H
#define _MEDIA_ROSTER_H

#include <Looper.h>
#include <MediaAddOn.h>
#include <MediaDefs.h>
#include <MediaNode.h>
#include <Messenger.h>

class BParameterWeb;
class BTimeSource;

// Starts a media server that is not running; fails for one that cannot be
// started. shutdown_media_server() stops it, releasing every node.
status_t launch_media_server(uint32 flags = 0);
status_t shutdown_media_server(bigtime_t timeout = 10000000,
	bool (*progress)(int stage, const char* message, void* cookie) = nullptr,
	void* cookie = nullptr);


// The program's way to the media server. Every call may come from any
// thread. Calls that need a node's answer are carried out on that node's
// control thread and wait for it at most a few seconds (B_TIMED_OUT), so
// that a node that hangs cannot hang its caller.
class BMediaRoster : public BLooper {
public:
	// The roster, made on first use; null with B_MEDIA_SYSTEM_FAILURE in
	// *outError while the media server is not running.
	static BMediaRoster* Roster(status_t* outError = nullptr);
	// The roster once Roster() has made it, else null.
	static BMediaRoster* CurrentRoster();

	status_t GetVideoInput(media_node* outNode);
	status_t GetTimeSource(media_node* outNode);
	status_t GetSystemTimeSource(media_node* outNode);

	status_t ReleaseNode(const media_node& node);
	BMediaNode* AcquireNodeReference(const media_node& node);
	status_t AcquireNodeReference(const media_node& node, media_node* outNode);
	status_t RegisterNode(BMediaNode* node);
	status_t UnregisterNode(BMediaNode* node);

	status_t GetNodeFor(media_node_id node, media_node* clone);
	// The add-on flavour a node was made from; B_BAD_VALUE for a node that
	// no add-on made.
	status_t GetDormantNodeFor(const media_node& node, dormant_node_info* outInfo);
	// The live nodes made from one flavour; *ioCount is the room of outID on
	// entry (1 when null) and the number written on return.
	status_t GetInstancesFor(
		media_addon_id addon, int32 flavor, media_node_id* outID, int32* ioCount = nullptr);
	// The node whose source or destination lives at that port.
	media_node_id NodeIDFor(port_id sourceOrDestinationPort);
	// A format the producer would send from the output (its FormatProposal)
	// or the consumer take at the input (its AcceptFormat), starting from
	// *ioFormat.
	status_t GetFormatFor(const media_output& output, media_format* ioFormat, uint32 flags = 0);
	status_t GetFormatFor(const media_input& input, media_format* ioFormat, uint32 flags = 0);
	// Waits until the node's time source reaches performance time `time`,
	// at most timeout (B_TIMED_OUT).
	status_t SyncToNode(
		const media_node& node, bigtime_t time, bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t GetLiveNodeInfo(const media_node& node, live_node_info* outInfo);
	// *ioTotalCount is the room of liveNodes on entry and the number
	// written on return.
	status_t GetLiveNodes(live_node_info* liveNodes, int32* ioTotalCount,
		const media_format* hasInput = nullptr, const media_format* hasOutput = nullptr,
		const char* name = nullptr, uint64 nodeKinds = 0);
	status_t GetDormantNodes(dormant_node_info* outInfo, int32* ioCount,
		const media_format* hasInput = nullptr, const media_format* hasOutput = nullptr,
		const char* name = nullptr, uint64 requireKinds = 0, uint64 denyKinds = 0);
	status_t InstantiateDormantNode(
		const dormant_node_info& info, media_node* outNode, uint32 flags = 0);

	status_t GetFreeInputsFor(const media_node& node, media_input* outFreeInputs,
		int32 bufNumInputs, int32* outTotalCount, media_type filterType = B_MEDIA_UNKNOWN_TYPE);
	status_t GetConnectedInputsFor(const media_node& node, media_input* outActiveInputs,
		int32 bufNumInputs, int32* outTotalCount);
	// Every input or output, free or connected.
	status_t GetAllInputsFor(
		const media_node& node, media_input* outInputs, int32 bufNumInputs, int32* outTotalCount);
	status_t GetAllOutputsFor(const media_node& node, media_output* outOutputs, int32 bufNumOutputs,
		int32* outTotalCount);
	status_t GetFreeOutputsFor(const media_node& node, media_output* outFreeOutputs,
		int32 bufNumOutputs, int32* outTotalCount, media_type filterType = B_MEDIA_UNKNOWN_TYPE);
	status_t GetConnectedOutputsFor(const media_node& node, media_output* outActiveOutputs,
		int32 bufNumOutputs, int32* outTotalCount);

	// The whole negotiation: the producer's FormatProposal(), the
	// consumer's AcceptFormat(), PrepareToConnect(), Connected() and the
	// producer's Connect(). A refusal at any step undoes the earlier ones.
	status_t Connect(const media_source& from, const media_destination& to, media_format* ioFormat,
		media_output* outOutput, media_input* outInput);
	status_t Connect(const media_source& from, const media_destination& to, media_format* ioFormat,
		media_output* outOutput, media_input* outInput, uint32 flags, void* _reserved = nullptr);
	// B_MEDIA_NOT_CONNECTED unless source and destination are connected to
	// each other; both nodes are told.
	status_t Disconnect(media_node_id sourceNode, const media_source& source,
		media_node_id destinationNode, const media_destination& destination);

	status_t StartNode(const media_node& node, bigtime_t atPerformanceTime);
	status_t StopNode(const media_node& node, bigtime_t atPerformanceTime, bool immediate = false);
	status_t SeekNode(
		const media_node& node, bigtime_t toMediaTime, bigtime_t atPerformanceTime = 0);
	status_t StartTimeSource(const media_node& node, bigtime_t atRealTime);
	status_t StopTimeSource(const media_node& node, bigtime_t atRealTime, bool immediate = false);
	status_t SeekTimeSource(
		const media_node& node, bigtime_t toPerformanceTime, bigtime_t atRealTime);
	status_t SetRunModeNode(const media_node& node, BMediaNode::run_mode mode);
	status_t PrerollNode(const media_node& node);

	status_t SetTimeSourceFor(media_node_id node, media_node_id timeSource);
	// A time source object for the node's time source, with a reference
	// that the caller gives back with Release().
	BTimeSource* MakeTimeSourceFor(const media_node& forNode);
	status_t GetLatencyFor(const media_node& producer, bigtime_t* outLatency);
	status_t GetInitialLatencyFor(
		const media_node& producer, bigtime_t* outLatency, uint32* outFlags = nullptr);
	status_t GetStartLatencyFor(const media_node& timeSource, bigtime_t* outLatency);
	status_t SetProducerRunModeDelay(const media_node& node, bigtime_t delay,
		BMediaNode::run_mode mode = BMediaNode::B_RECORDING);

	// A copy of the node's web for the caller to delete.
	status_t GetParameterWebFor(const media_node& node, BParameterWeb** outWeb);

	// The messenger gets a message with the notification's code (and the
	// node as B_RAW_TYPE field "node") for each matching event; for one
	// node or, without one, for every node.
	status_t StartWatching(const BMessenger& target);
	status_t StartWatching(const BMessenger& target, int32 notificationType);
	status_t StartWatching(
		const BMessenger& target, const media_node& node, int32 notificationType);
	status_t StopWatching(const BMessenger& target);
	status_t StopWatching(const BMessenger& target, int32 notificationType);
	status_t StopWatching(const BMessenger& target, const media_node& node, int32 notificationType);

	void MessageReceived(BMessage* message) override;
	bool QuitRequested() override;

private:
	friend class BPrivate::MediaServer;

	BMediaRoster();
	~BMediaRoster() override;
};

#endif
