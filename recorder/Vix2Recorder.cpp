/*
 * Consumes video on two inputs, raw pictures and an encoded stream, and passes it on for keeping.
 * Each buffer is matched to its input, copied for the picture saver if a picture was ordered, then
 * offered to the recording, and recycled here when that declines it. The connection calls keep
 * each input's source and format in fInputs under fLock. An input that stops, disconnects or
 * changes its format ends the recording it feeds.
 */
#include "Vix2Recorder.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include <Autolock.h>
#include <Bitmap.h>
#include <Buffer.h>
#include <Message.h>
#include <TimeSource.h>

#include "VPictureSaver.h"
#include "VRecorderOrders.h"


namespace {

const char* const kInputNames[] = { "pictures", "stream" };

} // namespace


Vix2Recorder::Vix2Recorder(const BMessenger& saver, std::shared_ptr<VRecorderOrders> orders)
	: BMediaNode("Vix2Recorder"),
	  BBufferConsumer(B_MEDIA_RAW_VIDEO),
	  BMediaEventLooper(),
	  fLock("recorder"),
	  fSaver(saver),
	  fOrders(std::move(orders))
{
}


Vix2Recorder::~Vix2Recorder()
{
	// The control thread hands buffers on; it ends first.
	Quit();
}


BMediaAddOn*
Vix2Recorder::AddOn(int32* internalID) const
{
	if (internalID != nullptr)
		*internalID = 0;
	return nullptr;
}


media_input
Vix2Recorder::_Input(int32 which)
{
	BAutolock locker(fLock);
	if (which != kPicturesInput && which != kStreamInput)
		return media_input();
	return fInputs[which];
}


void
Vix2Recorder::NodeRegistered()
{
	{
		BAutolock locker(fLock);
		// Filled here and not in the constructor, as the node has its ID only once registered. The
		// index doubles as the destination's id, which BufferReceived() relies on.
		for (int32 i = 0; i < 2; i++) {
			media_input& input = fInputs[i];
			input.node = Node();
			input.source = media_source::null;
			input.destination = media_destination(ControlPort(), i);
			input.format = media_format();
			input.format.type = i == kPicturesInput ? B_MEDIA_RAW_VIDEO : B_MEDIA_ENCODED_VIDEO;
			if (i == kPicturesInput)
				input.format.u.raw_video.display.format = B_RGB32;
			snprintf(input.name, sizeof(input.name), "%s", kInputNames[i]);
		}
	}
	BMediaEventLooper::NodeRegistered();
}


status_t
Vix2Recorder::HandleMessage(int32 message, const void* data, size_t size)
{
	return BBufferConsumer::HandleMessage(message, data, size);
}


// Callers hold fLock. Gives -1 for a destination that is neither input's.
int32
Vix2Recorder::_InputFor(const media_destination& destination) const
{
	for (int32 i = 0; i < 2; i++) {
		if (destination == fInputs[i].destination)
			return i;
	}
	return -1;
}


status_t
Vix2Recorder::AcceptFormat(const media_destination& destination, media_format* format)
{
	int32 which;
	{
		BAutolock locker(fLock);
		which = _InputFor(destination);
	}
	if (which < 0)
		return B_MEDIA_BAD_DESTINATION;
	if (which == kStreamInput) {
		if (format->type == B_MEDIA_UNKNOWN_TYPE)
			format->type = B_MEDIA_ENCODED_VIDEO;
		if (format->type != B_MEDIA_ENCODED_VIDEO)
			return B_MEDIA_BAD_FORMAT;
		return B_OK;
	}
	if (format->type == B_MEDIA_UNKNOWN_TYPE)
		format->type = B_MEDIA_RAW_VIDEO;
	color_space& space = format->u.raw_video.display.format;
	if (format->type != B_MEDIA_RAW_VIDEO || (space != B_NO_COLOR_SPACE && space != B_RGB32))
		return B_MEDIA_BAD_FORMAT;
	// _SavePicture() copies four bytes a pixel, so an open color space is settled as B_RGB32 here
	// and any other was refused above.
	space = B_RGB32;
	return B_OK;
}


status_t
Vix2Recorder::GetNextInput(int32* cookie, media_input* outInput)
{
	// The cookie is the next index: 0 and 1 give the inputs, and the third call, with 2, ends the
	// walk.
	if (cookie == nullptr || outInput == nullptr || *cookie < 0 || *cookie > 1)
		return B_BAD_INDEX;
	*outInput = _Input(*cookie);
	(*cookie)++;
	return B_OK;
}


void
Vix2Recorder::DisposeInputCookie(int32)
{
}


void
Vix2Recorder::BufferReceived(BBuffer* buffer)
{
	int32 which = -1;
	for (int32 i = 0; i < 2; i++) {
		// The header carries the destination's id alone, without its port. A buffer that matches
		// neither input leaves -1 and is just recycled.
		if (buffer->Header()->destination == fInputs[i].destination.id)
			which = i;
	}
	// The copy comes before Record(): once the recording has the buffer, its writer may recycle it
	// at any moment.
	if (which == kPicturesInput)
		_SavePicture(buffer);
	if (which < 0 || !fOrders->Record(buffer, which))
		buffer->Recycle();
}


void
Vix2Recorder::_SavePicture(BBuffer* buffer)
{
	std::string source;
	if (!fOrders->TakePictureOrder(&source))
		return;
	media_video_display_info display = _Input(kPicturesInput).format.u.raw_video.display;
	const media_header* header = buffer->Header();
	// The lesser of what the header claims and what the buffer holds. For 640 by 480 with rows of
	// 2560 bytes, the check below wants 1228800.
	size_t size = std::min<size_t>(header->size_used, buffer->SizeAvailable());
	if (display.line_width == 0 || display.line_count == 0
		|| size < size_t(display.bytes_per_row) * display.line_count) {
		return;
	}
	// BRect includes its right and bottom edges, hence the - 1: 640 by 480 is (0, 0, 639, 479).
	BBitmap* picture
		= new BBitmap(BRect(0, 0, display.line_width - 1, display.line_count - 1), B_RGB32);
	if (picture->InitCheck() != B_OK) {
		delete picture;
		return;
	}
	const uint8* from = static_cast<const uint8*>(buffer->Data());
	uint8* to = static_cast<uint8*>(picture->Bits());
	// Row by row, since the source and the bitmap may pad their rows differently; only the visible
	// pixels are copied.
	for (uint32 y = 0; y < display.line_count; y++) {
		memcpy(to + size_t(y) * picture->BytesPerRow(), from + size_t(y) * display.bytes_per_row,
			size_t(display.line_width) * 4);
	}
	BMessage save = VPictureSaver::MakeSave(picture, source.c_str());
	if (fSaver.SendMessage(&save) != B_OK)
		delete picture;
}


void
Vix2Recorder::ProducerDataStatus(const media_destination& forWhom, int32 status, bigtime_t)
{
	if (status != B_PRODUCER_STOPPED && status != B_DATA_NOT_AVAILABLE)
		return;
	int32 which;
	{
		BAutolock locker(fLock);
		which = _InputFor(forWhom);
	}
	// An unknown destination gives -1, which matches no recording's input, so nothing ends.
	fOrders->EndRecordingFrom(which, status);
}


status_t
Vix2Recorder::GetLatencyFor(
	const media_destination&, bigtime_t* outLatency, media_node_id* outTimeSource)
{
	*outLatency = 0;
	*outTimeSource = TimeSource()->ID();
	return B_OK;
}


status_t
Vix2Recorder::Connected(const media_source& producer, const media_destination& where,
	const media_format& withFormat, media_input* outInput)
{
	BAutolock locker(fLock);
	int32 which = _InputFor(where);
	if (which < 0)
		return B_MEDIA_BAD_DESTINATION;
	// Each input takes one producer at a time; a null source marks it free.
	if (fInputs[which].source != media_source::null)
		return B_MEDIA_ALREADY_CONNECTED;
	fInputs[which].source = producer;
	fInputs[which].format = withFormat;
	*outInput = fInputs[which];
	return B_OK;
}


void
Vix2Recorder::Disconnected(const media_source& producer, const media_destination& where)
{
	// Held across EndRecordingFrom(), so the orders' lock is taken inside this one. Nothing in the
	// orders calls back into the node.
	BAutolock locker(fLock);
	int32 which = _InputFor(where);
	if (which < 0 || fInputs[which].source != producer)
		return;
	// A recording still fed from here lost its source (it was deleted
	// under the program).
	fOrders->EndRecordingFrom(which, B_MEDIA_NOT_CONNECTED);
	fInputs[which].source = media_source::null;
	// Back to the open format of its type; the destination stays, ready for the next connection.
	fInputs[which].format = media_format();
	fInputs[which].format.type
		= which == kPicturesInput ? B_MEDIA_RAW_VIDEO : B_MEDIA_ENCODED_VIDEO;
}


status_t
Vix2Recorder::FormatChanged(
	const media_source&, const media_destination& consumer, int32, const media_format& format)
{
	BAutolock locker(fLock);
	int32 which = _InputFor(consumer);
	if (which < 0)
		return B_MEDIA_BAD_DESTINATION;
	// A recording cannot change its pictures half-way.
	fOrders->EndRecordingFrom(which, B_DATA_NOT_AVAILABLE);
	// _SavePicture() reads its row length and size from here, so later buffers are copied by the
	// new layout.
	fInputs[which].format = format;
	return B_OK;
}


// Empty because BufferReceived() deals with buffers as they arrive and queues no events.
void
Vix2Recorder::HandleEvent(const media_timed_event*, bigtime_t, bool)
{
}
