/*
 * Builds the path a picture takes in a test: the producer paints into memory that this process
 * also has mapped, a TestConsumer counts the buffer, and the test compares the bytes left there.
 * Connect() makes the area, the buffer group, the consumer and the connection, so it has to
 * succeed before clipping, starting, wiping or looking at pixels. Waiting combines the consumer's
 * semaphore with its running count, from which the buffers of the connection itself are taken off.
 * The parameter calls need only the roster and the producer, and fetch a new web each time, which
 * they delete before returning.
 */
#include "CaptureRig.h"

#include <string.h>

#include <gtest/gtest.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <MediaRoster.h>
#include <ParameterWeb.h>
#include <Region.h>
#include <TimeSource.h>

#include "MediaTestNodes.h"
#include "PixelFormat.h"
#include "VideoFrameConverter.h"
#include "VideoFrameTestKit.h"


CaptureRig::CaptureRig(BMediaRoster* roster, const media_node& producer)
	: fRoster(roster),
	  fProducer(producer),
	  fConsumer(nullptr),
	  fGroup(nullptr),
	  fArea(-1),
	  fBits(nullptr),
	  fSpace(B_RGB32),
	  fWidth(0),
	  fHeight(0),
	  fStride(0),
	  fSize(0),
	  fReceivedBefore(0),
	  fConnected(false)
{
}


CaptureRig::~CaptureRig()
{
	Disconnect();
	// The connection is gone by now, so the node can be released. The area goes last, because the
	// group's buffer lies in it.
	if (fConsumer != nullptr)
		fRoster->ReleaseNode(fConsumer->Node());
	delete fGroup;
	if (fArea >= 0)
		delete_area(fArea);
}


bool
CaptureRig::Connect(color_space space, uint32 width, uint32 height)
{
	fSpace = space;
	fWidth = width;
	fHeight = height;
	int32 pixelSize = PixelFormat::BytesPerPixel(space);
	// Eight spare pixels end each line: at a width of 320 and 4 bytes a pixel the stride is 328 *
	// 4 = 1312 bytes, 32 of them guard bytes.
	fStride = (width + 8) * pixelSize;
	// create_area() takes only whole pages, so the size is rounded up: 1312 * 240 = 314880 bytes
	// become 77 pages of 4096, or 315392 bytes.
	fSize = (size_t(fStride) * height + B_PAGE_SIZE - 1) / B_PAGE_SIZE * B_PAGE_SIZE;
	void* address = nullptr;
	fArea = create_area(
		"capture rig", &address, B_ANY_ADDRESS, fSize, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	EXPECT_GE(fArea, 0);
	if (fArea < 0)
		return false;
	fBits = static_cast<uint8*>(address);
	memset(fBits, kUntouched, fSize);
	fGroup = new BBufferGroup;
	buffer_clone_info clone;
	clone.area = fArea;
	clone.offset = 0;
	// The buffer covers the lines alone, not what rounding up to a page added.
	clone.size = size_t(fStride) * height;
	EXPECT_EQ(B_OK, fGroup->AddBuffer(clone));

	fConsumer = new TestConsumer(space, fStride, fGroup);
	EXPECT_EQ(B_OK, fRoster->RegisterNode(fConsumer));
	int32 count = 0;
	EXPECT_EQ(B_OK, fRoster->GetFreeOutputsFor(fProducer, &fOutput, 1, &count));
	EXPECT_EQ(B_OK, fRoster->GetFreeInputsFor(fConsumer->Node(), &fInput, 1, &count));
	media_format format;
	format.type = B_MEDIA_RAW_VIDEO;
	format.u.raw_video = media_raw_video_format::wildcard;
	format.u.raw_video.display.format = space;
	format.u.raw_video.display.line_width = width;
	format.u.raw_video.display.line_count = height;
	status_t status
		= fRoster->Connect(fOutput.source, fInput.destination, &format, &fOutput, &fInput);
	EXPECT_EQ(B_OK, status);
	// Disconnect() goes by this flag, so after a refused connection it does nothing.
	fConnected = status == B_OK;
	if (!fConnected)
		return false;

	// fReceivedBefore is still 0 here, so the first buffer of the connection ends this wait.
	bool black = WaitForFrameAfter(0);
	EXPECT_TRUE(black) << "nothing shown before the first frame";
	// Both loops stop at the first pixel that is not black, so a wrong picture gives one failure
	// and not one for each pixel.
	for (uint32 y = 0; y < height && black; y++) {
		for (uint32 x = 0; x < width && black; x++) {
			rgb_color color = ColorAt(x, y);
			black = color.red == 0 && color.green == 0 && color.blue == 0;
			EXPECT_TRUE(black) << "at " << x << ", " << y;
		}
	}
	// Nothing is painted again while the buffer is wiped: the picture
	// shows already, and the node is not started yet.
	WaitUntilBufferIsBack();
	Wipe();
	fReceivedBefore = fConsumer->fReceived.load();
	return black;
}


bool
CaptureRig::Clip(const BRegion& visible)
{
	int16 clip[512];
	int32 clipFormat = B_CLIP_SHORT_RUNS;
	int32 clipSize = sizeof(clip);
	EXPECT_EQ(B_OK, BBufferConsumer::RegionToClipData(&visible, &clipFormat, &clipSize, clip));
	// The region's data is measured in bytes, but SendClipping() is given the number of 16-bit
	// values, hence the half.
	EXPECT_EQ(B_OK, fConsumer->SendClipping(clip, clipSize / 2, nullptr));
	media_request_info info;
	// The request is answered later; frames looked at before the answer might still be painted
	// with the old clipping.
	bool completed = fConsumer->WaitForCompletion(&info);
	EXPECT_TRUE(completed);
	return completed;
}


bool
CaptureRig::Start()
{
	BTimeSource* timeSource = fRoster->MakeTimeSourceFor(fProducer);
	EXPECT_NE(nullptr, timeSource);
	if (timeSource == nullptr)
		return false;
	// Both nodes get the same start time, 5 ms ahead, so that it has not passed when they are
	// told.
	bigtime_t start = timeSource->Now() + 5000;
	timeSource->Release();
	status_t producer = fRoster->StartNode(fProducer, start);
	status_t consumer = fRoster->StartNode(fConsumer->Node(), start);
	EXPECT_EQ(B_OK, producer);
	EXPECT_EQ(B_OK, consumer);
	return producer == B_OK && consumer == B_OK;
}


bool
CaptureRig::WaitForFrameAfter(int32 count, bigtime_t timeout)
{
	// Every buffer releases the consumer's semaphore once; those that came
	// before are counted, not waited for.
	while (Received() <= count) {
		// The timeout holds for each wait, not for the whole call: releases left over from earlier
		// buffers each take one more turn.
		if (!fConsumer->WaitForBuffer(timeout))
			return false;
	}
	return true;
}


bool
CaptureRig::WaitUntilBufferIsBack()
{
	// The group has a single buffer, so getting it proves that nobody else holds it. Size 0
	// accepts it whatever its size, and the wait ends after 30 seconds.
	BBuffer* buffer = fGroup != nullptr ? fGroup->RequestBuffer(size_t(0), 30000000) : nullptr;
	if (buffer == nullptr)
		return false;
	buffer->Recycle();
	return true;
}


void
CaptureRig::Wipe()
{
	memset(fBits, kUntouched, fSize);
}


void
CaptureRig::WatchBuffers(std::function<void()> watcher)
{
	// The watcher is captured by value, so it may outlive the caller's own copy.
	fConsumer->WatchBuffers([watcher](const BBuffer*) { watcher(); });
}


bigtime_t
CaptureRig::LastStartTime() const
{
	return fConsumer != nullptr ? fConsumer->fLastStartTime.load() : 0;
}


void
CaptureRig::Disconnect()
{
	if (!fConnected)
		return;
	// Cleared first, so that the destructor does not disconnect again after a test has done so.
	fConnected = false;
	fRoster->Disconnect(fProducer.node, fOutput.source, fConsumer->ID(), fInput.destination);
}


int32
CaptureRig::Received() const
{
	return fConsumer != nullptr ? fConsumer->fReceived.load() - fReceivedBefore : 0;
}


const uint8*
CaptureRig::Pixel(int32 x, int32 y) const
{
	// With a stride of 1312 and 4 bytes a pixel, pixel (10, 2) is at 2 * 1312 + 10 * 4 = 2664.
	// Nothing checks the range: x from fWidth to fWidth + 7 reaches the guard bytes of the line.
	return fBits + size_t(y) * fStride + size_t(x) * PixelFormat::BytesPerPixel(fSpace);
}


bool
CaptureRig::Untouched(int32 x, int32 y) const
{
	for (int32 i = 0; i < PixelFormat::BytesPerPixel(fSpace); i++) {
		if (Pixel(x, y)[i] != kUntouched)
			return false;
	}
	return true;
}


rgb_color
CaptureRig::ColorAt(int32 x, int32 y) const
{
	return VideoFrameTestKit::ReadPixel(Pixel(x, y), fSpace);
}


// The parameter found belongs to the web and is gone once the web is deleted.
BParameter*
CaptureRig::_Find(BParameterWeb* web, int32 id) const
{
	for (int32 i = 0; i < web->CountParameters(); i++) {
		if (web->ParameterAt(i)->ID() == id)
			return web->ParameterAt(i);
	}
	return nullptr;
}


int32
CaptureRig::ParameterNamed(const char* name)
{
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fProducer, &web));
	int32 id = -1;
	// The search runs to the end, so of several parameters with the same name the last one counts.
	for (int32 i = 0; web != nullptr && i < web->CountParameters(); i++) {
		if (strcmp(web->ParameterAt(i)->Name(), name) == 0)
			id = web->ParameterAt(i)->ID();
	}
	delete web;
	return id;
}


int32
CaptureRig::ItemNamed(int32 id, const char* name)
{
	// Stays -1 when no item has the name, or when `id` is not a discrete parameter.
	int32 found = -1;
	_WithDiscrete(id, [&](BDiscreteParameter* parameter) {
		for (int32 i = 0; i < parameter->CountItems(); i++) {
			if (strcmp(parameter->ItemNameAt(i), name) == 0)
				found = parameter->ItemValueAt(i);
		}
	});
	return found;
}


int32
CaptureRig::CountItems(int32 id)
{
	int32 count = 0;
	_WithDiscrete(id, [&](BDiscreteParameter* parameter) { count = parameter->CountItems(); });
	return count;
}


int32
CaptureRig::ChosenItem(int32 id)
{
	int32 value;
	size_t size = sizeof(value);
	// The size is checked too, so that `value` is used only when all of it was filled in.
	return GetValue(id, &value, &size) && size == sizeof(value) ? value : -1;
}


bool
CaptureRig::GetValue(int32 id, void* value, size_t* size)
{
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fProducer, &web));
	BParameter* parameter = web != nullptr ? _Find(web, id) : nullptr;
	bool got = parameter != nullptr && parameter->GetValue(value, size, nullptr) == B_OK;
	delete web;
	return got;
}


void
CaptureRig::_WithDiscrete(int32 id, const std::function<void(BDiscreteParameter*)>& use)
{
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fProducer, &web));
	// The cast gives null for a parameter of another kind; `use` is then not called and callers
	// keep their defaults.
	BDiscreteParameter* parameter
		= web != nullptr ? dynamic_cast<BDiscreteParameter*>(_Find(web, id)) : nullptr;
	if (parameter != nullptr)
		use(parameter);
	delete web;
}


bool
CaptureRig::SetParameter(int32 id, const void* value, size_t size)
{
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fProducer, &web));
	BParameter* parameter = web != nullptr ? _Find(web, id) : nullptr;
	EXPECT_NE(nullptr, parameter);
	bool set = parameter != nullptr && parameter->SetValue(value, size, 0) == B_OK;
	EXPECT_TRUE(set);
	if (set) {
		// Read back, so that what follows comes after the change.
		uint8 readBack[64];
		size_t readSize = sizeof(readBack);
		// The result is ignored, since only the round trip to the producer matters; a value longer
		// than 64 bytes need not fit.
		parameter->GetValue(readBack, &readSize, nullptr);
	}
	delete web;
	return set;
}
