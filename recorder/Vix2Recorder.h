#ifndef VIX2_RECORDER_H
#define VIX2_RECORDER_H

#include <string>

#include <BufferConsumer.h>
#include <Locker.h>
#include <MediaEventLooper.h>
#include <Messenger.h>

class VRecording;

// The program's second media node, which keeps what the source makes: it
// takes it from the producer's own outputs for keeping, never from the
// screen. Its "pictures" input takes whole raw pictures (B_RGB32 at the
// source's size): a saved picture is the next one that comes, and a
// recording of a raw source encodes them. Its "stream" input takes a
// compressed source's chunks, which a recording keeps as they came.
//
// Threads: the application thread makes the node, connects its inputs and
// asks for pictures and recordings; the control thread runs every media
// hook and hands each buffer on, a picture to the saver's thread and a
// recording's buffers to the recording's writer. fLock guards what the two
// threads share; the recording is called only under it.
class Vix2Recorder : public BBufferConsumer, public BMediaEventLooper {
public:
	enum { kPicturesInput = 0, kStreamInput = 1 };

	// `saver` takes the pictures asked for (VPictureSaver).
	explicit Vix2Recorder(const BMessenger& saver);
	~Vix2Recorder() override;

	// Application side. The input, to connect a producer's output to.
	media_input Input(int32 which);
	// The next picture that comes in goes to the saver, named after
	// `sourceName`.
	void AskForPicture(const char* sourceName);
	// The pictures asked for and not come yet are not wanted any more; how
	// many there were.
	int32 CancelPictures();
	int32 CountPicturesAskedFor();
	// From now on the buffers of input `which` go to `recording`, which
	// stays the caller's; null: to none.
	void SetRecording(VRecording* recording, int32 which);
	// The recorder lets go of `recording` if it still has it: afterwards it
	// never touches it again.
	void ForgetRecording(VRecording* recording);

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
	// The input a destination names, or -1.
	int32 _InputFor(const media_destination& destination) const;
	void _SavePicture(BBuffer* buffer);
	// The source ended what feeds the recording: it ends too.
	void _EndRecordingFrom(int32 which, status_t reason);

	BLocker fLock;
	media_input fInputs[2];
	BMessenger fSaver;
	int32 fPicturesAskedFor;
	std::string fPictureSource;
	VRecording* fRecording;
	int32 fRecordingInput;
};

#endif
