#include "Vix2Consumer.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include <Autolock.h>
#include <Buffer.h>
#include <BufferGroup.h>
#include <Region.h>
#include <Screen.h>
#include <TimeSource.h>
#include <TypeConstants.h>

#include "VUtility.h"
#include "Vix2Window.h"


Vix2Consumer::Vix2Consumer(float width, float height)
	: BMediaNode("Vix2Consumer"),
	  BBufferConsumer(B_MEDIA_RAW_VIDEO),
	  BMediaEventLooper(),
	  fBufferGroups(),
	  fRequestSem(-1),
	  fWindow(nullptr),
	  fInput(),
	  fClipData(nullptr),
	  fDirectInfo(),
	  fGroupLock(true),
	  fClipDataCount(0),
	  fDirectLive(false),
	  fSwitchSerial(0),
	  fAwaitedSwitch(0)
{
	AddNodeKind(B_PHYSICAL_OUTPUT);

	fRequestSem = create_sem(0, "Vix2");
	fClipData = new int16[kClipDataCount];

	BRect frame(0, 0, width, height);
	frame.OffsetBy(VUtility::StandardWindowLocation());
	fWindow = new Vix2Window(this, frame, "Vix2", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
		B_NOT_RESIZABLE | B_ASYNCHRONOUS_CONTROLS, B_CURRENT_WORKSPACE);
	// From here on the window's direct-access thread may call SwitchContext.
	fWindow->Show();
}


Vix2Consumer::~Vix2Consumer()
{
	delete_sem(fRequestSem);
	delete[] fClipData;
}


// #pragma mark - BBufferConsumer


status_t
Vix2Consumer::AcceptFormat(const media_destination& destination, media_format* format)
{
	if (destination != fInput.destination)
		return B_MEDIA_BAD_DESTINATION;

	if (format->type == B_MEDIA_UNKNOWN_TYPE)
		format->type = B_MEDIA_RAW_VIDEO;
	else if (format->type != B_MEDIA_RAW_VIDEO)
		return B_MEDIA_BAD_FORMAT;

	media_video_display_info& display = format->u.raw_video.display;
	color_space screenSpace = BScreen(B_MAIN_SCREEN_ID).ColorSpace();
	if (display.format == media_video_display_info::wildcard.format)
		display.format = screenSpace;
	else if (display.format != screenSpace)
		return B_MEDIA_BAD_FORMAT;

	// The frame buffer's real stride, so that the producer's lines land on
	// the screen's rows.
	display.bytes_per_row = fDirectInfo.bytes_per_row;
	return B_OK;
}


status_t
Vix2Consumer::GetNextInput(int32* cookie, media_input* outInput)
{
	if (cookie == nullptr || *cookie != 0)
		return B_BAD_INDEX;

	{
		BAutolock lock(fGroupLock);
		if (fInput.source == media_source::null) {
			fInput.node = Node();
			fInput.destination.port = ControlPort();
			fInput.destination.id = *cookie;
			fInput.format.type = B_MEDIA_RAW_VIDEO;
			fInput.format.u.raw_video = media_raw_video_format::wildcard;
			fInput.format.u.raw_video.display = media_video_display_info::wildcard;
			fInput.format.u.raw_video.display.format = BScreen(B_MAIN_SCREEN_ID).ColorSpace();
			fInput.format.u.raw_video.display.bytes_per_row = _RowWidth();
			snprintf(fInput.name, sizeof(fInput.name), "%s %ld", Name(), long(*cookie + 1));
		}
		// A move changes the connection's format under the lock.
		*outInput = fInput;
	}
	(*cookie)++;
	return B_OK;
}


void
Vix2Consumer::DisposeInputCookie(int32)
{
}


void
Vix2Consumer::BufferReceived(BBuffer* buffer)
{
	if (buffer == nullptr)
		return;

	if (RunState() == B_STOPPED) {
		buffer->Recycle();
		return;
	}

	// The pixels are on the screen already: the buffer only waits for its
	// time to be given back. Flushed unhandled, the queue recycles it.
	media_timed_event event(buffer->Header()->start_time, BTimedEventQueue::B_HANDLE_BUFFER, buffer,
		BTimedEventQueue::B_RECYCLE_BUFFER);
	EventQueue()->AddEvent(event);
}


void
Vix2Consumer::ProducerDataStatus(const media_destination&, int32, bigtime_t)
{
}


status_t
Vix2Consumer::GetLatencyFor(
	const media_destination& forWhom, bigtime_t* outLatency, media_node_id* outTimeSource)
{
	if (forWhom != fInput.destination)
		return B_MEDIA_BAD_DESTINATION;

	*outLatency = 0;
	BTimeSource* timeSource = TimeSource();
	*outTimeSource = timeSource != nullptr ? timeSource->ID() : 0;
	return B_OK;
}


status_t
Vix2Consumer::Connected(const media_source& producer, const media_destination& where,
	const media_format& withFormat, media_input* outInput)
{
	if (where != fInput.destination)
		return B_MEDIA_BAD_DESTINATION;
	if (fInput.source != media_source::null)
		return B_MEDIA_BAD_SOURCE;

	// The steps run even if locking fails.
	BAutolock lock(fGroupLock);
	fInput.node = Node();
	fInput.source = producer;
	fInput.format = withFormat;
	*outInput = fInput;

	// While the window is not shown, the frame buffer the snapshot names
	// may be gone (a mode change came meanwhile): the new connection paints
	// into buffers of the producer's own until the next start notice hands
	// it one in the screen there is.
	if (!fDirectLive)
		return B_OK;
	// A start notice that came while the connection was being agreed
	// (the window shown again after a mode change) names other rows than
	// the format has: the buffer's own rows are the measure, or the
	// producer paints the picture in the wrong stride, over other windows.
	// The same for where the buffer begins in the picture, when the window
	// reaches off the screen.
	bool formatChanged = _TakeBufferStride();
	media_video_display_info agreed = fInput.format.u.raw_video.display;
	CreateBufferGroup();
	const media_video_display_info& display = fInput.format.u.raw_video.display;
	formatChanged = formatChanged || display.pixel_offset != agreed.pixel_offset
		|| display.line_offset != agreed.line_offset;
	*outInput = fInput;
	int32 changeTag = 0;
	_HandOverBufferGroup(&changeTag);
	if (formatChanged)
		RequestFormatChange(fInput.source, fInput.destination, fInput.format, nullptr, &changeTag);
	// A new connection knows nothing of what is visible and would paint the
	// whole picture, over whatever covers the window or lies beyond a
	// smaller one, until the next clipping change: hand it the clipping
	// there is.
	if (fClipDataCount > 0) {
		SetVideoClippingFor(fInput.source, fInput.destination, fClipData, fClipDataCount,
			fInput.format.u.raw_video.display, nullptr, &changeTag);
	}
	return B_OK;
}


void
Vix2Consumer::Disconnected(const media_source& producer, const media_destination& where)
{
	// The steps run even if locking fails.
	BAutolock lock(fGroupLock);
	_FenceBufferGroups(producer, where);
	_FillFreeInput(false);
}


status_t
Vix2Consumer::FormatChanged(
	const media_source&, const media_destination&, int32, const media_format& format)
{
	BAutolock lock(fGroupLock);
	fInput.format = format;
	return B_OK;
}


status_t
Vix2Consumer::SeekTagRequested(const media_destination& destination, bigtime_t inTargetTime,
	uint32 inFlags, media_seek_tag* outSeekTag, bigtime_t* outTaggedTime, uint32* outFlags)
{
	return BBufferConsumer::SeekTagRequested(
		destination, inTargetTime, inFlags, outSeekTag, outTaggedTime, outFlags);
}


// #pragma mark - BMediaEventLooper


void
Vix2Consumer::HandleEvent(const media_timed_event* event, bigtime_t, bool)
{
	if (event == nullptr || event->type != BTimedEventQueue::B_HANDLE_BUFFER
		|| event->pointer == nullptr) {
		return;
	}
	static_cast<BBuffer*>(event->pointer)->Recycle();
}


void
Vix2Consumer::CleanUpEvent(const media_timed_event* event)
{
	BMediaEventLooper::CleanUpEvent(event);
}


bigtime_t
Vix2Consumer::OfflineTime()
{
	return BMediaEventLooper::OfflineTime();
}


void
Vix2Consumer::ControlLoop()
{
	BMediaEventLooper::ControlLoop();
}


// #pragma mark - BMediaNode


port_id
Vix2Consumer::ControlPort() const
{
	return BMediaNode::ControlPort();
}


BMediaAddOn*
Vix2Consumer::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = 0;
	return nullptr;
}


void
Vix2Consumer::Start(bigtime_t performanceTime)
{
	BMediaEventLooper::Start(performanceTime);
}


void
Vix2Consumer::Stop(bigtime_t performanceTime, bool immediate)
{
	BMediaEventLooper::Stop(performanceTime, immediate);
}


void
Vix2Consumer::Seek(bigtime_t mediaTime, bigtime_t performanceTime)
{
	BMediaEventLooper::Seek(mediaTime, performanceTime);
}


void
Vix2Consumer::SetRunMode(run_mode mode)
{
	BMediaEventLooper::SetRunMode(mode);
}


void
Vix2Consumer::TimeWarp(bigtime_t atRealTime, bigtime_t toPerformanceTime)
{
	BMediaEventLooper::TimeWarp(atRealTime, toPerformanceTime);
}


void
Vix2Consumer::Preroll()
{
	BMediaNode::Preroll();
}


void
Vix2Consumer::SetTimeSource(BTimeSource* timeSource)
{
	BMediaNode::SetTimeSource(timeSource);
}


status_t
Vix2Consumer::HandleMessage(int32 message, const void* data, size_t size)
{
	return BBufferConsumer::HandleMessage(message, data, size);
}


status_t
Vix2Consumer::RequestCompleted(const media_request_info& info)
{
	// A hand-over of buffers, or a fence: the producer has let go of the
	// groups it was handed before, unless it refused the hand-over.
	if (info.what == media_request_info::B_SET_OUTPUT_BUFFERS_FOR) {
		uintptr_t serial = reinterpret_cast<uintptr_t>(info.user_data);
		if (info.status == B_OK)
			fBufferGroups.Answered(serial);
		else
			fBufferGroups.Refused(serial);
		return BMediaNode::RequestCompleted(info);
	}
	// Only the output switches carry user data besides: their number. This
	// must never block.
	uintptr_t serial = reinterpret_cast<uintptr_t>(info.user_data);
	if (serial != 0 && fRequestSem > 0 && fAwaitedSwitch.compare_exchange_strong(serial, 0))
		release_sem(fRequestSem);
	return BMediaNode::RequestCompleted(info);
}


status_t
Vix2Consumer::DeleteHook(BMediaNode* node)
{
	if (fWindow != nullptr && fWindow->Lock()) {
		fWindow->Quit();
		fWindow = nullptr;
	}
	{
		BAutolock lock(fGroupLock);
		DeleteBufferGroup();
	}
	return BMediaEventLooper::DeleteHook(node);
}


void
Vix2Consumer::NodeRegistered()
{
	_FillFreeInput(true);
	BMediaEventLooper::NodeRegistered();
}


status_t
Vix2Consumer::GetNodeAttributes(media_node_attribute* outAttributes, size_t inMaxCount)
{
	return BMediaNode::GetNodeAttributes(outAttributes, inMaxCount);
}


status_t
Vix2Consumer::AddTimer(bigtime_t atPerformanceTime, int32 cookie)
{
	return BMediaEventLooper::AddTimer(atPerformanceTime, cookie);
}


media_format
Vix2Consumer::UpdateMediaFormat()
{
	BAutolock lock(fGroupLock);
	return fInput.format;
}


int32
Vix2Consumer::CountBufferGroups()
{
	return fBufferGroups.CountGroups();
}


// #pragma mark - Direct output


void
Vix2Consumer::SwitchContext(direct_buffer_info* info)
{
	while (!fDirectInfo.Lock()) {
	}

	fDirectInfo.Set(*info);
	switch (info->buffer_state & B_DIRECT_MODE_MASK) {
		case B_DIRECT_START:
			_SetDirectLive(true);
			DirectModify(info);
			_PaintBlackUnlessConnected(info);
			_StartUnlessReset(info);
			break;
		case B_DIRECT_STOP:
			_SetDirectLive(false);
			StopProducerOutput();
			break;
		case B_DIRECT_MODIFY:
			StopProducerOutput();
			_SetDirectLive(true);
			DirectModify(info);
			_PaintBlackUnlessConnected(info);
			_StartUnlessReset(info);
			break;
		default:
			break;
	}

	fDirectInfo.Unlock();
}


void
Vix2Consumer::DirectModify(direct_buffer_info* info)
{
	int32 changeTag = 0;
	if ((info->buffer_state & (B_BUFFER_RESIZED | B_BUFFER_MOVED | B_BUFFER_RESET)) != 0) {
		// The steps run even if locking fails.
		BAutolock lock(fGroupLock);
		// A connection made while the window was not shown took its row
		// stride from the frame buffer of an earlier mode: the producer
		// would paint the new one in slanted stripes, over other windows.
		// The buffer's own rows are the measure.
		_TakeBufferStride();
		CreateBufferGroup();
		_HandOverBufferGroup(&changeTag);
		// The format unchanged, so that the producer takes up the new buffer.
		RequestFormatChange(
			fInput.source, fInput.destination, UpdateMediaFormat(), nullptr, &changeTag);
	}

	if ((info->buffer_state & B_CLIPPING_MODIFIED) != 0) {
		BRegion region;
		BPoint origin(fDirectInfo.window_frame.left, fDirectInfo.window_frame.top);
		fWindow->GetClippingRegion(&region, &origin);

		// The clip data is kept for the next connection too (see
		// Connected()), so it changes only under fGroupLock.
		BAutolock lock(fGroupLock);
		// Two values of room are kept back for the re-basing below.
		int32 format = B_CLIP_SHORT_RUNS;
		int32 size = (kClipDataCount - 2) * int32(sizeof(int16));
		RegionToClipData(&region, &format, &size, fClipData);
		if (size >= 2 * int32(sizeof(int16)) && (fClipData[0] != 0 || fClipData[1] != 0))
			ClipDataOffsetTo(fClipData, &size, B_ORIGIN);
		fClipDataCount = size / 2;

		SetVideoClippingFor(fInput.source, fInput.destination, fClipData, fClipDataCount,
			fInput.format.u.raw_video.display, nullptr, &changeTag);
	}
}


status_t
Vix2Consumer::CreateBufferGroup()
{
	// Called under fGroupLock: the connection's format goes with the buffer.
	BBufferGroup* group = new BBufferGroup();
	fBufferGroups.Replace(group);

	// Read once each: off the direct-access thread these fields can change
	// under the reader.
	uint8* bits = static_cast<uint8*>(fDirectInfo.bits.load());
	int32 bytesPerRow = fDirectInfo.bytes_per_row;
	uint32 bitsPerPixel = fDirectInfo.bits_per_pixel;
	clipping_rect bounds = fDirectInfo.window_bounds;

	buffer_clone_info cloneInfo;
	cloneInfo.buffer = 0;
	cloneInfo.area = area_for(bits);
	cloneInfo.offset = 0;
	cloneInfo.size = 0;
	cloneInfo.flags = 0;

	// The buffer begins at the first of the content's pixels on the
	// screen: where the content reaches above or left of the screen, its
	// top-left pixel lies before the frame buffer, outside the area. The
	// connection's format tells the producer which of the picture's pixels
	// that is; a free input leaves it open.
	int32 firstPixel = max_c(0, -bounds.left);
	int32 firstLine = max_c(0, -bounds.top);
	if (fInput.source != media_source::null) {
		media_video_display_info& display = fInput.format.u.raw_video.display;
		display.pixel_offset = uint32(firstPixel);
		display.line_offset = uint32(firstLine);
	}

	area_info areaInfo;
	status_t status = get_area_info(cloneInfo.area, &areaInfo);
	if (status == B_OK) {
		// That pixel's byte, from the area's start.
		cloneInfo.offset = size_t((bits - static_cast<uint8*>(areaInfo.address))
			+ int64(bytesPerRow) * (bounds.top + firstLine)
			+ int64(bitsPerPixel / 8) * (bounds.left + firstPixel));
		cloneInfo.size = areaInfo.size;
	}
	group->AddBuffer(cloneInfo);
	return status;
}


status_t
Vix2Consumer::DeleteBufferGroup()
{
	fBufferGroups.DeleteAll();
	return B_OK;
}


void
Vix2Consumer::ClipDataOffsetTo(int16* data, int32* ioSize, BPoint origin)
{
	int16 dx = int16(int32(data[0] - origin.x));
	int32 dy = int32(data[1] - origin.y);
	int32 count = *ioSize / 2;

	std::vector<int16> rebased;
	rebased.reserve(count + 2);
	rebased.push_back(int16(int32(origin.x)));
	rebased.push_back(int16(int32(origin.y)));
	if (origin.y < data[1]) {
		// The lines between the new origin and the old first line.
		rebased.push_back(0);
		rebased.push_back(int16(1 - dy));
	}

	for (int32 i = 2; i < count; i++) {
		int16 n = data[i];
		rebased.push_back(n);
		if (n > 0) {
			// Never past the data's end, whatever a count claims.
			int32 pairs = min_c(int32(n / 2), (count - i - 1) / 2);
			for (int32 k = 0; k < pairs; k++) {
				rebased.push_back(int16(data[i + 1 + 2 * k] + dx));
				rebased.push_back(int16(data[i + 2 + 2 * k] + dx));
			}
			i += n;
		}
	}

	memcpy(data, rebased.data(), rebased.size() * sizeof(int16));
	*ioSize = int32(rebased.size() * sizeof(int16));
}


void
Vix2Consumer::StopProducerOutput()
{
	_SetProducerOutput(false);
}


void
Vix2Consumer::StartProducerOutput()
{
	_SetProducerOutput(true);
}


// #pragma mark - Private


void
Vix2Consumer::_StartUnlessReset(direct_buffer_info* info)
{
	// After a change of screen mode the connection's colour space and row
	// stride are those of the old frame buffer: painting on with them would
	// scatter the picture over the new one. The output stays off until the
	// application's new connection brings the new format.
	if ((info->buffer_state & B_BUFFER_RESET) == 0)
		StartProducerOutput();
}


void
Vix2Consumer::_PaintBlackUnlessConnected(direct_buffer_info* info)
{
	if ((info->buffer_state & (B_CLIPPING_MODIFIED | B_BUFFER_RESIZED | B_BUFFER_MOVED)) == 0)
		return;
	// Held while painting, so that a connection being made meanwhile
	// reaches its producer only afterwards: the producer paints last.
	BAutolock lock(fGroupLock);
	if (fInput.source != media_source::null)
		return;

	uint8* bits = static_cast<uint8*>(fDirectInfo.bits.load());
	int32 bytesPerRow = fDirectInfo.bytes_per_row;
	int32 pixelSize = int32(fDirectInfo.bits_per_pixel + 7) / 8;
	if (bits == nullptr || bytesPerRow <= 0 || pixelSize < 1 || pixelSize > 4)
		return;
	// Black as the producers paint it: all colour bits clear, alpha full,
	// and the palette's own index for black.
	uint8 black[4] = { 0, 0, 0, 0 };
	if (fDirectInfo.pixel_format == B_CMAP8)
		black[0] = system_colors()->index_map[0];
	else if (pixelSize == 4)
		black[3] = 0xff;
	clipping_rect bounds = fDirectInfo.window_bounds;
	std::vector<uint8> row;
	for (uint32 i = 0; i < fDirectInfo.clip_list_count; i++) {
		clipping_rect rect = fDirectInfo.clip_list[i];
		rect.left = max_c(rect.left, bounds.left);
		rect.top = max_c(rect.top, bounds.top);
		rect.right = min_c(rect.right, bounds.right);
		rect.bottom = min_c(rect.bottom, bounds.bottom);
		if (rect.left < 0 || rect.top < 0 || rect.right < rect.left)
			continue;
		size_t rowBytes = size_t(rect.right - rect.left + 1) * pixelSize;
		while (row.size() < rowBytes)
			row.insert(row.end(), black, black + pixelSize);
		for (int32 y = rect.top; y <= rect.bottom; y++) {
			memcpy(
				bits + int64(y) * bytesPerRow + int64(rect.left) * pixelSize, row.data(), rowBytes);
		}
	}
}


bool
Vix2Consumer::_TakeBufferStride()
{
	// Called under fGroupLock.
	if (fInput.source == media_source::null)
		return false;
	uint32 bytesPerRow = uint32(int32(fDirectInfo.bytes_per_row));
	uint32& stride = fInput.format.u.raw_video.display.bytes_per_row;
	if (stride == bytesPerRow)
		return false;
	stride = bytesPerRow;
	return true;
}


void
Vix2Consumer::_HandOverBufferGroup(int32* changeTag)
{
	// Called under fGroupLock.
	uintptr_t serial = fBufferGroups.HandOver(fInput.source);
	if (SetOutputBuffersFor(fInput.source, fInput.destination, fBufferGroups.Current(),
			reinterpret_cast<void*>(serial), changeTag, true)
		!= B_OK) {
		fBufferGroups.Unsent(serial);
	}
}


void
Vix2Consumer::_FenceBufferGroups(const media_source& producer, const media_destination& where)
{
	// Called under fGroupLock. The producer has been told of the
	// disconnection before this; it answers the fence once it has let go
	// of everything. A fence that finds the producer's port closed finds a
	// node whose control thread has ended; a full port, one that may still
	// be painting, whose groups are kept.
	uintptr_t serial = fBufferGroups.Fence(producer);
	int32 changeTag = 0;
	status_t status = SetOutputBuffersFor(
		producer, where, nullptr, reinterpret_cast<void*>(serial), &changeTag, true);
	if (status == B_TIMED_OUT)
		fBufferGroups.Unsent(serial);
	else if (status != B_OK)
		fBufferGroups.Answered(serial);
}


void
Vix2Consumer::_SetDirectLive(bool live)
{
	BAutolock lock(fGroupLock);
	fDirectLive = live;
}


void
Vix2Consumer::_SetProducerOutput(bool enabled)
{
	media_input input;
	{
		BAutolock lock(fGroupLock);
		input = fInput;
	}

	if (++fSwitchSerial == 0)
		fSwitchSerial++;
	uintptr_t serial = fSwitchSerial;
	// Only switching off is waited for: the screen is taken from the
	// producer, and the server may change it only once the producer has
	// stopped painting there. Switching on is a message on the same port as
	// everything after it, so the next switch off still waits behind it,
	// and its completion, awaited by no one, releases nothing.
	fAwaitedSwitch = enabled ? 0 : serial;

	int32 changeTag = 0;
	status_t status = SetOutputEnabled(
		input.source, input.destination, enabled, reinterpret_cast<void*>(serial), &changeTag);
	if (status != B_OK) {
		fAwaitedSwitch = 0;
		return;
	}
	if (enabled)
		return;

	// Bounded, so that a producer that never answers cannot hold the
	// direct-access thread, and with it the screen.
	if (acquire_sem_etc(fRequestSem, 1, B_RELATIVE_TIMEOUT, kAcknowledgeTimeout) == B_OK)
		return;

	// Given up. If the completion took the wait first, its release is on
	// its way and must not be left for the next switch to find.
	uintptr_t expected = serial;
	if (!fAwaitedSwitch.compare_exchange_strong(expected, 0))
		acquire_sem_etc(fRequestSem, 1, B_RELATIVE_TIMEOUT, kAcknowledgeTimeout);
}


void
Vix2Consumer::_FillFreeInput(bool withScreenValues)
{
	BAutolock lock(fGroupLock);
	fInput.node = Node();
	fInput.source = media_source::null;
	fInput.destination.port = ControlPort();
	fInput.destination.id = 0;
	fInput.format.type = B_MEDIA_RAW_VIDEO;
	fInput.format.user_data_type = B_ANY_TYPE;
	memset(fInput.format.user_data, 0, sizeof(fInput.format.user_data));
	fInput.format.u.raw_video = media_raw_video_format::wildcard;
	fInput.format.u.raw_video.display = media_video_display_info::wildcard;
	if (withScreenValues) {
		fInput.format.u.raw_video.display.format = BScreen(B_MAIN_SCREEN_ID).ColorSpace();
		fInput.format.u.raw_video.display.bytes_per_row = _RowWidth();
	}
	snprintf(fInput.name, sizeof(fInput.name), "%s", Name());
}


uint32
Vix2Consumer::_RowWidth() const
{
	// The frame buffer's own rows, as the latest notice named them: they
	// may be padded.
	int32 bytesPerRow = fDirectInfo.bytes_per_row;
	if (bytesPerRow > 0)
		return uint32(bytesPerRow);

	// Before the first notice, a guess from the screen's width, which the
	// buffer's rows correct once the window shows.
	BScreen screen(B_MAIN_SCREEN_ID);
	size_t pixelChunk = 0;
	size_t rowAlignment = 0;
	size_t pixelsPerChunk = 0;
	get_pixel_size_for(screen.ColorSpace(), &pixelChunk, &rowAlignment, &pixelsPerChunk);
	// An unknown colour space gives no row width rather than a division by
	// zero.
	if (pixelsPerChunk == 0)
		return 0;

	BRect frame = screen.Frame();
	uint32 width = uint32(int32(ceilf(frame.right - frame.left)));
	return uint32((width + 1) * pixelChunk / pixelsPerChunk);
}
