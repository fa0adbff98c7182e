#ifndef VIX2_CONSUMER_H
#define VIX2_CONSUMER_H

#include <stdint.h>

#include <atomic>

#include <BufferConsumer.h>
#include <Locker.h>
#include <MediaEventLooper.h>

#include "VBufferGroupKeeper.h"
#include "VDirectBufferInfo.h"
#include "VDirectClient.h"

class BBufferGroup;
class Vix2Window;

// The program's media node: one raw-video input whose buffers lie inside
// the screen's frame buffer, at the top-left pixel of the video window's
// content, or at its first pixel on the screen when the window reaches
// above or left of it (the format's pixel and line offsets). The producer
// paints every frame straight onto the screen; this node only gives each
// buffer back when its time comes, and keeps the producer told where the
// window is and what of it is visible.
//
// Threads: the application thread constructs and registers the node; the
// control thread runs every media hook; the window's direct-access thread
// runs SwitchContext() and what it calls. Locks: fDirectInfo (held by the
// direct-access thread for a whole notice), then fGroupLock, never the
// other way round; fBufferGroups' own lock is innermost.
class Vix2Consumer : public BBufferConsumer, public BMediaEventLooper, public VDirectClient {
public:
	// width and height are the right and bottom edges of the window's
	// content, whose left and top are 0: 639 and 479 give 640 by 480.
	Vix2Consumer(float width, float height);
	~Vix2Consumer() override;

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
	status_t SeekTagRequested(const media_destination& destination, bigtime_t inTargetTime,
		uint32 inFlags, media_seek_tag* outSeekTag, bigtime_t* outTaggedTime,
		uint32* outFlags) override;

	// BMediaEventLooper
	void HandleEvent(
		const media_timed_event* event, bigtime_t lateness, bool realTimeEvent = false) override;
	void CleanUpEvent(const media_timed_event* event) override;
	bigtime_t OfflineTime() override;
	void ControlLoop() override;

	// BMediaNode
	port_id ControlPort() const override;
	BMediaAddOn* AddOn(int32* internalID) const override;
	void Start(bigtime_t performanceTime) override;
	void Stop(bigtime_t performanceTime, bool immediate) override;
	void Seek(bigtime_t mediaTime, bigtime_t performanceTime) override;
	void SetRunMode(run_mode mode) override;
	void TimeWarp(bigtime_t atRealTime, bigtime_t toPerformanceTime) override;
	void Preroll() override;
	void SetTimeSource(BTimeSource* timeSource) override;
	status_t HandleMessage(int32 message, const void* data, size_t size) override;
	status_t RequestCompleted(const media_request_info& info) override;
	status_t DeleteHook(BMediaNode* node) override;
	void NodeRegistered() override;
	status_t GetNodeAttributes(media_node_attribute* outAttributes, size_t inMaxCount) override;
	status_t AddTimer(bigtime_t atPerformanceTime, int32 cookie) override;

	media_format UpdateMediaFormat();
	// The buffer groups kept, the current one included.
	int32 CountBufferGroups();

	// Direct output into the frame buffer, on the window's direct-access
	// thread.
	void SwitchContext(direct_buffer_info* info) override;
	void DirectModify(direct_buffer_info* info);
	status_t CreateBufferGroup();
	status_t DeleteBufferGroup();
	void ClipDataOffsetTo(int16* data, int32* ioSize, BPoint origin);
	void StopProducerOutput();
	void StartProducerOutput();

	// How long an output switch waits for the producer's acknowledgement
	// before the notice goes on without it.
	static constexpr bigtime_t kAcknowledgeTimeout = 1000000;
	// Room in fClipData, in values.
	static constexpr int32 kClipDataCount = 2048;

private:
	void _StartUnlessReset(direct_buffer_info* info);
	// With no producer to paint it, the visible content is made black: the
	// window never shows what lay there before.
	void _PaintBlackUnlessConnected(direct_buffer_info* info);
	void _FillFreeInput(bool withScreenValues);
	// The connection's row stride from the latest notice; whether it
	// changed.
	bool _TakeBufferStride();
	void _SetDirectLive(bool live);
	void _SetProducerOutput(bool enabled);
	// Hands the current buffer group to the connected producer.
	void _HandOverBufferGroup(int32* changeTag);
	// Tells a producer just disconnected to let go of the groups it was
	// handed.
	void _FenceBufferGroups(const media_source& producer, const media_destination& where);
	uint32 _RowWidth() const;

	// The groups of buffers in the frame buffer, the current one and those
	// a producer may still take buffers from. Hand-overs and fences are
	// made under fGroupLock, so that their numbers follow the order in
	// which they reach the producer.
	VBufferGroupKeeper fBufferGroups;
	sem_id fRequestSem;
	Vix2Window* fWindow;
	media_input fInput;
	int16* fClipData;
	VDirectBufferInfo fDirectInfo;
	BLocker fGroupLock;
	// How many values of fClipData the last clipping change wrote.
	int32 fClipDataCount;
	// Between a start or modify notice and the next stop, under
	// fGroupLock: whether the window shows, and the snapshot names the
	// frame buffer there is.
	bool fDirectLive;
	// Every output switch has a number of its own, carried as the request's
	// user data itself rather than as a pointer to a record, so that a
	// completion, however late, names its switch exactly and can never be
	// mistaken for a later one. 0 is never used.
	uintptr_t fSwitchSerial;
	// The number of the switch being waited for, 0 for none; taken back by
	// whichever of its completion and the wait's time-out comes first.
	std::atomic<uintptr_t> fAwaitedSwitch;
};

#endif
