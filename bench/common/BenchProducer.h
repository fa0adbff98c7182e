/*
 * Plays the producer's side of a connection for a benchmark. The media callbacks keep the output,
 * the connected flag and the buffer group under fLock and signal fChanged when one of them
 * arrives. The benchmark's thread must call WaitForGroup() before Send(): it waits for both
 * connection and group and copies the endpoints, which Send() then uses without taking the lock.
 */
#ifndef BENCH_PRODUCER_H
#define BENCH_PRODUCER_H

#include <string.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <Buffer.h>
#include <BufferGroup.h>
#include <BufferProducer.h>
#include <MediaEventLooper.h>
#include <TimeSource.h>

// A raw-video producer that paints nothing: the benchmark's thread sends
// the buffers of the group the consumer handed over, stamped with the time
// they are due, as a producer's frame loop does once its picture is made.
class BenchProducer : public BBufferProducer, public BMediaEventLooper {
public:
	BenchProducer()
		: BMediaNode("Bench Producer"),
		  BBufferProducer(B_MEDIA_RAW_VIDEO),
		  BMediaEventLooper(),
		  fOutput(),
		  fConnected(false),
		  fGroup(nullptr)
	{
	}

	~BenchProducer() override
	{
		// The control thread uses everything here; it ends first.
		Quit();
	}

	BMediaAddOn* AddOn(int32* internalID) const override
	{
		// No add-on made this node; the program created it directly, hence the null result.
		if (internalID != nullptr)
			*internalID = 0;
		return nullptr;
	}

	// The consumer's group once the connection is made and the group handed
	// over; null after the timeout. The group stays valid until the next
	// buffer change, which only a move or a resize of the window brings.
	BBufferGroup* WaitForGroup(bigtime_t timeout)
	{
		std::unique_lock<std::mutex> lock(fLock);
		// The condition asks for both parts, so it does not matter whether the group or the
		// connection comes first, or whether the thread wakes without cause.
		fChanged.wait_for(lock, std::chrono::microseconds(timeout),
			[this] { return fConnected && fGroup != nullptr; });
		fSendSource = fOutput.source;
		fSendDestination = fOutput.destination;
		// If the time ran out with a connection but no group, fGroup is itself null, so the caller
		// gets null in that case too.
		return fConnected ? fGroup : nullptr;
	}

	// From the thread that called WaitForGroup().
	status_t Send(BBuffer* buffer)
	{
		// The buffer is due at the moment of sending, told in the performance time of the node's
		// time source, as start_time requires.
		buffer->Header()->start_time = TimeSource()->Now();
		// On success the buffer passes to the consumer; on an error it is still the caller's to
		// recycle.
		return SendBuffer(buffer, fSendSource, fSendDestination);
	}

protected:
	void NodeRegistered() override
	{
		{
			// Done here and not in the constructor, because the node has its identity only once it
			// is registered. The inner block gives up the lock before the base class is called.
			std::lock_guard<std::mutex> lock(fLock);
			fOutput.node = Node();
			fOutput.source = media_source(ControlPort(), 0);
			fOutput.destination = media_destination::null;
			fOutput.format.type = B_MEDIA_RAW_VIDEO;
			fOutput.format.u.raw_video = media_raw_video_format::wildcard;
			snprintf(fOutput.name, sizeof(fOutput.name), "%s output", Name());
		}
		BMediaEventLooper::NodeRegistered();
	}

	// Nothing is queued as an event: frames leave from the benchmark's thread through Send().
	void HandleEvent(const media_timed_event*, bigtime_t, bool) override { }

	status_t FormatSuggestionRequested(media_type type, int32, media_format* format) override
	{
		if (type != B_MEDIA_UNKNOWN_TYPE && type != B_MEDIA_RAW_VIDEO)
			return B_MEDIA_BAD_FORMAT;
		*format = media_format();
		format->type = B_MEDIA_RAW_VIDEO;
		format->u.raw_video = media_raw_video_format::wildcard;
		// From a full wildcard this yields 640 by 480 in B_RGB32 with 2560 bytes per row.
		_Complete(format);
		return B_OK;
	}

	status_t FormatProposal(const media_source& output, media_format* format) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (output != fOutput.source)
			return B_MEDIA_BAD_SOURCE;
		// The gaps are filled in the caller's own format, so the proposal comes back complete.
		if (!_Complete(format))
			return B_MEDIA_BAD_FORMAT;
		return B_OK;
	}

	status_t FormatChangeRequested(
		const media_source&, const media_destination&, media_format*, int32*) override
	{
		// Only ever the same format again, to take up a new group.
		return B_OK;
	}

	status_t GetNextOutput(int32* cookie, media_output* outOutput) override
	{
		// There is a single output: cookie 0 yields it and becomes 1, and the next call ends the
		// enumeration.
		if (*cookie != 0)
			return B_BAD_INDEX;
		std::lock_guard<std::mutex> lock(fLock);
		*outOutput = fOutput;
		(*cookie)++;
		return B_OK;
	}

	status_t DisposeOutputCookie(int32) override { return B_OK; }

	status_t SetBufferGroup(const media_source& forSource, BBufferGroup* group) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (forSource != fOutput.source)
			return B_MEDIA_BAD_SOURCE;
		fGroup = group;
		// Connect() signals as well, since either of the two may be the last that WaitForGroup()
		// is waiting for.
		fChanged.notify_all();
		return B_OK;
	}

	status_t VideoClippingChanged(
		const media_source&, int16, int16*, const media_video_display_info&, int32*) override
	{
		return B_OK;
	}

	status_t PrepareToConnect(const media_source& what, const media_destination& where,
		media_format* format, media_source* outSource, char* outName) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (what != fOutput.source)
			return B_MEDIA_BAD_SOURCE;
		if (fOutput.destination != media_destination::null)
			return B_MEDIA_ALREADY_CONNECTED;
		if (!_Complete(format))
			return B_MEDIA_BAD_FORMAT;
		// The destination reserves the output while the connection is still being negotiated: a
		// second attempt gets B_MEDIA_ALREADY_CONNECTED. fConnected stays false until Connect()
		// reports success.
		fOutput.destination = where;
		fOutput.format = *format;
		*outSource = fOutput.source;
		snprintf(outName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
		return B_OK;
	}

	void Connect(status_t error, const media_source& source, const media_destination& destination,
		const media_format& format, char* ioName) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (source != fOutput.source)
			return;
		if (error != B_OK) {
			// Takes back the reservation made in PrepareToConnect(); otherwise the output would
			// refuse every later connection.
			fOutput.destination = media_destination::null;
			fGroup = nullptr;
			return;
		}
		fOutput.destination = destination;
		fOutput.format = format;
		fConnected = true;
		snprintf(ioName, B_MEDIA_NAME_LENGTH, "%s", fOutput.name);
		fChanged.notify_all();
	}

	void Disconnect(const media_source& what, const media_destination&) override
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (what != fOutput.source)
			return;
		// A null destination makes the output free for the next PrepareToConnect(), and
		// WaitForGroup() waits again for a new connection and group.
		fOutput.destination = media_destination::null;
		fConnected = false;
		fGroup = nullptr;
	}

	void LateNoticeReceived(const media_source&, bigtime_t, bigtime_t) override { }
	void EnableOutput(const media_source&, bool, int32*) override { }

private:
	// Replaces only the fields still left open and keeps what the other side has fixed; false
	// means that the format is not raw video.
	static bool _Complete(media_format* format)
	{
		if (format->type == B_MEDIA_UNKNOWN_TYPE)
			format->type = B_MEDIA_RAW_VIDEO;
		if (format->type != B_MEDIA_RAW_VIDEO)
			return false;
		media_video_display_info& display = format->u.raw_video.display;
		if (display.format == B_NO_COLOR_SPACE)
			display.format = B_RGB32;
		if (display.line_width == 0)
			display.line_width = 640;
		if (display.line_count == 0)
			display.line_count = 480;
		// Comes after the width is settled, as it is derived from it: a given width of 320 makes
		// 1280 bytes.
		if (display.bytes_per_row == 0)
			display.bytes_per_row = display.line_width * 4;
		return true;
	}

	std::mutex fLock;
	std::condition_variable fChanged;
	media_output fOutput;
	bool fConnected;
	BBufferGroup* fGroup;
	// Copies for the sending thread: written in WaitForGroup(), read in Send() without fLock.
	media_source fSendSource;
	media_destination fSendDestination;
};

#endif
