/*
 * Takes buffers straight from the producer's messages and turns each into a Kept that no longer
 * depends on the buffer. The media kit calls in on the node's control thread while tests ask from
 * their own, so fLock guards the input, the lists and the completion status, and tests get copies.
 * fInput follows the connection from registration on, with a null source meaning that it is free.
 * OfferBuffers() and RequestCompleted() meet through the semaphore fCompleted.
 */
#include "KeepingConsumer.h"

#include <stdio.h>

#include <Buffer.h>
#include <TimeSource.h>


KeepingConsumer::KeepingConsumer()
	: BMediaNode("Keeping Consumer"),
	  BBufferConsumer(B_MEDIA_RAW_VIDEO),
	  BMediaEventLooper(),
	  fCompleted(create_sem(0, "keeping completions")),
	  fCompletion(B_OK),
	  fHolding(0)
{
}


KeepingConsumer::~KeepingConsumer()
{
	// Ends the looper's thread while this object is still whole, before the semaphore and the
	// members go.
	Quit();
	delete_sem(fCompleted);
}


BMediaAddOn*
KeepingConsumer::AddOn(int32* internalID) const
{
	// No add-on made this node, so there is none to return.
	if (internalID != nullptr)
		*internalID = 0;
	return nullptr;
}


media_input
KeepingConsumer::Input()
{
	std::lock_guard<std::mutex> locker(fLock);
	return fInput;
}


std::vector<KeepingConsumer::Kept>
KeepingConsumer::Received()
{
	std::lock_guard<std::mutex> locker(fLock);
	return fReceived;
}


int32
KeepingConsumer::CountReceived()
{
	std::lock_guard<std::mutex> locker(fLock);
	return static_cast<int32>(fReceived.size());
}


std::vector<int32>
KeepingConsumer::Statuses()
{
	std::lock_guard<std::mutex> locker(fLock);
	return fStatuses;
}


status_t
KeepingConsumer::OfferBuffers(BBufferGroup* group)
{
	media_input input = Input();
	int32 tag;
	// This only sends the request; the producer's answer arrives in RequestCompleted(), which must
	// run on another thread than this wait.
	status_t status
		= SetOutputBuffersFor(input.source, input.destination, group, nullptr, &tag, true);
	if (status != B_OK)
		return status;
	if (acquire_sem_etc(fCompleted, 1, B_RELATIVE_TIMEOUT, 5000000) != B_OK)
		return B_TIMED_OUT;
	std::lock_guard<std::mutex> locker(fLock);
	return fCompletion;
}


void
KeepingConsumer::NodeRegistered()
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		fInput.node = Node();
		fInput.source = media_source::null;
		// The control port is known only once the node is set up, so the input is filled in here
		// and not in the constructor.
		fInput.destination = media_destination(ControlPort(), 0);
		fInput.format = media_format();
		snprintf(fInput.name, sizeof(fInput.name), "%s", Name());
	}
	BMediaEventLooper::NodeRegistered();
}


status_t
KeepingConsumer::AcceptFormat(const media_destination&, media_format* format)
{
	if (format->type == B_MEDIA_RAW_VIDEO) {
		// A reference, so that an open colour space is settled as B_RGB32 in the caller's format.
		color_space& space = format->u.raw_video.display.format;
		if (space == B_NO_COLOR_SPACE)
			space = B_RGB32;
		if (space != B_RGB32)
			return B_MEDIA_BAD_FORMAT;
		return B_OK;
	}
	if (format->type != B_MEDIA_ENCODED_VIDEO)
		return B_MEDIA_BAD_FORMAT;
	return B_OK;
}


status_t
KeepingConsumer::GetNextInput(int32* cookie, media_input* outInput)
{
	// There is one input: cookie 0 yields it and becomes 1, and the next call ends the listing.
	if (cookie == nullptr || *cookie != 0)
		return B_BAD_INDEX;
	*outInput = Input();
	(*cookie)++;
	return B_OK;
}


void
KeepingConsumer::DisposeInputCookie(int32)
{
}


void
KeepingConsumer::BufferReceived(BBuffer* buffer)
{
	const media_header* header = buffer->Header();
	Kept kept;
	const uint8* data = static_cast<const uint8*>(buffer->Data());
	// Copies only the bytes in use, and before Recycle(), after which the producer may paint over
	// them.
	kept.data.assign(data, data + header->size_used);
	kept.startTime = header->start_time;
	kept.sequence = header->type == B_MEDIA_ENCODED_VIDEO ? header->u.encoded_video.field_sequence
														  : header->u.raw_video.field_sequence;
	kept.keyFrame = header->type == B_MEDIA_ENCODED_VIDEO
		&& (header->u.encoded_video.field_flags & B_MEDIA_KEY_FRAME) != 0;
	// Sleeping here also delays the node's other messages. At 20000 microseconds no more than 50
	// buffers a second get through.
	if (fHolding.load() > 0)
		snooze(fHolding.load());
	buffer->Recycle();
	// Listed after recycling, so a test that sees the count rise knows the buffer was given back.
	std::lock_guard<std::mutex> locker(fLock);
	fReceived.push_back(std::move(kept));
}


void
KeepingConsumer::ProducerDataStatus(const media_destination&, int32 status, bigtime_t)
{
	std::lock_guard<std::mutex> locker(fLock);
	fStatuses.push_back(status);
}


status_t
KeepingConsumer::GetLatencyFor(
	const media_destination&, bigtime_t* outLatency, media_node_id* outTimeSource)
{
	*outLatency = 0;
	*outTimeSource = TimeSource()->ID();
	return B_OK;
}


status_t
KeepingConsumer::Connected(const media_source& producer, const media_destination& where,
	const media_format& withFormat, media_input* outInput)
{
	std::lock_guard<std::mutex> locker(fLock);
	// A second producer is refused until Disconnected() sets the source back to null.
	if (where != fInput.destination || fInput.source != media_source::null)
		return B_MEDIA_BAD_DESTINATION;
	fInput.source = producer;
	fInput.format = withFormat;
	*outInput = fInput;
	return B_OK;
}


void
KeepingConsumer::Disconnected(const media_source&, const media_destination&)
{
	std::lock_guard<std::mutex> locker(fLock);
	fInput.source = media_source::null;
	fInput.format = media_format();
}


status_t
KeepingConsumer::FormatChanged(
	const media_source&, const media_destination&, int32, const media_format& format)
{
	std::lock_guard<std::mutex> locker(fLock);
	fInput.format = format;
	return B_OK;
}


status_t
KeepingConsumer::RequestCompleted(const media_request_info& info)
{
	{
		std::lock_guard<std::mutex> locker(fLock);
		// Stored before the semaphore is released, so that OfferBuffers() wakes to the new status.
		fCompletion = info.status;
	}
	release_sem(fCompleted);
	return B_OK;
}


// BufferReceived() deals with buffers itself and queues no events for them, so nothing is left to
// do here.
void
KeepingConsumer::HandleEvent(const media_timed_event*, bigtime_t, bool)
{
}
