/*
 * Links a free raw-video output of the producer to a free input of the consumer through the media
 * roster, then starts both nodes at one shared time. Connect() finds the endpoints, negotiates a
 * format, sets clock and delay, and only then starts the nodes. The endpoints it leaves in fOutput
 * and fInput are what Disconnect() breaks, and the destructor calls that too.
 */
#include "Vix2Connection.h"

#include <MediaRoster.h>
#include <Screen.h>
#include <TimeSource.h>


Vix2Connection::Vix2Connection(const media_node& producer, const media_node& consumer)
	: fTimeSourceNode(),
	  fProducerNode(producer),
	  fConsumerNode(consumer),
	  fOutput(),
	  fInput()
{
}


Vix2Connection::~Vix2Connection()
{
	Disconnect();
}


status_t
Vix2Connection::Connect(uint32 width, uint32 height)
{
	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (roster == nullptr)
		return B_ERROR;

	roster->GetTimeSource(&fTimeSourceNode);

	// Starting from zero, a query that fails without setting count also ends as no free output.
	int32 count = 0;
	roster->GetFreeOutputsFor(fProducerNode, &fOutput, 1, &count, B_MEDIA_RAW_VIDEO);
	if (count == 0)
		return B_ERROR;
	count = 0;
	roster->GetFreeInputsFor(fConsumerNode, &fInput, 1, &count, B_MEDIA_RAW_VIDEO);
	if (count == 0)
		return B_ERROR;

	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video = media_raw_video_format::wildcard;
	format.u.raw_video.display = media_video_display_info::wildcard;
	format.u.raw_video.display.format = BScreen(B_MAIN_SCREEN_ID).ColorSpace();
	// Only the width decides whether a size is asked for.
	if (width != 0) {
		format.u.raw_video.display.line_width = width + 1;
		format.u.raw_video.display.line_count = height + 1;
	}
	// A refusal is passed on: nothing is started for a link that is not there.
	status_t status
		= roster->Connect(fOutput.source, fInput.destination, &format, &fOutput, &fInput);
	if (status != B_OK)
		return status;

	roster->SetTimeSourceFor(fProducerNode.node, fTimeSourceNode.node);
	roster->SetTimeSourceFor(fConsumerNode.node, fTimeSourceNode.node);

	bigtime_t latency = 0;
	roster->GetLatencyFor(fProducerNode, &latency);
	roster->SetProducerRunModeDelay(fProducerNode, latency, BMediaNode::B_RECORDING);

	bigtime_t initial = 0;
	roster->GetInitialLatencyFor(fProducerNode, &initial, nullptr);
	initial += estimate_max_scheduling_latency(-1);

	// Without a time-source object for the producer, the system time source
	// gives the start time; without either, the nodes stay unstarted.
	BTimeSource* timeSource = roster->MakeTimeSourceFor(fProducerNode);
	if (timeSource == nullptr)
		timeSource = roster->MakeTimeSourceFor(fTimeSourceNode);
	if (timeSource == nullptr)
		return B_OK;

	bool running = timeSource->IsRunning();
	bigtime_t now = BTimeSource::RealTime();
	// A stopped clock is started first, with performance time 0 at now, since the conversion below
	// depends on its mapping.
	if (!running) {
		roster->StartTimeSource(fTimeSourceNode, now);
		roster->SeekTimeSource(fTimeSourceNode, 0, now);
	}
	// The start lies ahead by both latencies and the scheduling allowance: 20000, 5000 and 1000
	// microseconds make it 26000 after now, converted to performance time.
	bigtime_t start = timeSource->PerformanceTimeFor(now + latency + initial);
	timeSource->Release();

	roster->StartNode(fProducerNode, start);
	roster->StartNode(fConsumerNode, start);
	return B_OK;
}


status_t
Vix2Connection::Disconnect()
{
	status_t error = B_OK;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	if (roster != nullptr) {
		// Works from the endpoints, not the node fields, so a repeated call names the same pair
		// again.
		roster->Disconnect(fOutput.node.node, fOutput.source, fInput.node.node, fInput.destination);
	}
	fProducerNode = media_node::null;
	fConsumerNode = media_node::null;
	return B_OK;
}
