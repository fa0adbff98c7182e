#ifndef _BUFFER_PRODUCER_H
#define _BUFFER_PRODUCER_H

#include <MediaNode.h>

class BBuffer;
class BBufferGroup;
class BRegion;

// A node that sends buffers out through its outputs. The hooks run on the
// node's control thread. Requests from a consumer reach the matching hook
// and are answered with one completion each; clipping data is checked
// before VideoClippingChanged() sees it, so that the runs a producer gets
// are always well formed.
class BBufferProducer : public virtual BMediaNode {
public:
	~BBufferProducer() override;

	media_type ProducerType();

	static status_t ClipDataToRegion(int32 format, int32 size, const void* data, BRegion* region);

protected:
	explicit BBufferProducer(media_type producerType);

	virtual status_t FormatSuggestionRequested(media_type type, int32 quality, media_format* format)
		= 0;
	virtual status_t FormatProposal(const media_source& output, media_format* format) = 0;
	virtual status_t FormatChangeRequested(const media_source& source,
		const media_destination& destination, media_format* ioFormat, int32* _deprecated_)
		= 0;
	virtual status_t GetNextOutput(int32* cookie, media_output* outOutput) = 0;
	virtual status_t DisposeOutputCookie(int32 cookie) = 0;
	// A null group asks the producer to use buffers of its own again.
	virtual status_t SetBufferGroup(const media_source& forSource, BBufferGroup* group) = 0;
	virtual status_t VideoClippingChanged(const media_source& forSource, int16 numShorts,
		int16* clipData, const media_video_display_info& display, int32* _deprecated_);
	virtual status_t GetLatency(bigtime_t* outLatency);
	virtual status_t PrepareToConnect(const media_source& what, const media_destination& where,
		media_format* format, media_source* outSource, char* outName)
		= 0;
	// With an error the connection failed: undo PrepareToConnect().
	virtual void Connect(status_t error, const media_source& source,
		const media_destination& destination, const media_format& format, char* ioName)
		= 0;
	virtual void Disconnect(const media_source& what, const media_destination& where) = 0;
	virtual void LateNoticeReceived(
		const media_source& what, bigtime_t howMuch, bigtime_t performanceTime)
		= 0;
	virtual void EnableOutput(const media_source& what, bool enabled, int32* _deprecated_) = 0;
	virtual status_t SetPlayRate(int32 numerator, int32 denominator);
	virtual void AdditionalBufferRequested(const media_source& source,
		media_buffer_id previousBuffer, bigtime_t previousTime, const media_seek_tag* previousTag);
	virtual void LatencyChanged(const media_source& source, const media_destination& destination,
		bigtime_t newLatency, uint32 flags);

	status_t HandleMessage(int32 message, const void* data, size_t size) override;

	// Hands the buffer to the consumer's control thread; on failure the
	// buffer is still the caller's, to recycle.
	status_t SendBuffer(
		BBuffer* buffer, const media_source& source, const media_destination& destination);
	// The same from the output connected to destination.
	status_t SendBuffer(BBuffer* buffer, const media_destination& destination);
	status_t SendDataStatus(int32 status, const media_destination& destination, bigtime_t atTime);
	// Asks the consumer whether it would take the format (synchronous).
	status_t ProposeFormatChange(media_format* format, const media_destination& forDestination);
	// Tells the consumer of a new format; completes with B_FORMAT_CHANGED.
	status_t ChangeFormat(const media_source& forSource, const media_destination& forDestination,
		media_format* format);
	status_t FindLatencyFor(const media_destination& forDestination, bigtime_t* outLatency,
		media_node_id* outTimeSource);
	// The delay SetProducerRunModeDelay() gave for B_RECORDING.
	bigtime_t RecordDelay() const;

private:
	friend class BPrivate::NodeDispatcher;

	media_type fProducerType;
	std::atomic<bigtime_t> fRecordDelay;
};

#endif
