/*
 * Test code drives one raw-video input from two sides. The test's thread calls the public methods,
 * which send requests to the connected producer or wait on a semaphore, while the media hooks run
 * on the node's control thread and record what happened. A buffer passes from arrival into the
 * event queue and is recycled when its event is handled, and that wakes a waiting test. The input,
 * the completions, the stamps and the watcher are shared under one mutex, which is released before
 * any request goes out.
 */
#ifndef VIX2_TESTS_MEDIA_TEST_NODES_H
#define VIX2_TESTS_MEDIA_TEST_NODES_H

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <Buffer.h>
#include <BufferConsumer.h>
#include <MediaEventLooper.h>
#include <OS.h>
#include <TimeSource.h>

// A raw-video consumer for the tests: it pins the colour space and row
// stride it was made with, hands over `group` when connected, queues every
// buffer as an event and recycles it at its start time, and counts what
// the media kit did to it and on which thread.
class TestConsumer : public BBufferConsumer, public BMediaEventLooper {
public:
	TestConsumer(color_space space, uint32 bytesPerRow, BBufferGroup* group = nullptr,
		std::atomic<bool>* destroyed = nullptr)
		: BMediaNode("Test Consumer"),
		  BBufferConsumer(B_MEDIA_RAW_VIDEO),
		  BMediaEventLooper(),
		  fSpace(space),
		  fBytesPerRow(bytesPerRow),
		  fGroup(group),
		  fDestroyed(destroyed),
		  fBuffers(create_sem(0, "test buffers")),
		  fCompletions(create_sem(0, "test completions")),
		  fBlock(-1)
	{
		AddNodeKind(B_PHYSICAL_OUTPUT);
	}

	~TestConsumer() override
	{
		// The control thread has to end first: its hooks are virtual methods of this class and
		// release the semaphores deleted below.
		Quit();
		delete_sem(fBuffers);
		delete_sem(fCompletions);
		// Set last, so whoever sees the flag knows that the loop has ended. The flag lives outside
		// the node and must outlive it.
		if (fDestroyed != nullptr)
			*fDestroyed = true;
	}

	BMediaAddOn* AddOn(int32* internalID) const override
	{
		if (internalID != nullptr)
			*internalID = 0;
		return nullptr;
	}

	// Test side.
	media_input Input()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fInput;
	}

	status_t EnableOutput(bool enabled, void* userData)
	{
		// Works on a copy, so the lock is free again while the request is sent. The change tag is
		// dropped; userData is what tells one request from another.
		media_input input = Input();
		int32 tag;
		return SetOutputEnabled(input.source, input.destination, enabled, userData, &tag);
	}

	status_t SendClipping(const int16* data, int32 count, void* userData)
	{
		media_input input = Input();
		int32 tag;
		return SetVideoClippingFor(input.source, input.destination, data, count,
			input.format.u.raw_video.display, userData, &tag);
	}

	status_t SendBuffers(BBufferGroup* group, void* userData)
	{
		media_input input = Input();
		int32 tag;
		return SetOutputBuffersFor(input.source, input.destination, group, userData, &tag, true);
	}

	status_t RequestAt(const media_source& source, void* userData)
	{
		int32 tag;
		// The source is the caller's choice, so a request can name an output this node is not
		// connected to.
		return SetOutputEnabled(source, Input().destination, true, userData, &tag);
	}

	bool WaitForBuffer(bigtime_t timeout = 5000000)
	{
		// Each handled buffer releases the semaphore once, so buffers handled before the call are
		// still counted. The timeout is in microseconds: 5000000 is five seconds.
		return acquire_sem_etc(fBuffers, 1, B_RELATIVE_TIMEOUT, timeout) == B_OK;
	}

	bool WaitForCompletion(media_request_info* outInfo, bigtime_t timeout = 5000000)
	{
		if (acquire_sem_etc(fCompletions, 1, B_RELATIVE_TIMEOUT, timeout) != B_OK)
			return false;
		// The entry is already there, because RequestCompleted stores it before releasing the
		// semaphore. Entries are never removed: after two completions and one take, fTaken is 1
		// and CountCompletions() still says 2.
		std::lock_guard<std::mutex> locker(fLock);
		*outInfo = fCompleted[fTaken++];
		return true;
	}

	// The start time and field sequence of every buffer received.
	std::vector<std::pair<bigtime_t, uint32>> Stamps()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return fStamps;
	}

	int32 CountCompletions()
	{
		std::lock_guard<std::mutex> locker(fLock);
		return static_cast<int32>(fCompleted.size());
	}

	// Makes every later GetLatencyFor take one count from this semaphore, holding up the thread it
	// runs on until the test releases it. A negative id turns this off.
	void BlockLatencyOn(sem_id sem) { fBlock = sem; }

	// Called with each buffer as it arrives, on the control thread, before
	// it waits for its time: the producer has finished painting it, and
	// gets it back only afterwards.
	void WatchBuffers(std::function<void(const BBuffer*)> watcher)
	{
		std::lock_guard<std::mutex> locker(fLock);
		fWatcher = std::move(watcher);
	}

	std::atomic<int32> fWrongThread { 0 };
	std::atomic<int32> fEarly { 0 };
	std::atomic<int32> fReceived { 0 };
	std::atomic<bigtime_t> fLastStartTime { 0 };
	std::atomic<bool> fDeleteHookRan { false };
	std::atomic<bool> fDeleteHookOnControlThread { false };

protected:
	void NodeRegistered() override
	{
		{
			// Done here and not in the constructor because a node gets its id on registration. The
			// input is filled before the base class is called, so hooks find it complete.
			std::lock_guard<std::mutex> locker(fLock);
			fInput.node = Node();
			fInput.source = media_source::null;
			fInput.destination = media_destination(ControlPort(), 0);
			fInput.format.type = B_MEDIA_RAW_VIDEO;
			fInput.format.u.raw_video = media_raw_video_format::wildcard;
			snprintf(fInput.name, sizeof(fInput.name), "%s", Name());
		}
		BMediaEventLooper::NodeRegistered();
	}

	status_t AcceptFormat(const media_destination& destination, media_format* format) override
	{
		_Check();
		if (destination != Input().destination)
			return B_MEDIA_BAD_DESTINATION;
		if (format->type == B_MEDIA_UNKNOWN_TYPE)
			format->type = B_MEDIA_RAW_VIDEO;
		if (format->type != B_MEDIA_RAW_VIDEO)
			return B_MEDIA_BAD_FORMAT;
		media_video_display_info& display = format->u.raw_video.display;
		// B_NO_COLOR_SPACE leaves the choice open and is filled in; any other colour space than
		// ours is refused. The stride is never refused, only overwritten: a consumer made with
		// 2560 turns a proposed 1280 into 2560.
		if (display.format != B_NO_COLOR_SPACE && display.format != fSpace)
			return B_MEDIA_BAD_FORMAT;
		display.format = fSpace;
		display.bytes_per_row = fBytesPerRow;
		return B_OK;
	}

	status_t GetNextInput(int32* cookie, media_input* outInput) override
	{
		_Check();
		// There is a single input: cookie 0 yields it and becomes 1, and the next call ends the
		// iteration.
		if (cookie == nullptr || *cookie != 0)
			return B_BAD_INDEX;
		*outInput = Input();
		(*cookie)++;
		return B_OK;
	}

	void DisposeInputCookie(int32) override { _Check(); }

	void BufferReceived(BBuffer* buffer) override
	{
		_Check();
		const media_header* header = buffer->Header();
		fLastStartTime = header->start_time;
		std::function<void(const BBuffer*)> watcher;
		{
			// The watcher is copied and then called without the lock, which is not recursive, so
			// it may itself call Stamps() or Input().
			std::lock_guard<std::mutex> locker(fLock);
			fStamps.emplace_back(header->start_time, header->u.raw_video.field_sequence);
			watcher = fWatcher;
		}
		if (watcher)
			watcher(buffer);
		// Counted only after the watcher has returned, so a test that sees the number rise knows
		// the watcher is done with that buffer.
		fReceived++;
		// The queue holds the buffer until its start time. The recycle cleanup gives it back to
		// its group if the event is flushed without being handled.
		EventQueue()->AddEvent(media_timed_event(buffer->Header()->start_time,
			BTimedEventQueue::B_HANDLE_BUFFER, buffer, BTimedEventQueue::B_RECYCLE_BUFFER));
	}

	void ProducerDataStatus(const media_destination&, int32, bigtime_t) override { _Check(); }

	status_t GetLatencyFor(
		const media_destination&, bigtime_t* outLatency, media_node_id* outTimeSource) override
	{
		_Check();
		if (fBlock >= 0)
			acquire_sem(fBlock);
		*outLatency = 0;
		*outTimeSource = TimeSource()->ID();
		return B_OK;
	}

	status_t Connected(const media_source& producer, const media_destination& where,
		const media_format& format, media_input* outInput) override
	{
		_Check();
		{
			std::lock_guard<std::mutex> locker(fLock);
			if (where != fInput.destination)
				return B_MEDIA_BAD_DESTINATION;
			// One producer at a time: a second is refused until Disconnected() clears the source.
			if (fInput.source != media_source::null)
				return B_MEDIA_BAD_SOURCE;
			fInput.source = producer;
			fInput.format = format;
			*outInput = fInput;
		}
		// Sent with null user data, which sets it apart from requests a test makes with a pointer
		// of its own.
		if (fGroup != nullptr) {
			int32 tag;
			SetOutputBuffersFor(producer, where, fGroup, nullptr, &tag, true);
		}
		return B_OK;
	}

	void Disconnected(const media_source&, const media_destination&) override
	{
		_Check();
		std::lock_guard<std::mutex> locker(fLock);
		fInput.source = media_source::null;
	}

	status_t FormatChanged(
		const media_source&, const media_destination&, int32, const media_format& format) override
	{
		_Check();
		std::lock_guard<std::mutex> locker(fLock);
		fInput.format = format;
		return B_OK;
	}

	void HandleEvent(const media_timed_event* event, bigtime_t, bool) override
	{
		_Check();
		if (event->type != BTimedEventQueue::B_HANDLE_BUFFER || event->pointer == nullptr)
			return;
		// Equal times are on time: an event for 1000 handled at 990 counts as early, one handled
		// at 1000 does not.
		if (TimeSource()->Now() < event->event_time)
			fEarly++;
		// Recycled before the semaphore is released, so the buffer has been given back by the time
		// WaitForBuffer() returns.
		static_cast<BBuffer*>(event->pointer)->Recycle();
		release_sem(fBuffers);
	}

	status_t RequestCompleted(const media_request_info& info) override
	{
		_Check();
		{
			std::lock_guard<std::mutex> locker(fLock);
			fCompleted.push_back(info);
		}
		release_sem(fCompletions);
		return B_OK;
	}

	status_t DeleteHook(BMediaNode* node) override
	{
		// Both flags are set before the base class runs, since its hook deletes the node and no
		// member may be touched afterwards.
		fDeleteHookOnControlThread = find_thread(nullptr) == ControlThread();
		fDeleteHookRan = true;
		return BMediaEventLooper::DeleteHook(node);
	}

private:
	// Counts a hook called off the control thread instead of failing there, leaving the test to
	// check the total.
	void _Check()
	{
		if (find_thread(nullptr) != ControlThread())
			fWrongThread++;
	}

	color_space fSpace;
	uint32 fBytesPerRow;
	// Borrowed: the node never deletes the group, so its owner must keep it alive until the
	// connection is made.
	BBufferGroup* fGroup;
	std::atomic<bool>* fDestroyed;
	sem_id fBuffers;
	sem_id fCompletions;
	std::atomic<sem_id> fBlock;
	// Guards fInput, fCompleted, fStamps, fWatcher and fTaken.
	std::mutex fLock;
	media_input fInput;
	std::vector<media_request_info> fCompleted;
	std::vector<std::pair<bigtime_t, uint32>> fStamps;
	std::function<void(const BBuffer*)> fWatcher;
	size_t fTaken = 0;
};

#endif
