/*
 * Plays the producer's side of a raw video connection and keeps what the consumer sent for a test
 * to look at. The connection calls maintain fOutput, the single output, while the records are
 * guarded by fLock and handed out as copies, since test and node run on different threads.
 * EnableOutput() can be made to wait on the semaphore fHold between HoldSwitches() and
 * ReleaseSwitches().
 */
#include "RecordingProducer.h"

#include <stdio.h>

#include <atomic>

#include <Buffer.h>
#include <BufferGroup.h>


RecordingProducer::RecordingProducer()
	: BMediaNode("Recording Producer"),
	  BBufferProducer(B_MEDIA_RAW_VIDEO),
	  BMediaEventLooper(),
	  fBufferGroup(nullptr),
	  fStartTime(-1),
	  fHold(create_sem(0, "recording producer hold")),
	  fHolding(false),
	  fRefusingBuffers(false),
	  fHeldSwitches(0)
{
	AddNodeKind(B_PHYSICAL_INPUT);
}


RecordingProducer::~RecordingProducer()
{
	// Ends the control thread first, while the semaphore and the records it uses still exist.
	Quit();
	delete_sem(fHold);
}


std::vector<std::string>
RecordingProducer::Requests()
{
	return _Locked(fRequests);
}


// Clears the request names only; buffer offsets and clipping lengths go on accumulating.
void
RecordingProducer::ForgetRequests()
{
	std::lock_guard<std::mutex> lock(fLock);
	fRequests.clear();
}


std::vector<size_t>
RecordingProducer::BufferOffsets()
{
	return _Locked(fOffsets);
}


media_format
RecordingProducer::Proposal()
{
	return _Locked(fProposal);
}


media_format
RecordingProducer::ConnectedFormat()
{
	return _Locked(fConnectedFormat);
}


media_format
RecordingProducer::RequestedFormat()
{
	return _Locked(fRequestedFormat);
}


BBufferGroup*
RecordingProducer::BufferGroup()
{
	return _Locked(fBufferGroup);
}


bigtime_t
RecordingProducer::StartTime()
{
	return _Locked(fStartTime);
}


void
RecordingProducer::HoldSwitches()
{
	std::lock_guard<std::mutex> lock(fLock);
	fHolding = true;
}


// The flag is cleared before the semaphore is released, so a switch arriving in between does not
// start to wait. One that has read the flag but not yet reached acquire_sem() finds a permit left
// for it.
void
RecordingProducer::ReleaseSwitches()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fHolding = false;
	}
	release_sem_etc(fHold, 100, 0);
}


int32
RecordingProducer::HeldSwitches()
{
	return _Locked(fHeldSwitches);
}


std::vector<int32>
RecordingProducer::ClippingLengths()
{
	return _Locked(fClippingLengths);
}


status_t
RecordingProducer::Send(
	BBuffer* buffer, const media_source& source, const media_destination& destination)
{
	return SendBuffer(buffer, source, destination);
}


status_t
RecordingProducer::Send(BBuffer* buffer, const media_destination& destination)
{
	return SendBuffer(buffer, destination);
}


BMediaAddOn*
RecordingProducer::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = 0;
	return nullptr;
}


void
RecordingProducer::NodeRegistered()
{
	// The node's id and control port are valid only once it is registered, so the output cannot be
	// filled in by the constructor.
	fOutput.node = Node();
	fOutput.source.port = ControlPort();
	fOutput.source.id = 0;
	fOutput.destination = media_destination::null;
	fOutput.format.type = B_MEDIA_RAW_VIDEO;
	snprintf(fOutput.name, sizeof(fOutput.name), "recording output");
	BMediaEventLooper::NodeRegistered();
}


void
RecordingProducer::Start(bigtime_t performanceTime)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fStartTime = performanceTime;
	}
	BMediaEventLooper::Start(performanceTime);
}


status_t
RecordingProducer::FormatSuggestionRequested(media_type, int32, media_format* format)
{
	format->type = B_MEDIA_RAW_VIDEO;
	format->u.raw_video = media_raw_video_format::wildcard;
	return B_OK;
}


status_t
RecordingProducer::FormatProposal(const media_source& output, media_format* format)
{
	if (output != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	std::lock_guard<std::mutex> lock(fLock);
	// Copied before the type is written, so the test sees the proposal as the consumer made it.
	// The other fields go back unchanged.
	fProposal = *format;
	format->type = B_MEDIA_RAW_VIDEO;
	return B_OK;
}


status_t
RecordingProducer::FormatChangeRequested(
	const media_source&, const media_destination&, media_format* ioFormat, int32*)
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		fRequestedFormat = *ioFormat;
	}
	_Record("format");
	return B_OK;
}


// There is one output: cookie 0 yields it and becomes 1, and the next call ends the iteration with
// B_BAD_INDEX.
status_t
RecordingProducer::GetNextOutput(int32* cookie, media_output* outOutput)
{
	if (cookie == nullptr || *cookie != 0)
		return B_BAD_INDEX;
	*outOutput = fOutput;
	(*cookie)++;
	return B_OK;
}


status_t
RecordingProducer::DisposeOutputCookie(int32)
{
	return B_OK;
}


status_t
RecordingProducer::SetBufferGroup(const media_source&, BBufferGroup* group)
{
	BBuffer* buffer = nullptr;
	// This value stands for no group, or a group whose first buffer cannot be had.
	size_t offset = size_t(-1);
	if (group != nullptr && group->GetBufferList(1, &buffer) == B_OK && buffer != nullptr)
		offset = buffer->Offset();
	std::lock_guard<std::mutex> lock(fLock);
	fRequests.push_back("buffers");
	fOffsets.push_back(offset);
	// A refused group is still recorded above, but fBufferGroup keeps the earlier one.
	if (fRefusingBuffers)
		return B_NOT_ALLOWED;
	fBufferGroup = group;
	return B_OK;
}


void
RecordingProducer::RefuseBuffers(bool refuse)
{
	std::lock_guard<std::mutex> lock(fLock);
	fRefusingBuffers = refuse;
}


status_t
RecordingProducer::VideoClippingChanged(
	const media_source&, int16 numShorts, int16*, const media_video_display_info&, int32*)
{
	std::lock_guard<std::mutex> lock(fLock);
	fRequests.push_back("clipping");
	fClippingLengths.push_back(numShorts);
	return B_OK;
}


// Takes the output before the connection is complete: a further attempt gets
// B_MEDIA_ALREADY_CONNECTED until Connect() reports an error or Disconnect() is called.
status_t
RecordingProducer::PrepareToConnect(const media_source& what, const media_destination& where,
	media_format* format, media_source* outSource, char* outName)
{
	if (what != fOutput.source)
		return B_MEDIA_BAD_SOURCE;
	if (fOutput.destination != media_destination::null)
		return B_MEDIA_ALREADY_CONNECTED;
	fOutput.destination = where;
	fOutput.format = *format;
	*outSource = fOutput.source;
	snprintf(outName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
	return B_OK;
}


void
RecordingProducer::Connect(status_t error, const media_source&, const media_destination&,
	const media_format& format, char*)
{
	// The connection failed after PrepareToConnect() had taken the output, so it is made free
	// again.
	if (error != B_OK) {
		fOutput.destination = media_destination::null;
		return;
	}
	std::lock_guard<std::mutex> lock(fLock);
	fConnectedFormat = format;
}


namespace {

// Atomic, as fLock belongs to one producer and cannot guard a count shared by several.
std::atomic<int32> sDisconnects(0);

}


int32
RecordingProducer::CountDisconnects()
{
	return sDisconnects.load();
}


void
RecordingProducer::Disconnect(const media_source&, const media_destination&)
{
	sDisconnects++;
	fOutput.destination = media_destination::null;
	// As any producer, it lets go of the consumer's buffers here: the
	// consumer may delete them once this is answered.
	std::lock_guard<std::mutex> lock(fLock);
	fBufferGroup = nullptr;
}


void
RecordingProducer::LateNoticeReceived(const media_source&, bigtime_t, bigtime_t)
{
}


// The lock is given up before the wait; otherwise ReleaseSwitches() would block on it and never
// wake this thread. A held switch is counted at once by HeldSwitches(), but its "on" or "off"
// shows up in Requests() only after the release.
void
RecordingProducer::EnableOutput(const media_source&, bool enabled, int32*)
{
	bool holding;
	{
		std::lock_guard<std::mutex> lock(fLock);
		holding = fHolding;
		if (holding)
			fHeldSwitches++;
	}
	if (holding)
		acquire_sem(fHold);
	_Record(enabled ? "on" : "off");
}


void
RecordingProducer::HandleEvent(const media_timed_event*, bigtime_t, bool)
{
}


// Takes fLock itself, and std::mutex is not recursive, so callers must not hold it. Methods that
// record more under the same lock append to fRequests directly.
void
RecordingProducer::_Record(const char* request)
{
	std::lock_guard<std::mutex> lock(fLock);
	fRequests.push_back(request);
}
