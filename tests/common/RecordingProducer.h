#ifndef RECORDING_PRODUCER_H
#define RECORDING_PRODUCER_H

#include <mutex>
#include <string>
#include <vector>

#include <BufferProducer.h>
#include <MediaEventLooper.h>

// A raw-video producer that paints nothing and writes down, in order, what
// its consumer asks of it: "off" and "on" for output switches, "buffers"
// (with the first buffer's offset) for a new buffer group, "format" for a
// format change and "clipping" for new clip data. A test can make the next
// output switches hang until it lets them go, and paint into the buffers it
// was handed as a producer would.
class BBufferGroup;

class RecordingProducer : public BBufferProducer, public BMediaEventLooper {
public:
	RecordingProducer();
	~RecordingProducer() override;

	std::vector<std::string> Requests();
	void ForgetRequests();
	std::vector<size_t> BufferOffsets();
	media_format Proposal();
	media_format ConnectedFormat();
	// The format of the latest format change the consumer asked for.
	media_format RequestedFormat();
	// The group of the latest "buffers"; null for none or after a
	// disconnection. The consumer keeps it while the producer has not taken
	// up a successor, so that it stays usable for as long as switches are
	// held.
	BBufferGroup* BufferGroup();
	bigtime_t StartTime();

	// While held, EnableOutput() waits on the test.
	void HoldSwitches();
	void ReleaseSwitches();
	// How many switches have come to the hold so far.
	int32 HeldSwitches();
	// While refused, a new group is turned down (B_NOT_ALLOWED) and the
	// one there was kept, as when the connection goes meanwhile.
	void RefuseBuffers(bool refuse);
	// The length, in values, of each clipping the consumer sent.
	std::vector<int32> ClippingLengths();
	// Disconnections that every producer of this process was told of; a
	// count that outlives the producers, which go when released.
	static int32 CountDisconnects();

	// Sends buffer as though it had just been painted.
	status_t Send(
		BBuffer* buffer, const media_source& source, const media_destination& destination);
	// The same through the output connected to destination.
	status_t Send(BBuffer* buffer, const media_destination& destination);

	BMediaAddOn* AddOn(int32* internalID) const override;
	void NodeRegistered() override;
	void Start(bigtime_t performanceTime) override;

	status_t FormatSuggestionRequested(
		media_type type, int32 quality, media_format* format) override;
	status_t FormatProposal(const media_source& output, media_format* format) override;
	status_t FormatChangeRequested(const media_source& source, const media_destination& destination,
		media_format* ioFormat, int32* _deprecated_) override;
	status_t GetNextOutput(int32* cookie, media_output* outOutput) override;
	status_t DisposeOutputCookie(int32 cookie) override;
	status_t SetBufferGroup(const media_source& forSource, BBufferGroup* group) override;
	status_t VideoClippingChanged(const media_source& forSource, int16 numShorts, int16* clipData,
		const media_video_display_info& display, int32* _deprecated_) override;
	status_t PrepareToConnect(const media_source& what, const media_destination& where,
		media_format* format, media_source* outSource, char* outName) override;
	void Connect(status_t error, const media_source& source, const media_destination& destination,
		const media_format& format, char* ioName) override;
	void Disconnect(const media_source& what, const media_destination& where) override;
	void LateNoticeReceived(
		const media_source& what, bigtime_t howMuch, bigtime_t performanceTime) override;
	void EnableOutput(const media_source& what, bool enabled, int32* _deprecated_) override;
	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent = false) override;

private:
	void _Record(const char* request);
	// A copy of a field, taken under the lock.
	template <typename Value> Value _Locked(const Value& field)
	{
		std::lock_guard<std::mutex> lock(fLock);
		return field;
	}

	std::mutex fLock;
	media_output fOutput;
	std::vector<std::string> fRequests;
	std::vector<size_t> fOffsets;
	std::vector<int32> fClippingLengths;
	media_format fProposal;
	media_format fConnectedFormat;
	media_format fRequestedFormat;
	BBufferGroup* fBufferGroup;
	bigtime_t fStartTime;
	sem_id fHold;
	bool fHolding;
	bool fRefusingBuffers;
	int32 fHeldSwitches;
};

#endif
