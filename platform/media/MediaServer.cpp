/*
 * Runs the media system inside the process: tables of nodes, connections, add-ons and watchers,
 * plus the requests sent to nodes through their ports. The first IsRunning() or Launch() in the
 * running state registers the system time source, then loads the add-ons, then starts a default
 * video input; _Stop() takes it all down with the time source last. fStateLock covers starting,
 * stopping and the roster, and is recursive because these methods call one another. fLock covers
 * table access and is let go of before Call(), Post() or Notify() is used, since those lock it
 * themselves. Call() opens a slot in the reply table, delivers the request and waits on that slot
 * for the answer.
 */
#include "MediaServer.h"

#include <algorithm>
#include <atomic>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <Application.h>
#include <Buffer.h>
#include <Controllable.h>
#include <MediaEventLooper.h>
#include <MediaNode.h>
#include <MediaRoster.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "AddOnRegistry.h"
#include "NodeInlineLock.h"
#include "ParameterWebPrivate.h"
#include "PlatformSettings.h"
#include "ReplyTable.h"
#include "SystemTimeSource.h"


namespace {

// In microseconds, so three seconds. It is atomic because Call() and Post() read it on whatever
// thread they run, while SetReplyTimeout() may change it.
std::atomic<bigtime_t> gReplyTimeout(3000000);

// Add-ons linked into the program carry no image of their own.
const image_id kLinkedImage = 0;


// Asks the node for the value with a synchronous request. On entry *ioSize is the room in the
// buffer, on success it becomes the number of bytes copied; on failure it keeps its value.
status_t
GetParameterValueHook(
	const media_node& node, int32 id, void* buffer, size_t* ioSize, bigtime_t* _when)
{
	if (ioSize == nullptr || buffer == nullptr)
		return B_BAD_VALUE;
	BPrivate::ParameterRequest request = {};
	request.id = id;
	request.size = *ioSize;
	BPrivate::ParameterReply reply;
	size_t length = 0;
	status_t status = BPrivate::MediaServer::Default().Call(node.port,
		BPrivate::kControllableGetValue, &request, sizeof(request), &reply, sizeof(reply), &length);
	if (status != B_OK)
		return status;
	// The fields ahead of the value must have arrived before reply.size means anything. A value
	// larger than the caller's buffer is refused whole, not cut short.
	if (length < offsetof(BPrivate::ParameterReply, value) || reply.size > *ioSize)
		return B_ERROR;
	memcpy(buffer, reply.value, reply.size);
	*ioSize = reply.size;
	if (_when != nullptr)
		*_when = reply.when;
	return B_OK;
}


status_t
SetParameterValueHook(
	const media_node& node, int32 id, const void* buffer, size_t size, bigtime_t when)
{
	// The size limit keeps the second copy below within the message array on the stack.
	if (buffer == nullptr || size > BPrivate::kMaxParameterValueSize)
		return B_BAD_VALUE;
	uint8 message[sizeof(BPrivate::ParameterRequest) + BPrivate::kMaxParameterValueSize];
	BPrivate::ParameterRequest request = {};
	request.id = id;
	request.when = when;
	request.size = size;
	// The value follows the request directly in one message, so a 4-byte value is sent as
	// sizeof(request) + 4 bytes. Call() overwrites the leading int32 with the reply id.
	memcpy(message, &request, sizeof(request));
	memcpy(message + sizeof(request), buffer, size);
	return BPrivate::MediaServer::Default().Call(
		node.port, BPrivate::kControllableSetValue, message, sizeof(request) + size);
}

} // namespace


namespace BPrivate {

MediaServer&
MediaServer::Default()
{
	// Created once on first use and not deleted, so no destructor runs at exit while other threads
	// may still use the server.
	static MediaServer* sServer = new MediaServer;
	return *sServer;
}


MediaServer::MediaServer()
	: fState(kRunning),
	  fStarted(false),
	  fRoster(nullptr),
	  fNextNodeID(1),
	  fSystemTimeSource(nullptr)
{
	// Parameter value requests reach nodes through these hooks, which are set when Default() is
	// first called.
	SetParameterValueHooks(&GetParameterValueHook, &SetParameterValueHook);
	_ReadState(nullptr);
}


MediaServer::~MediaServer()
{
}


void
MediaServer::ResetForTesting(const char* state)
{
	// Stopping comes before reading the state, so the new state applies to a server with nothing
	// in it. The next IsRunning() starts it again if the state allows.
	MediaServer& server = Default();
	std::lock_guard<std::recursive_mutex> locker(server.fStateLock);
	server._Stop();
	server._ReadState(state);
}


void
MediaServer::SetReplyTimeout(bigtime_t timeout)
{
	gReplyTimeout = timeout;
}


bigtime_t
MediaServer::ReplyTimeout()
{
	return gReplyTimeout;
}


void
MediaServer::_ReadState(const char* state)
{
	// Null means the platform settings. The comparison is exact and anything unknown counts as
	// running: "stopped" gives kStopped, but "Stopped" or an empty text gives kRunning.
	if (state == nullptr)
		state = PlatformSettings::Current().mediaServer.c_str();
	if (state != nullptr && strcmp(state, "stopped") == 0)
		fState = kStopped;
	else if (state != nullptr && strcmp(state, "broken") == 0)
		fState = kBroken;
	else
		fState = kRunning;
}


bool
MediaServer::IsRunning()
{
	std::lock_guard<std::recursive_mutex> locker(fStateLock);
	// A running state with nothing started yet is started here, on demand. After Shutdown() the
	// state is kStopped, so merely asking does not bring the server back; that takes Launch().
	if (fState != kRunning)
		return false;
	return _Start() == B_OK;
}


status_t
MediaServer::Launch()
{
	std::lock_guard<std::recursive_mutex> locker(fStateLock);
	// The broken state cannot be launched away, and Shutdown() leaves it in place too; only
	// _ReadState() replaces it.
	if (fState == kBroken)
		return B_MEDIA_SYSTEM_FAILURE;
	fState = kRunning;
	// Remembered before _Start() so that the application is told only when this call did the
	// starting. Launching a server that IsRunning() has already started sends nothing.
	bool wasStarted = fStarted;
	status_t status = _Start();
	if (status == B_OK && !wasStarted)
		_TellApplication(B_MEDIA_SERVER_STARTED);
	return status;
}


status_t
MediaServer::Shutdown()
{
	std::lock_guard<std::recursive_mutex> locker(fStateLock);
	bool wasStarted = fStarted;
	_Stop();
	// Without this the next IsRunning() would find kRunning and start everything again.
	if (fState == kRunning)
		fState = kStopped;
	// Told once every node, the program's own included, has gone.
	if (wasStarted)
		_TellApplication(B_MEDIA_SERVER_QUIT);
	return B_OK;
}


void
MediaServer::_TellApplication(uint32 what)
{
	// The messenger copes with an application that has gone or never was.
	be_app_messenger.SendMessage(what);
}


status_t
MediaServer::_Start()
{
	if (fStarted)
		return B_OK;
	// Set before the work below. The state lock is recursive, so a node or add-on that asks
	// IsRunning() on this thread during the start would otherwise begin a second start.
	fStarted = true;

	BPrivate::SystemTimeSource* timeSource = new BPrivate::SystemTimeSource;
	// Set before Register(), which gives fSystemTimeSource to each node that has no time source of
	// its own, this one included.
	fSystemTimeSource = timeSource;
	Register(timeSource);

	int32 count = BPrivate::AddOnRegistry::CountAddOns();
	for (int32 i = 0; i < count; i++) {
		BMediaAddOn* addOn = BPrivate::AddOnRegistry::MakeAddOn(i, kLinkedImage);
		if (addOn == nullptr)
			continue;
		const char* failure = nullptr;
		// An add-on that fails its check is dropped without failing the start.
		if (addOn->InitCheck(&failure) != B_OK) {
			delete addOn;
			continue;
		}
		// Ids count the add-ons kept, from 1. If the second of three fails its check, the third
		// gets id 2.
		addOn->fAddonID = static_cast<media_addon_id>(fAddOns.size() + 1);
		fAddOns.push_back(addOn);
	}
	// Having no video input is no error: the server counts as started either way.
	_StartDefaultVideoInput();
	return B_OK;
}


// Returns the first match in add-on order, together with the add-on that offers it. On null,
// *_addOn is left untouched.
const flavor_info*
MediaServer::_FindVideoInput(const char* name, BMediaAddOn** _addOn) const
{
	const uint64 kinds = B_BUFFER_PRODUCER | B_PHYSICAL_INPUT;
	for (BMediaAddOn* addOn : fAddOns) {
		int32 flavors = addOn->CountFlavors();
		for (int32 i = 0; i < flavors; i++) {
			const flavor_info* info = nullptr;
			if (addOn->GetFlavorAt(i, &info) != B_OK || info == nullptr)
				continue;
			// Both bits are required, so a flavour that produces buffers without being a physical
			// input is passed over.
			if ((info->kinds & kinds) != kinds)
				continue;
			if (name != nullptr && (info->name == nullptr || strcmp(info->name, name) != 0))
				continue;
			*_addOn = addOn;
			return info;
		}
	}
	return nullptr;
}


// Builds the list for the message about an unknown input name. Two inputs A and B come out as "A",
// "B", the separator being added only once the text is no longer empty.
std::string
MediaServer::_VideoInputNames() const
{
	std::string names;
	for (BMediaAddOn* addOn : fAddOns) {
		int32 flavors = addOn->CountFlavors();
		for (int32 i = 0; i < flavors; i++) {
			const flavor_info* info = nullptr;
			if (addOn->GetFlavorAt(i, &info) != B_OK || info == nullptr || info->name == nullptr
				|| (info->kinds & B_PHYSICAL_INPUT) == 0) {
				continue;
			}
			names += names.empty() ? "\"" : ", \"";
			names += std::string(info->name) + "\"";
		}
	}
	return names;
}


// Picks a flavour, has its add-on make a node and registers that node. When any step fails,
// fDefaultVideoInput stays as it was.
void
MediaServer::_StartDefaultVideoInput()
{
	const std::string& wanted = PlatformSettings::Current().videoInput;

	// The named flavour, else the first physical video input; add-ons are
	// installed with capture devices ahead of the test pattern.
	BMediaAddOn* chosenAddOn = nullptr;
	const flavor_info* chosen = nullptr;
	if (!wanted.empty()) {
		chosen = _FindVideoInput(wanted.c_str(), &chosenAddOn);
		if (chosen == nullptr) {
			fprintf(stderr,
				"vix2: VIX2_VIDEO_INPUT: no video input is named \"%s\" (installed: %s)\n",
				wanted.c_str(), _VideoInputNames().c_str());
		}
	}
	// Reached both when no name was set and when the name matched nothing, so a mistyped name
	// still yields a picture if any input is installed.
	if (chosen == nullptr)
		chosen = _FindVideoInput(nullptr, &chosenAddOn);
	if (chosen == nullptr)
		return;

	status_t error = B_OK;
	BMediaNode* node = chosenAddOn->InstantiateNodeFor(chosen, nullptr, &error);
	if (node == nullptr)
		return;
	if (Register(node, chosenAddOn->AddonID(), chosen->internal_id) != B_OK) {
		delete node;
		return;
	}
	// The node lives on the one reference Register() gave it, which _Stop() drops along with the
	// rest.
	fDefaultVideoInput = node->Node();
}


void
MediaServer::_Stop()
{
	// Done even when nothing was started. Quit() needs the looper locked and deletes it, so the
	// member is cleared first and CurrentRoster() cannot hand out the old pointer afterwards.
	if (fRoster != nullptr) {
		BMediaRoster* roster = fRoster;
		fRoster = nullptr;
		if (roster->Lock())
			roster->Quit();
	}
	if (!fStarted)
		return;

	// Every node goes, the system time source last since the others run on
	// it.
	for (;;) {
		// One node goes per pass, and the search starts over each time because the table may have
		// changed meanwhile. The entry is copied so that Release() runs without fLock, which it
		// takes itself; holding it here would deadlock.
		NodeEntry victim;
		{
			std::lock_guard<std::mutex> locker(fLock);
			auto found = std::find_if(fNodes.begin(), fNodes.end(),
				[this](const NodeEntry& entry) { return entry.node != fSystemTimeSource; });
			if (found == fNodes.end())
				break;
			victim = *found;
			// However many references are held, the single Release() below must be the last. A
			// node with three references would otherwise stay listed and the loop would pick it
			// again.
			found->references = 1;
		}
		if (Release(victim.id, victim.port) == B_TIMED_OUT) {
			// A node that does not answer is forgotten rather than waited for.
			std::lock_guard<std::mutex> locker(fLock);
			fNodes.erase(std::remove_if(fNodes.begin(), fNodes.end(),
							 [&](const NodeEntry& entry) { return entry.id == victim.id; }),
				fNodes.end());
		}
	}
	if (fSystemTimeSource != nullptr) {
		// A local copy, because Release() clears the member once the time source leaves the table.
		BTimeSource* timeSource = fSystemTimeSource;
		{
			std::lock_guard<std::mutex> locker(fLock);
			for (NodeEntry& entry : fNodes)
				entry.references = 1;
		}
		Release(timeSource->ID(), timeSource->ControlPort());
		fSystemTimeSource = nullptr;
	}
	// Add-ons are deleted only after the nodes they made have been released.
	for (BMediaAddOn* addOn : fAddOns)
		delete addOn;
	{
		std::lock_guard<std::mutex> locker(fLock);
		fAddOns.clear();
		fNodes.clear();
		fConnections.clear();
		fWatchers.clear();
	}
	fDefaultVideoInput = media_node::null;
	// From here _Start() may run again. fNextNodeID is not set back, so ids from before the stop
	// do not match nodes registered after it.
	fStarted = false;
}


BMediaRoster*
MediaServer::Roster(status_t* outError)
{
	std::lock_guard<std::recursive_mutex> locker(fStateLock);
	// This may start the whole server. IsRunning() takes fStateLock a second time, which the
	// recursive mutex allows.
	if (!IsRunning()) {
		if (outError != nullptr)
			*outError = B_MEDIA_SYSTEM_FAILURE;
		return nullptr;
	}
	// One roster serves every caller until _Stop() quits it.
	if (fRoster == nullptr) {
		fRoster = new BMediaRoster;
		fRoster->Run();
	}
	if (outError != nullptr)
		*outError = B_OK;
	return fRoster;
}


// Unlike Roster(), this neither starts the server nor creates a roster, so the result may be null.
BMediaRoster*
MediaServer::CurrentRoster()
{
	std::lock_guard<std::recursive_mutex> locker(fStateLock);
	return fRoster;
}


// Lists the node, lets it set itself up, then tells the watchers. The entry starts with one
// reference, so a Release() not preceded by an Acquire() deletes the node.
status_t
MediaServer::Register(BMediaNode* node, media_addon_id addon, int32 flavorID)
{
	if (node == nullptr)
		return B_BAD_VALUE;
	{
		std::lock_guard<std::mutex> locker(fLock);
		// An id of zero or more marks a node as registered; Unregister() puts it back to -1.
		if (node->fNodeID >= 0)
			return B_MEDIA_NODE_ALREADY_EXISTS;
		NodeEntry entry;
		entry.node = node;
		entry.id = fNextNodeID++;
		entry.port = node->ControlPort();
		entry.kinds = node->Kinds();
		entry.references = 1;
		entry.addon = addon;
		entry.flavorID = flavorID;
		// A name too long for the entry is cut short and still terminated.
		snprintf(entry.name, sizeof(entry.name), "%s", node->Name());
		fNodes.push_back(entry);
		node->fNodeID = entry.id;
		if (node->fTimeSource.load() == nullptr && fSystemTimeSource != nullptr)
			node->fTimeSource = fSystemTimeSource;
	}
	{
		// Found in the table from here on, a node takes no request from
		// another thread until it has set itself up.
		std::lock_guard<std::recursive_mutex> locker(node->fInlineLock->mutex);
		// Called without fLock, so the node may use the server from its hook.
		node->NodeRegistered();
	}
	// Sent last, so a watcher that turns to the node on hearing of it finds it set up.
	Notify(B_MEDIA_NODE_CREATED, node->Node());
	return B_OK;
}


// Takes the node out of the table whatever its reference count. It is not deleted, its connections
// stay listed and no watcher is told; it may be registered again under a new id.
status_t
MediaServer::Unregister(BMediaNode* node)
{
	if (node == nullptr)
		return B_BAD_VALUE;
	std::lock_guard<std::mutex> locker(fLock);
	auto found = std::find_if(fNodes.begin(), fNodes.end(),
		[node](const NodeEntry& entry) { return entry.node == node; });
	if (found == fNodes.end())
		return B_MEDIA_BAD_NODE;
	fNodes.erase(found);
	node->fNodeID = -1;
	return B_OK;
}


void
MediaServer::Forget(BMediaNode* node)
{
	std::lock_guard<std::mutex> locker(fLock);
	// Matched by pointer, as the node may have lost its id by now: Release() sets it to -1 before
	// deleting.
	fNodes.erase(std::remove_if(fNodes.begin(), fNodes.end(),
					 [node](const NodeEntry& entry) { return entry.node == node; }),
		fNodes.end());
	// Otherwise nodes registered later would be given a deleted time source.
	if (node == fSystemTimeSource)
		fSystemTimeSource = nullptr;
}


status_t
MediaServer::Acquire(media_node_id id, BMediaNode** outNode)
{
	std::lock_guard<std::mutex> locker(fLock);
	for (NodeEntry& entry : fNodes) {
		if (entry.id == id) {
			// Each reference taken here needs a Release() of its own. Both happen under fLock, so
			// a node found here has not yet begun to be deleted.
			entry.references++;
			if (outNode != nullptr)
				*outNode = entry.node;
			return B_OK;
		}
	}
	return B_MEDIA_BAD_NODE;
}


// Drops one reference and, with the last one, breaks the node's connections, tells the watchers
// and deletes the node in the way its threading calls for.
status_t
MediaServer::Release(media_node_id id, port_id port)
{
	NodeEntry entry;
	{
		std::lock_guard<std::mutex> locker(fLock);
		auto found = std::find_if(fNodes.begin(), fNodes.end(),
			[id](const NodeEntry& candidate) { return candidate.id == id; });
		// The port must match as well as the id; otherwise the count is left alone.
		if (found == fNodes.end() || found->port != port)
			return B_MEDIA_BAD_NODE;
		if (--found->references > 0)
			return B_OK;
		// Copied and erased under the same lock that saw the count reach zero, so nobody can find
		// or acquire the node from now on. What follows needs fLock free.
		entry = *found;
		fNodes.erase(found);
		if (entry.node == fSystemTimeSource)
			fSystemTimeSource = nullptr;
	}
	// Comes before the delete request, so the node's disconnect message is ahead of it in the
	// port.
	_BreakConnectionsOf(id);
	Notify(B_MEDIA_NODE_DELETED, entry.node->Node());

	BMediaNode* node = entry.node;
	thread_id thread = node->fControlThread;
	if (thread >= 0 && thread == find_thread(nullptr)) {
		// Released on its own control thread: the thread deletes the node
		// once its loop is over.
		node->DeleteHook(node);
		node->fDeleting = true;
		node->fDeleteOnExit = true;
		return B_OK;
	}
	if (thread >= 0) {
		// The entry is gone from the table, so Call() does not recognise the node and sends this
		// through its port to the control thread.
		ReplyOnly request = {};
		status_t status = Call(node->ControlPort(), kNodeDelete, &request, sizeof(request));
		// The thread may still be using the node, so it is not deleted.
		if (status == B_TIMED_OUT)
			return status;
		status_t result;
		// Answering the request is not the end of the thread; the node may be deleted only once
		// the thread has finished.
		wait_for_thread(thread, &result);
	} else {
		// Without a control thread, requests run on their callers' threads under this same mutex.
		// Taking it waits for one in progress, and it is let go of before the node is deleted.
		std::lock_guard<std::recursive_mutex> locker(node->fInlineLock->mutex);
		node->DeleteHook(node);
		node->fDeleting = true;
	}
	node->fNodeID = -1;
	delete node;
	return B_OK;
}


void
MediaServer::_BreakConnectionsOf(media_node_id id)
{
	std::vector<Connection> broken;
	{
		std::lock_guard<std::mutex> locker(fLock);
		// Moves the connections that stay to the front in their old order and those touching the
		// node to the end. When node 2 goes, 1 to 2 is taken out and 3 to 4 stays.
		auto end = std::stable_partition(fConnections.begin(), fConnections.end(),
			[id](const Connection& c) { return c.producer != id && c.consumer != id; });
		broken.assign(end, fConnections.end());
		fConnections.erase(end, fConnections.end());
	}
	for (const Connection& connection : broken) {
		FormatRequest request = {};
		request.source = connection.source;
		request.destination = connection.destination;
		// When it is the consumer that goes, the producer is called instead and waited for, up to
		// the reply timeout, before the consumer is deleted.
		if (connection.producer == id) {
			// A producer that goes is told first, as when a connection is
			// broken on purpose: its control thread may paint into the
			// consumer's buffers until its delete comes, and the consumer
			// lets go of them once it is told. Queued ahead of anything the
			// consumer then sends it, and not waited for, so that a producer
			// that has stopped answering holds up no one.
			Post(connection.producerPort, kProducerDisconnect, &request, sizeof(request));
			Call(connection.consumerPort, kConsumerDisconnected, &request, sizeof(request));
		} else
			Call(connection.producerPort, kProducerDisconnect, &request, sizeof(request));
		Notify(B_MEDIA_CONNECTION_BROKEN, media_node::null);
	}
}


// Hands out a copy and takes no reference: the node pointer in it is good only as long as someone
// holds one.
bool
MediaServer::FindNode(media_node_id id, NodeEntry* outEntry)
{
	std::lock_guard<std::mutex> locker(fLock);
	for (const NodeEntry& entry : fNodes) {
		if (entry.id == id) {
			*outEntry = entry;
			// Asked again because the entry keeps the kinds the node had when it was registered.
			outEntry->kinds = entry.node->Kinds();
			return true;
		}
	}
	return false;
}


// As FindNode(), but by control port; Call() uses it to learn which node, if any, a port belongs
// to.
bool
MediaServer::FindNodeByPort(port_id port, NodeEntry* outEntry)
{
	std::lock_guard<std::mutex> locker(fLock);
	for (const NodeEntry& entry : fNodes) {
		if (entry.port == port) {
			*outEntry = entry;
			outEntry->kinds = entry.node->Kinds();
			return true;
		}
	}
	return false;
}


std::vector<MediaServer::NodeEntry>
MediaServer::Nodes()
{
	std::lock_guard<std::mutex> locker(fLock);
	std::vector<NodeEntry> nodes = fNodes;
	// Done on the copies with fLock still held: Release() must erase an entry under that lock
	// before it deletes the node, so the listed nodes still exist here.
	for (NodeEntry& entry : nodes)
		entry.kinds = entry.node->Kinds();
	return nodes;
}


BTimeSource*
MediaServer::SystemTimeSource()
{
	std::lock_guard<std::mutex> locker(fLock);
	return fSystemTimeSource;
}


BTimeSource*
MediaServer::TimeSourceFor(media_node_id id)
{
	std::lock_guard<std::mutex> locker(fLock);
	for (const NodeEntry& entry : fNodes) {
		if (entry.id == id)
			return entry.node->TimeSource();
	}
	return nullptr;
}


media_node
MediaServer::DefaultVideoInput()
{
	// Guarded by the state lock, under which the start sets it, so a caller waits for a start in
	// progress. Asking does not itself start the server.
	std::lock_guard<std::recursive_mutex> locker(fStateLock);
	return fDefaultVideoInput;
}


void
MediaServer::AddConnection(const Connection& connection)
{
	std::lock_guard<std::mutex> locker(fLock);
	fConnections.push_back(connection);
}


// Only takes the record out, the first that matches both ends. Neither the nodes nor the watchers
// are told; the caller gets the record and does the rest.
bool
MediaServer::RemoveConnection(
	const media_source& source, const media_destination& destination, Connection* outConnection)
{
	std::lock_guard<std::mutex> locker(fLock);
	auto found = std::find_if(fConnections.begin(), fConnections.end(),
		[&](const Connection& c) { return c.source == source && c.destination == destination; });
	if (found == fConnections.end())
		return false;
	if (outConnection != nullptr)
		*outConnection = *found;
	fConnections.erase(found);
	return true;
}


bool
MediaServer::IsConnected(const media_source& source, const media_destination& destination)
{
	std::lock_guard<std::mutex> locker(fLock);
	return std::any_of(fConnections.begin(), fConnections.end(),
		[&](const Connection& c) { return c.source == source && c.destination == destination; });
}


int32
MediaServer::CountAddOns()
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<int32>(fAddOns.size());
}


// Indexes count from 0 while ids count from 1, so the add-on at index 0 is the one AddOnFor(1)
// finds. The server keeps ownership and deletes it in _Stop().
BMediaAddOn*
MediaServer::AddOnAt(int32 index)
{
	std::lock_guard<std::mutex> locker(fLock);
	if (index < 0 || index >= static_cast<int32>(fAddOns.size()))
		return nullptr;
	return fAddOns[index];
}


BMediaAddOn*
MediaServer::AddOnFor(media_addon_id id)
{
	std::lock_guard<std::mutex> locker(fLock);
	for (BMediaAddOn* addOn : fAddOns) {
		if (addOn->AddonID() == id)
			return addOn;
	}
	return nullptr;
}


void
MediaServer::StartWatching(const BMessenger& target, media_node_id node, int32 what)
{
	std::lock_guard<std::mutex> locker(fLock);
	_ForgetGoneWatchers();
	// The same watch asked for twice is listed once, so one StopWatching() ends it.
	for (const Watcher& watcher : fWatchers) {
		if (watcher.target == target && watcher.node == node && watcher.what == what)
			return;
	}
	fWatchers.push_back(Watcher { target, node, what });
}


status_t
MediaServer::StopWatching(const BMessenger& target, media_node_id node, int32 what, bool all)
{
	std::lock_guard<std::mutex> locker(fLock);
	size_t before = fWatchers.size();
	fWatchers.erase(std::remove_if(fWatchers.begin(), fWatchers.end(),
						[&](const Watcher& watcher) {
							// With `all` set, node and what are ignored and every watch of the
							// target goes.
							return watcher.target == target
								&& (all || (watcher.node == node && watcher.what == what));
						}),
		fWatchers.end());
	// An error means nothing matched.
	return fWatchers.size() < before ? B_OK : B_BAD_VALUE;
}


int32
MediaServer::CountWatchers()
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<int32>(fWatchers.size());
}


void
MediaServer::_ForgetGoneWatchers()
{
	// A window that watched a node and has quit no longer needs word of it;
	// without this, every controls window ever opened would stay listed.
	fWatchers.erase(std::remove_if(fWatchers.begin(), fWatchers.end(),
						[](const Watcher& watcher) { return !watcher.target.IsValid(); }),
		fWatchers.end());
}


void
MediaServer::Notify(int32 what, const media_node& node, BMessage* fields)
{
	// Targets are gathered under fLock and written to after it is released, so sending holds up no
	// other user of the tables.
	std::vector<BMessenger> targets;
	{
		std::lock_guard<std::mutex> locker(fLock);
		_ForgetGoneWatchers();
		for (const Watcher& watcher : fWatchers) {
			// A negative node in a watch stands for any node, and the wildcard for any
			// notification.
			if ((watcher.what == what || watcher.what == B_MEDIA_WILDCARD)
				&& (watcher.node < 0 || watcher.node == node.node)) {
				// A target with both a wildcard watch and a specific one gets a single message.
				if (std::find(targets.begin(), targets.end(), watcher.target) == targets.end())
					targets.push_back(watcher.target);
			}
		}
	}
	if (targets.empty())
		return;
	BMessage message(what);
	if (fields != nullptr)
		message = *fields;
	// Copying the fields replaced the code too, so it is set again. The caller's own message is
	// not changed.
	message.what = what;
	message.AddData("node", B_RAW_TYPE, &node, sizeof(node));
	// The zero timeout means a watcher whose port is full misses the message rather than stalling
	// the sender.
	for (const BMessenger& target : targets)
		target.SendMessage(&message, static_cast<BHandler*>(nullptr), 0);
}


status_t
MediaServer::Call(port_id port, int32 code, void* request, size_t size, void* reply,
	size_t replySize, size_t* replyLength)
{
	// The leading int32 of each request carries the reply id, so there must be room for it.
	if (size < sizeof(int32))
		return B_BAD_VALUE;
	if (replyLength != nullptr)
		*replyLength = 0;

	NodeEntry entry;
	bool known = FindNodeByPort(port, &entry);
	ReplyTable& table = ReplyTable::Default();
	int32 id = table.Open();
	// Written into the caller's own buffer, which is why the request is not const.
	memcpy(request, &id, sizeof(id));

	if (known) {
		thread_id thread = entry.node->fControlThread;
		// A node's own request to itself, or one to a node without a
		// control thread, is handled right here.
		if (thread == find_thread(nullptr))
			entry.node->_Dispatch(code, request, size);
		else if (thread < 0) {
			// Several threads may call the same node; the lock has them handled one at a time, and
			// after NodeRegistered() has finished.
			std::lock_guard<std::recursive_mutex> locker(entry.node->fInlineLock->mutex);
			entry.node->_Dispatch(code, request, size);
		} else
			known = false;
	}
	if (!known) {
		status_t status
			= write_port_etc(port, code, request, size, B_RELATIVE_TIMEOUT, gReplyTimeout);
		// Nothing will answer a request that was not delivered, so its slot is given up. A full
		// port stays a timeout; other failures, such as a closed port, read as a bad node.
		if (status != B_OK) {
			table.Cancel(id);
			return status == B_TIMED_OUT ? status : static_cast<status_t>(B_MEDIA_BAD_NODE);
		}
	}
	// Writing and waiting each have the full timeout, so with the default a call may take up to
	// six seconds.
	return table.Wait(id, gReplyTimeout, reply, replySize, replyLength);
}


// Opens no reply slot and leaves the data as it is. A zero in the leading int32 tells that nobody
// is waiting.
status_t
MediaServer::Post(port_id port, int32 code, const void* data, size_t size)
{
	status_t status = write_port_etc(port, code, data, size, B_RELATIVE_TIMEOUT, gReplyTimeout);
	if (status == B_TIMED_OUT)
		return status;
	return status == B_OK ? status : static_cast<status_t>(B_MEDIA_BAD_NODE);
}


void
MediaServer::Complete(const RequestHeader& header, media_request_info::what_code what,
	status_t status, const media_format* format)
{
	// The requester's tag and user data go back unchanged so that it can tell which request has
	// ended. Without a format, that field stays as initialised.
	CompletionMessage message = {};
	media_request_info& info = message.info;
	info.what = what;
	info.change_tag = header.changeTag;
	info.status = status;
	info.cookie = nullptr;
	info.user_data = header.userData;
	info.source = header.source;
	info.destination = header.destination;
	if (format != nullptr)
		info.format = *format;
	// A requester that has gone needs no word.
	write_port_etc(header.requester, kNodeRequestCompleted, &message, sizeof(message),
		B_RELATIVE_TIMEOUT, gReplyTimeout);
}


void
MediaServer::Abandon(int32 code, const void* data, size_t size)
{
	if (size < sizeof(int32))
		return;
	int32 reply;
	memcpy(&reply, data, sizeof(reply));
	// A reply id means a thread is waiting in Call(); answering now spares it the rest of the
	// timeout.
	if (reply != 0) {
		ReplyTable::Default().Answer(reply, B_MEDIA_BAD_NODE);
		return;
	}
	media_request_info::what_code what;
	// Asynchronous requests have no one waiting, so their requester gets a completion message
	// instead. The size is checked before the header is copied out.
	if (RequestWhatFor(code, &what) && size >= sizeof(RequestHeader)) {
		RequestHeader header;
		memcpy(&header, data, sizeof(header));
		Complete(header, what, B_MEDIA_BAD_NODE);
		return;
	}
	// A buffer in flight belongs to no one once its message is dropped, so it is recycled.
	// Messages of other kinds need nothing.
	if (code == kConsumerBufferReceived && size >= sizeof(BufferMessage)) {
		BufferMessage message;
		memcpy(&message, data, sizeof(message));
		if (message.buffer != nullptr)
			message.buffer->Recycle();
	}
}

} // namespace BPrivate
