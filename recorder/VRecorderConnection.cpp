/*
 * Links a producer's output to one input of the recorder through the media roster and starts the
 * recorder. Connect() keeps the output and input that were agreed, because Disconnect() needs both
 * to break the link. fConnected guards the pair: a second Connect() is refused and a repeated
 * Disconnect() does nothing.
 */
#include "VRecorderConnection.h"

#include <algorithm>

#include <MediaRoster.h>
#include <TimeSource.h>


namespace {

const int32 kMostOutputs = 8;
const int32 kMostInputs = 4;

} // namespace


VRecorderConnection::VRecorderConnection(
	const media_node& producer, const media_node& recorder, int32 input)
	: fProducer(producer),
	  fRecorder(recorder),
	  fInput(input),
	  fConnected(false)
{
}


VRecorderConnection::~VRecorderConnection()
{
	Disconnect();
}


status_t
VRecorderConnection::Connect(media_type type, media_format* outFormat)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr || fRecorder == media_node::null)
		return B_MEDIA_SYSTEM_FAILURE;
	if (fConnected)
		return B_MEDIA_ALREADY_CONNECTED;

	media_output outputs[kMostOutputs];
	int32 count = 0;
	roster->GetFreeOutputsFor(fProducer, outputs, kMostOutputs, &count, type);
	if (count <= 0)
		return B_MEDIA_BAD_SOURCE;
	media_input input;
	status_t status = _FindInput(&input);
	if (status != B_OK)
		return status;
	media_format format;
	format.type = type;
	// Asks for the screen's 32-bit pixels; the connection may fill in the rest of the format.
	if (type == B_MEDIA_RAW_VIDEO)
		format.u.raw_video.display.format = B_RGB32;
	status = roster->Connect(
		outputs[count - 1].source, input.destination, &format, &fConnectedOutput, &fConnectedInput);
	if (status != B_OK)
		return status;
	// Set as soon as the link exists, so that Disconnect() can break it. The time source and start
	// steps below do not change the result.
	fConnected = true;
	*outFormat = format;

	media_node timeSource;
	if (roster->GetTimeSource(&timeSource) == B_OK)
		roster->SetTimeSourceFor(fRecorder.node, timeSource.node);
	if (BTimeSource* source = roster->MakeTimeSourceFor(fRecorder)) {
		roster->StartNode(fRecorder, source->Now());
		// Gives back the reference that MakeTimeSourceFor() took.
		source->Release();
	}
	return B_OK;
}


void
VRecorderConnection::Disconnect()
{
	if (!fConnected)
		return;
	// Cleared first, so the link counts as gone even when there is no roster to ask.
	fConnected = false;
	if (BMediaRoster* roster = BMediaRoster::CurrentRoster()) {
		roster->Disconnect(fConnectedOutput.node.node, fConnectedOutput.source,
			fConnectedInput.node.node, fConnectedInput.destination);
	}
}


status_t
VRecorderConnection::GetFormat(media_format* outFormat) const
{
	media_input input;
	status_t status = _FindInput(&input);
	if (status == B_OK)
		*outFormat = input.format;
	return status;
}


status_t
VRecorderConnection::_FindInput(media_input* outInput) const
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	if (roster == nullptr)
		return B_MEDIA_SYSTEM_FAILURE;
	media_input inputs[kMostInputs];
	int32 count = 0;
	status_t status = roster->GetAllInputsFor(fRecorder, inputs, kMostInputs, &count);
	if (status != B_OK)
		return status;
	// The reported count may exceed the array, so the walk stops at its end. Matching is by
	// destination id, not by place in the list.
	for (int32 i = 0; i < std::min(count, kMostInputs); i++) {
		if (inputs[i].destination.id == fInput) {
			*outInput = inputs[i];
			return B_OK;
		}
	}
	return B_MEDIA_BAD_DESTINATION;
}
