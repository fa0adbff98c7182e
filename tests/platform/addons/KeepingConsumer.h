#ifndef _KEEPING_CONSUMER_H
#define _KEEPING_CONSUMER_H

#include <atomic>
#include <mutex>
#include <vector>

#include <BufferConsumer.h>
#include <MediaEventLooper.h>

// A consumer that keeps what a producer sends it, as a recorder does: it
// takes raw video in B_RGB32 or encoded video as offered, copies the data
// of every buffer and gives the buffer back at once, and notes each data
// status the producer sends. It may be made slow, as a recorder writing
// to a slow disk is: it then holds each buffer that long.
class KeepingConsumer : public BBufferConsumer, public BMediaEventLooper {
public:
	struct Kept {
		std::vector<uint8> data;
		bigtime_t startTime = 0;
		uint32 sequence = 0;
		bool keyFrame = false;
	};

	KeepingConsumer();
	~KeepingConsumer() override;

	BMediaAddOn* AddOn(int32* internalID) const override;

	// Test side.
	media_input Input();
	std::vector<Kept> Received();
	int32 CountReceived();
	std::vector<int32> Statuses();
	// Hands `group` to the producer; the request's completion status.
	status_t OfferBuffers(BBufferGroup* group);
	void HoldEachBufferFor(bigtime_t duration) { fHolding = duration; }

protected:
	void NodeRegistered() override;
	status_t AcceptFormat(const media_destination& destination, media_format* format) override;
	status_t GetNextInput(int32* cookie, media_input* outInput) override;
	void DisposeInputCookie(int32 cookie) override;
	void BufferReceived(BBuffer* buffer) override;
	void ProducerDataStatus(
		const media_destination& forWhom, int32 status, bigtime_t atPerformanceTime) override;
	status_t GetLatencyFor(const media_destination& forWhom, bigtime_t* outLatency,
		media_node_id* outTimeSource) override;
	status_t Connected(const media_source& producer, const media_destination& where,
		const media_format& withFormat, media_input* outInput) override;
	void Disconnected(const media_source& producer, const media_destination& where) override;
	status_t FormatChanged(const media_source& producer, const media_destination& consumer,
		int32 changeTag, const media_format& format) override;
	status_t RequestCompleted(const media_request_info& info) override;
	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;

private:
	std::mutex fLock;
	media_input fInput;
	std::vector<Kept> fReceived;
	std::vector<int32> fStatuses;
	sem_id fCompleted;
	status_t fCompletion;
	std::atomic<bigtime_t> fHolding;
};

#endif
