#include "VRecorderConnection.h"

#include <MediaRoster.h>
#include <TimeSource.h>

#include "Vix2Recorder.h"


namespace {

const int32 kMostOutputs = 8;

} // namespace


VRecorderConnection::VRecorderConnection(
	const media_node& producer, Vix2Recorder* recorder, int32 input)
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
	if (roster == nullptr || fRecorder == nullptr)
		return B_MEDIA_SYSTEM_FAILURE;
	if (fConnected)
		return B_MEDIA_ALREADY_CONNECTED;

	media_output outputs[kMostOutputs];
	int32 count = 0;
	roster->GetFreeOutputsFor(fProducer, outputs, kMostOutputs, &count, type);
	if (count <= 0)
		return B_MEDIA_BAD_SOURCE;
	media_input input = fRecorder->Input(fInput);
	media_format format;
	format.type = type;
	if (type == B_MEDIA_RAW_VIDEO)
		format.u.raw_video.display.format = B_RGB32;
	status_t status = roster->Connect(
		outputs[count - 1].source, input.destination, &format, &fConnectedOutput, &fConnectedInput);
	if (status != B_OK)
		return status;
	fConnected = true;
	*outFormat = format;

	media_node timeSource;
	if (roster->GetTimeSource(&timeSource) == B_OK)
		roster->SetTimeSourceFor(fRecorder->ID(), timeSource.node);
	if (BTimeSource* source = roster->MakeTimeSourceFor(fRecorder->Node())) {
		roster->StartNode(fRecorder->Node(), source->Now());
		source->Release();
	}
	return B_OK;
}


void
VRecorderConnection::Disconnect()
{
	if (!fConnected)
		return;
	fConnected = false;
	if (BMediaRoster* roster = BMediaRoster::CurrentRoster()) {
		roster->Disconnect(fConnectedOutput.node.node, fConnectedOutput.source,
			fConnectedInput.node.node, fConnectedInput.destination);
	}
}
