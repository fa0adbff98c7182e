#ifndef _MEDIA_SERVER_H
#define _MEDIA_SERVER_H

#include <mutex>
#include <string>
#include <vector>

#include <MediaAddOn.h>
#include <MediaDefs.h>
#include <Messenger.h>

#include "NodeProtocol.h"

class BMediaNode;
class BMediaRoster;
class BMessage;
class BTimeSource;

namespace BPrivate {

// The media server of this process: its state, the registered nodes and
// their references, the connections between them, the installed add-ons,
// the system time source, the default video input and the roster's
// watchers. The roster's calls are carried out here or through it.
//
// Locking: fLock guards the tables only; no node is ever asked anything
// while it is held.
class MediaServer {
public:
	enum State { kRunning, kStopped, kBroken };

	struct NodeEntry {
		BMediaNode* node = nullptr;
		media_node_id id = -1;
		port_id port = -1;
		uint64 kinds = 0;
		int32 references = 0;
		media_addon_id addon = -1;
		int32 flavorID = -1;
		char name[B_MEDIA_NAME_LENGTH] = {};
	};

	struct Connection {
		media_node_id producer;
		media_node_id consumer;
		port_id producerPort;
		port_id consumerPort;
		media_source source;
		media_destination destination;
		media_format format;
	};

	static MediaServer& Default();

	// Puts the server back to how a new process finds it: every node is
	// released and deleted, the roster quits, and the state is read anew
	// from VIX2_MEDIA_SERVER (or taken from `state`, one of its values).
	// For tests.
	static void ResetForTesting(const char* state = nullptr);
	// The bound of synchronous requests to nodes; for tests.
	static void SetReplyTimeout(bigtime_t timeout);
	static bigtime_t ReplyTimeout();

	bool IsRunning();
	status_t Launch();
	status_t Shutdown();

	BMediaRoster* Roster(status_t* outError);
	BMediaRoster* CurrentRoster();

	// Nodes
	status_t Register(BMediaNode* node, media_addon_id addon = -1, int32 flavorID = -1);
	status_t Unregister(BMediaNode* node);
	// Called by a node's destructor: forgets the node without more ado.
	void Forget(BMediaNode* node);
	status_t Acquire(media_node_id id, BMediaNode** outNode = nullptr);
	// The last reference deletes the node (DeleteHook() first).
	status_t Release(media_node_id id, port_id port);
	bool FindNode(media_node_id id, NodeEntry* outEntry);
	bool FindNodeByPort(port_id port, NodeEntry* outEntry);
	std::vector<NodeEntry> Nodes();

	BTimeSource* SystemTimeSource();
	// The node's time source object (not acquired).
	BTimeSource* TimeSourceFor(media_node_id id);
	media_node DefaultVideoInput();

	// Connections
	void AddConnection(const Connection& connection);
	// False when no connection joins the two.
	bool RemoveConnection(const media_source& source, const media_destination& destination,
		Connection* outConnection);
	bool IsConnected(const media_source& source, const media_destination& destination);

	// Add-ons
	int32 CountAddOns();
	BMediaAddOn* AddOnAt(int32 index);
	BMediaAddOn* AddOnFor(media_addon_id id);

	// Watchers
	void StartWatching(const BMessenger& target, media_node_id node, int32 what);
	status_t StopWatching(const BMessenger& target, media_node_id node, int32 what, bool all);
	void Notify(int32 what, const media_node& node, BMessage* fields = nullptr);
	// How many watches are listed; for tests.
	int32 CountWatchers();

	// Messages to nodes. Call() sends a synchronous request (its first
	// int32 is filled in) and waits for the answer within the reply
	// timeout; a request to the calling thread's own node is handled at
	// once. Post() sends one nobody waits for, giving up after the reply
	// timeout when the port stays full.
	status_t Call(port_id port, int32 code, void* request, size_t size, void* reply = nullptr,
		size_t replySize = 0, size_t* replyLength = nullptr);
	status_t Post(port_id port, int32 code, const void* data, size_t size);
	// Tells the requester that the request ended.
	static void Complete(const RequestHeader& header, media_request_info::what_code what,
		status_t status, const media_format* format = nullptr);
	// Ends whatever a message left in a closed port asked for: answers and
	// completions with an error, buffers back to their groups.
	static void Abandon(int32 code, const void* data, size_t size);

private:
	MediaServer();
	~MediaServer();

	void _ReadState(const char* state);
	status_t _Start();
	void _Stop();
	void _DeleteNode(BMediaNode* node);
	void _BreakConnectionsOf(media_node_id id);
	// Drops the watches whose target has gone; fLock is held.
	void _ForgetGoneWatchers();
	void _StartDefaultVideoInput();
	// Posts B_MEDIA_SERVER_STARTED or B_MEDIA_SERVER_QUIT to the
	// application object, if there is one.
	void _TellApplication(uint32 what);
	// The physical video input of that flavour name (any for null).
	const flavor_info* _FindVideoInput(const char* name, BMediaAddOn** _addOn) const;
	std::string _VideoInputNames() const;

	std::recursive_mutex fStateLock;
	std::mutex fLock;
	State fState;
	bool fStarted;
	BMediaRoster* fRoster;
	std::vector<NodeEntry> fNodes;
	std::vector<Connection> fConnections;
	std::vector<BMediaAddOn*> fAddOns;
	struct Watcher {
		BMessenger target;
		media_node_id node;
		int32 what;
	};
	std::vector<Watcher> fWatchers;
	media_node_id fNextNodeID;
	BTimeSource* fSystemTimeSource;
	media_node fDefaultVideoInput;
};

} // namespace BPrivate

#endif
