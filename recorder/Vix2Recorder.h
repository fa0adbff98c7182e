#ifndef VIX2_RECORDER_H
#define VIX2_RECORDER_H

#include <memory>

#include <BufferConsumer.h>
#include <Locker.h>
#include <MediaEventLooper.h>
#include <Messenger.h>

class VRecorderOrders;

// The program's second media node, which keeps what the source makes: it
// takes it from the producer's own outputs for keeping, never from the
// screen. Its "pictures" input takes whole raw pictures (B_RGB32 at the
// source's size): a saved picture is the next one that comes, and a
// recording of a raw source encodes them. Its "stream" input takes a
// compressed source's chunks, which a recording keeps as they came.
//
// Threads: the application thread makes the node and then reaches it only
// through the roster and the orders it shares with it (the media server
// takes the node with it when it quits); the control thread runs every
// media hook and hands each buffer on, a picture to the saver's thread and
// a recording's buffers to the recording's writer. fLock guards the inputs.
class Vix2Recorder : public BBufferConsumer, public BMediaEventLooper {
public:
	// The inputs, by their destinations' ids.
	enum { kPicturesInput = 0, kStreamInput = 1 };

	// `saver` takes the pictures `orders` asks for (VPictureSaver).
	Vix2Recorder(const BMessenger& saver, std::shared_ptr<VRecorderOrders> orders);
	~Vix2Recorder() override;

	// BMediaNode
	BMediaAddOn* AddOn(int32* internalID) const override;

protected:
	void NodeRegistered() override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;

	// BBufferConsumer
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

	// BMediaEventLooper
	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent) override;

private:
	media_input _Input(int32 which);
	// The input a destination names, or -1.
	int32 _InputFor(const media_destination& destination) const;
	void _SavePicture(BBuffer* buffer);

	BLocker fLock;
	media_input fInputs[2];
	BMessenger fSaver;
	std::shared_ptr<VRecorderOrders> fOrders;
};

#endif
