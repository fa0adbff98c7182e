#ifndef _BUFFER_CONSUMER_H
#define _BUFFER_CONSUMER_H

#include <MediaNode.h>

class BBuffer;
class BBufferGroup;
class BRegion;

// A node that takes buffers in through its inputs. The hooks run on the
// node's control thread.
//
// The requests to a producer (SetOutputBuffersFor(), SetOutputEnabled(),
// RequestFormatChange(), SetVideoClippingFor()) are asynchronous: one that
// returns B_OK ends in exactly one RequestCompleted() on this node's
// control thread, carrying its user data, also when the producer refuses
// it, has gone or is no longer connected; one that returns an error never
// completes.
class BBufferConsumer : public virtual BMediaNode {
public:
	~BBufferConsumer() override;

	media_type ConsumerType();

	// Writes the region as B_CLIP_SHORT_RUNS data; see the media kit's
	// clip data for the rules (never past *ioSize bytes).
	static status_t RegionToClipData(
		const BRegion* region, int32* format, int32* ioSize, void* data);

protected:
	explicit BBufferConsumer(media_type consumerType);

	virtual status_t AcceptFormat(const media_destination& destination, media_format* format) = 0;
	virtual status_t GetNextInput(int32* cookie, media_input* outInput) = 0;
	virtual void DisposeInputCookie(int32 cookie) = 0;
	virtual void BufferReceived(BBuffer* buffer) = 0;
	virtual void ProducerDataStatus(
		const media_destination& forWhom, int32 status, bigtime_t atPerformanceTime)
		= 0;
	virtual status_t GetLatencyFor(
		const media_destination& forWhom, bigtime_t* outLatency, media_node_id* outTimeSource)
		= 0;
	virtual status_t Connected(const media_source& producer, const media_destination& where,
		const media_format& withFormat, media_input* outInput)
		= 0;
	virtual void Disconnected(const media_source& producer, const media_destination& where) = 0;
	virtual status_t FormatChanged(const media_source& producer, const media_destination& consumer,
		int32 changeTag, const media_format& format)
		= 0;
	virtual status_t SeekTagRequested(const media_destination& destination, bigtime_t inTargetTime,
		uint32 inFlags, media_seek_tag* outSeekTag, bigtime_t* outTaggedTime, uint32* outFlags);

	status_t HandleMessage(int32 message, const void* data, size_t size) override;

	status_t SetOutputBuffersFor(const media_source& source, const media_destination& destination,
		BBufferGroup* group, void* userData, int32* changeTag, bool willReclaim = false,
		void* _reserved_ = nullptr);
	status_t SetOutputEnabled(const media_source& source, const media_destination& destination,
		bool enabled, void* userData, int32* changeTag, void* _reserved_ = nullptr);
	status_t RequestFormatChange(const media_source& source, const media_destination& destination,
		const media_format& toFormat, void* userData, int32* changeTag, void* _reserved_ = nullptr);
	status_t SetVideoClippingFor(const media_source& source, const media_destination& destination,
		const int16* shorts, int32 shortCount, const media_video_display_info& display,
		void* userData, int32* changeTag, void* _reserved_ = nullptr);
	// Tells the producer that a buffer came late.
	status_t NotifyLateProducer(
		const media_source& whatSource, bigtime_t howMuch, bigtime_t performanceTime);

private:
	friend class BPrivate::NodeDispatcher;

	status_t _SendRequest(int32 code, const media_source& source,
		const media_destination& destination, void* request, size_t size, void* userData,
		int32* changeTag);

	media_type fConsumerType;
};

#endif
