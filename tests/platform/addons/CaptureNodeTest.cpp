#include <algorithm>
#include <linux/videodev2.h>
#include <string.h>

#include <functional>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <BufferGroup.h>
#include <Looper.h>
#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Messenger.h>
#include <ParameterWeb.h>
#include <Region.h>
#include <TimeSource.h>

#include "CaptureAddOn.h"
#include "CaptureNode.h"
#include "CaptureRig.h"
#include "MediaServer.h"
#include "MediaTestNodes.h"
#include "ParameterWatcher.h"
#include "PictureFilter.h"
#include "ReferenceFilter.h"
#include "SimulatedCaptureDeviceIO.h"
#include "VideoFrameConverter.h"
#include "VideoFrameTestKit.h"
#include "WaitUntil.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using BPrivate::MediaServer;

namespace {

const bigtime_t kWait = 5000000;


// The simulated camera with the answers of a driver that is not to be
// believed, bent as a test asks.
class BentCaptureDeviceIO : public SimulatedCaptureDeviceIO {
public:
	int Ioctl(int fd, unsigned long request, void* argument) override
	{
		int result = SimulatedCaptureDeviceIO::Ioctl(fd, request, argument);
		std::lock_guard<std::mutex> lock(fBendLock);
		if (result != 0)
			return result;
		if (request == VIDIOC_S_FMT) {
			uint32& taken = static_cast<v4l2_format*>(argument)->fmt.pix.pixelformat;
			if (fAskedFormat != 0 && taken == fAskedFormat)
				taken = fTakenFormat;
		}
		if (request == VIDIOC_ENUM_FRAMESIZES && fLargest.width != 0) {
			v4l2_frmsizeenum* size = static_cast<v4l2_frmsizeenum*>(argument);
			if (size->type == V4L2_FRMSIZE_TYPE_STEPWISE) {
				size->stepwise.max_width = fLargest.width;
				size->stepwise.max_height = fLargest.height;
			}
		}
		if (request == VIDIOC_DQBUF) {
			v4l2_buffer* buffer = static_cast<v4l2_buffer*>(argument);
			fLastSequence = buffer->sequence;
			if (fStamp) {
				bigtime_t stamp = fStamp(buffer->sequence);
				buffer->timestamp.tv_sec = stamp / 1000000;
				buffer->timestamp.tv_usec = stamp % 1000000;
			}
			buffer->flags |= fExtraFlags;
			buffer->bytesused += fExtraBytes;
			if (fIndex >= 0)
				buffer->index = fIndex;
		}
		return result;
	}

	// Asked for one format, S_FMT says the device took another.
	void TakeFormatFor(uint32 asked, uint32 taken)
	{
		_Set(fAskedFormat, asked);
		_Set(fTakenFormat, taken);
	}
	// The largest size of a range of sizes.
	void EndSizesAt(CaptureSize largest) { _Set(fLargest, largest); }
	// The time stamp of the frame with that sequence number.
	void Stamp(std::function<bigtime_t(uint32 sequence)> stamp) { _Set(fStamp, stamp); }
	void AddFlags(uint32 flags) { _Set(fExtraFlags, flags); }
	// Says that this many more bytes were filled than the buffer holds.
	void OverstateFill(uint32 bytes) { _Set(fExtraBytes, bytes); }
	// Every buffer dequeued names this index (-1: its own).
	void NameIndex(int32 index) { _Set(fIndex, index); }
	// Of the frame dequeued last.
	uint32 LastSequence()
	{
		std::lock_guard<std::mutex> lock(fBendLock);
		return fLastSequence;
	}

private:
	template <typename Value> void _Set(Value& field, const Value& value)
	{
		std::lock_guard<std::mutex> lock(fBendLock);
		field = value;
	}

	std::mutex fBendLock;
	uint32 fAskedFormat = 0;
	uint32 fTakenFormat = 0;
	CaptureSize fLargest;
	uint32 fLastSequence = 0;
	std::function<bigtime_t(uint32)> fStamp;
	uint32 fExtraFlags = 0;
	uint32 fExtraBytes = 0;
	int32 fIndex = -1;
};


// A simulated camera's node, connected through a rig when a test asks.
class CaptureNodeTest : public testing::Test {
protected:
	void SetUp() override
	{
		MediaServer::ResetForTesting("running");
		fRoster = BMediaRoster::Roster(&fStatus);
		ASSERT_NE(fRoster, nullptr);
		memset(&fFlavor, 0, sizeof(fFlavor));
		fFlavor.name = const_cast<char*>(SimulatedCaptureDeviceIO::kCardName);
		MakeNode();
	}

	// A node of its own for the device as it is now set up.
	void MakeNode()
	{
		fRig.reset();
		if (fNode != nullptr)
			fRoster->ReleaseNode(fNode->Node());
		fNode = new CaptureNode(nullptr, &fFlavor, SimulatedCaptureDeviceIO::kCapturePath, fDevice);
		ASSERT_EQ(B_OK, fNode->InitCheck());
		ASSERT_EQ(B_OK, fRoster->RegisterNode(fNode));
		fRig = std::make_unique<CaptureRig>(fRoster, fNode->Node());
	}

	void TearDown() override
	{
		fRig.reset();
		if (fNode != nullptr)
			fRoster->ReleaseNode(fNode->Node());
		MediaServer::ResetForTesting("running");
	}

	void Connect(color_space space, uint32 width, uint32 height)
	{
		ASSERT_TRUE(fRig->Connect(space, width, height));
	}

	void Start()
	{
		int32 streamOns = fDevice.CountStreamOns();
		ASSERT_TRUE(fRig->Start());
		// The start is a timed event: the device streams from its time on.
		WaitUntil([&]() { return fDevice.CountStreamOns() > streamOns; });
	}

	// Delivers a frame and waits until it has reached the consumer.
	bool NextFrame()
	{
		int32 before = fRig->Received();
		if (!fRig->WaitUntilBufferIsBack() || !fDevice.DeliverFrame())
			return false;
		return fRig->WaitForFrameAfter(before);
	}

	int32 QuadrantAt(int32 x, int32 y) const
	{
		return VideoFrameTestKit::NearestOf(
			fRig->ColorAt(x, y), SimulatedCaptureDeviceIO::kQuadrants, 4);
	}

	void Choose(int32 id, int32 index) { fRig->Choose(id, index); }
	void SetParameter(int32 id, const void* value, size_t size)
	{
		fRig->SetParameter(id, value, size);
	}
	int32 ItemNamed(int32 id, const char* name) { return fRig->ItemNamed(id, name); }

	BMediaRoster* fRoster = nullptr;
	status_t fStatus = B_OK;
	BentCaptureDeviceIO fDevice;
	flavor_info fFlavor;
	CaptureNode* fNode = nullptr;
	std::unique_ptr<CaptureRig> fRig;
};


struct SpaceCase {
	color_space space;
	// The device's format, chosen through the web.
	const char* format;
};


class CaptureNodeSpaceTest : public CaptureNodeTest,
							 public testing::WithParamInterface<SpaceCase> { };

} // namespace


TEST_P(CaptureNodeSpaceTest, AFrameOfKnownColoursLandsScaledAndClipped)
{
	const SpaceCase& test = GetParam();
	int32 format = ItemNamed(CaptureNode::kFormatParameter, test.format);
	ASSERT_GE(format, 0);
	Choose(CaptureNode::kFormatParameter, format);
	// The window is smaller than the device's picture, and covered in the
	// middle.
	Connect(test.space, 200, 150);
	BRegion visible(clipping_rect { 0, 0, 199, 149 });
	clipping_rect hole = { 60, 40, 139, 109 };
	visible.Exclude(hole);
	ASSERT_TRUE(fRig->Clip(visible));
	Start();
	ASSERT_TRUE(NextFrame());

	int32 misplaced = 0;
	int32 painted = 0;
	for (int32 y = 0; y < 150; y++) {
		for (int32 x = 0; x < 208; x++) {
			bool inHole = x >= hole.left && x <= hole.right && y >= hole.top && y <= hole.bottom;
			if (x >= 200 || inHole) {
				misplaced += fRig->Untouched(x, y) ? 0 : 1;
				continue;
			}
			// Edges between quadrants are blended by the scaler.
			if (abs(x - 100) < 4 || abs(y - 75) < 4)
				continue;
			painted++;
			if (QuadrantAt(x, y) != (y * 2 / 150) * 2 + x * 2 / 200)
				misplaced++;
		}
	}
	EXPECT_GT(painted, 0);
	EXPECT_EQ(0, misplaced);
}


INSTANTIATE_TEST_SUITE_P(EverySpace, CaptureNodeSpaceTest,
	testing::Values(SpaceCase { B_RGB32, "YUYV 4:2:2" }, SpaceCase { B_RGB16, "Motion-JPEG" },
		SpaceCase { B_RGB15, "YUYV 4:2:2" }, SpaceCase { B_CMAP8, "Motion-JPEG" }));


TEST_F(CaptureNodeTest, FormatSizeAndRateChoicesReachTheDeviceAndRestartOnlyOnChange)
{
	Connect(B_RGB32, 160, 120);
	Start();
	EXPECT_EQ(1, fDevice.CountStreamOns());

	// The discrete sizes and rates of YUYV.
	EXPECT_GE(ItemNamed(CaptureNode::kSizeParameter, "160x120"), 0);
	EXPECT_EQ(-1, ItemNamed(CaptureNode::kSizeParameter, "1280x720"));
	int32 fifteen = ItemNamed(CaptureNode::kRateParameter, "15 frames/s");
	ASSERT_GE(fifteen, 0);
	Choose(CaptureNode::kRateParameter, fifteen);
	EXPECT_EQ(15u, fDevice.Rate());
	EXPECT_EQ(2, fDevice.CountStreamOns());
	// The same choice again changes nothing.
	Choose(CaptureNode::kRateParameter, fifteen);
	EXPECT_EQ(2, fDevice.CountStreamOns());

	// Motion-JPEG has a stepwise range of sizes and a continuous one of
	// rates: a choice of common ones is offered.
	Choose(CaptureNode::kFormatParameter, ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG"));
	EXPECT_EQ(uint32(V4L2_PIX_FMT_MJPEG), fDevice.PixelFormat());
	// The range's smallest end is also a common size, and offered once.
	EXPECT_EQ(0, ItemNamed(CaptureNode::kSizeParameter, "160x120"));
	int32 large = ItemNamed(CaptureNode::kSizeParameter, "1280x720");
	ASSERT_GE(large, 0);
	Choose(CaptureNode::kSizeParameter, large);
	int32 thirty = ItemNamed(CaptureNode::kRateParameter, "30 frames/s");
	ASSERT_GE(thirty, 0);
	Choose(CaptureNode::kRateParameter, thirty);
	EXPECT_EQ(1280u, fDevice.Width());
	EXPECT_EQ(720u, fDevice.Height());
	EXPECT_EQ(30u, fDevice.Rate());
	EXPECT_EQ(5, fDevice.CountStreamOns());
	// Still streaming, in the new mode.
	ASSERT_TRUE(NextFrame());
	EXPECT_EQ(0, QuadrantAt(40, 30));
	EXPECT_EQ(3, QuadrantAt(120, 90));
}


TEST_F(CaptureNodeTest, AStreamThatStopsLeavesTheDeviceFreeForANewFormat)
{
	Connect(B_RGB32, 160, 120);
	Start();
	ASSERT_TRUE(NextFrame());
	// The node polls for the next frame while its buffers go; a poll for
	// frames that outlived them would hold the device's queue.
	fRig->Disconnect();
	int32 polls = fDevice.CountPolls();
	WaitUntil([&] { return fDevice.CountPolls() > polls + 1; });
	Choose(CaptureNode::kFormatParameter, ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG"));
	EXPECT_EQ(uint32(V4L2_PIX_FMT_MJPEG), fDevice.PixelFormat());
}


TEST_F(CaptureNodeTest, FramesThatWaitedBehindANewerOneAreDroppedAndTheirBuffersGoBack)
{
	Connect(B_RGB32, 160, 120);
	Start();
	ASSERT_TRUE(NextFrame());
	int32 before = fRig->Received();
	ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
	ASSERT_EQ(3, fDevice.DeliverFrames(3));
	ASSERT_TRUE(fRig->WaitForFrameAfter(before));
	// Every buffer is back with the device, and only the newest was shown.
	WaitUntil([this]() { return fDevice.CountQueuedBuffers() == fDevice.CountBuffers(); });
	ASSERT_TRUE(NextFrame());
	EXPECT_EQ(before + 2, fRig->Received());
}


TEST_F(CaptureNodeTest, TheNewestOfWaitingFramesGoesOutAtItsStampUnlessTheStampIsNotBelieved)
{
	Connect(B_RGB32, 160, 120);
	Start();
	ASSERT_TRUE(NextFrame());
	BTimeSource* clock = fNode->TimeSource();
	struct Case {
		const char* what;
		// The newest frame's stamp from when it comes off the device; each
		// frame before it was stamped 400 ms earlier.
		bigtime_t offset;
		int32 frames;
	};
	const Case kCases[] = {
		{ "three frames waiting", 0, 3 },
		{ "a stamp 10 s ahead", 10000000, 1 },
		{ "a stamp 10 s old", -10000000, 1 },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.what);
		uint32 newest = fDevice.LastSequence() + test.frames;
		fDevice.Stamp([test, newest](uint32 sequence) {
			return system_time() + test.offset - bigtime_t(newest - sequence) * 400000;
		});
		int32 before = fRig->Received();
		ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
		bigtime_t from = clock->PerformanceTimeFor(system_time());
		ASSERT_EQ(test.frames, fDevice.DeliverFrames(test.frames));
		ASSERT_TRUE(fRig->WaitForFrameAfter(before));
		fDevice.Stamp(nullptr);
		EXPECT_EQ(before + 1, fRig->Received());
		// Taken off the device at once, it goes out within its latency.
		EXPECT_GT(fRig->LastStartTime(), from - 300000);
		EXPECT_LT(fRig->LastStartTime(), from + 2000000);
		WaitUntil([this]() { return fDevice.CountQueuedBuffers() == fDevice.CountBuffers(); });
	}
}


TEST_F(CaptureNodeTest, FramesADeviceSpoilsOrOverstatesAreNeverShownOrReadPast)
{
	// Motion-JPEG, whose frames are read as far as the device says it
	// filled them.
	Choose(CaptureNode::kFormatParameter, ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG"));
	Connect(B_RGB32, 160, 120);
	Start();
	ASSERT_TRUE(NextFrame());

	// Spoilt: passed over, and the next good frame is the only one shown.
	int32 before = fRig->Received();
	ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
	fDevice.AddFlags(V4L2_BUF_FLAG_ERROR);
	ASSERT_TRUE(fDevice.DeliverFrame());
	WaitUntil([this]() { return fDevice.CountQueuedBuffers() == fDevice.CountBuffers(); });
	EXPECT_FALSE(fRig->WaitForFrameAfter(before, 500000)) << "the spoilt frame was shown";
	fDevice.AddFlags(0);
	ASSERT_TRUE(NextFrame());
	EXPECT_EQ(before + 1, fRig->Received());

	// Said to hold far more than its buffer: read only as far as it goes.
	fDevice.OverstateFill(64 << 20);
	ASSERT_TRUE(NextFrame());
	fDevice.OverstateFill(0);
	EXPECT_EQ(0, QuadrantAt(40, 30));
	EXPECT_EQ(3, QuadrantAt(120, 90));
}


TEST_F(CaptureNodeTest, ABufferTheNodeNeverHandedOutStopsItWithOneLine)
{
	Connect(B_RGB32, 160, 120);
	Start();
	ASSERT_TRUE(NextFrame());
	int32 received = fRig->Received();
	testing::internal::CaptureStderr();
	fDevice.NameIndex(99);
	ASSERT_TRUE(fDevice.DeliverFrame());
	WaitUntil([this]() { return fDevice.CountOpenDescriptors() == 0; });
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
	EXPECT_EQ(received, fRig->Received());
}


TEST_F(CaptureNodeTest, ChoicesPastEitherEndOfTheirListsChangeNothing)
{
	Connect(B_RGB32, 160, 120);
	Start();
	uint32 format = fDevice.PixelFormat();
	uint32 width = fDevice.Width();
	uint32 rate = fDevice.Rate();
	for (int32 id : { CaptureNode::kFormatParameter, CaptureNode::kSizeParameter,
			 CaptureNode::kRateParameter }) {
		int32 count = fRig->CountItems(id);
		ASSERT_GT(count, 0);
		for (int32 index : { -1, count }) {
			SCOPED_TRACE(testing::Message() << "parameter " << id << ", item " << index);
			Choose(id, index);
			EXPECT_EQ(format, fDevice.PixelFormat());
			EXPECT_EQ(width, fDevice.Width());
			EXPECT_EQ(rate, fDevice.Rate());
			EXPECT_EQ(1, fDevice.CountStreamOns());
		}
	}
	ASSERT_TRUE(NextFrame());
}


TEST_F(CaptureNodeTest, ANewFormatKeepsTheRateAndSizeWhereItOffersThemElseTakesItsFirst)
{
	Connect(B_RGB32, 160, 120);
	Start();
	int32 jpeg = ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG");
	int32 yuyv = ItemNamed(CaptureNode::kFormatParameter, "YUYV 4:2:2");
	const struct {
		const char* rate;
		uint32 chosen;
		uint32 kept;
	} kCases[] = {
		{ "15 frames/s", 15, 15 },
		{ "10 frames/s", 10, 30 },
		{ "60 frames/s", 60, 30 },
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.rate);
		Choose(CaptureNode::kFormatParameter, jpeg);
		Choose(CaptureNode::kRateParameter, ItemNamed(CaptureNode::kRateParameter, test.rate));
		EXPECT_EQ(test.chosen, fDevice.Rate());
		Choose(CaptureNode::kFormatParameter, yuyv);
		EXPECT_EQ(test.kept, fDevice.Rate());
	}

	// So does the size; one the new format lacks gives way to its first.
	Choose(CaptureNode::kSizeParameter, ItemNamed(CaptureNode::kSizeParameter, "320x240"));
	Choose(CaptureNode::kFormatParameter, jpeg);
	EXPECT_EQ(320u, fDevice.Width());
	EXPECT_EQ(240u, fDevice.Height());
	Choose(CaptureNode::kSizeParameter, ItemNamed(CaptureNode::kSizeParameter, "1280x720"));
	Choose(CaptureNode::kFormatParameter, yuyv);
	EXPECT_EQ(640u, fDevice.Width());
	EXPECT_EQ(480u, fDevice.Height());
}


TEST_F(CaptureNodeTest, AFormatTheDeviceTakesButNothingCanShowIsGoneBackFrom)
{
	Connect(B_RGB32, 160, 120);
	Start();
	uint32 format = fDevice.PixelFormat();
	int32 chosen = fRig->ChosenItem(CaptureNode::kFormatParameter);
	ASSERT_GE(chosen, 0);
	fDevice.TakeFormatFor(V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_H264);
	Choose(CaptureNode::kFormatParameter, ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG"));
	fDevice.TakeFormatFor(0, 0);
	EXPECT_EQ(format, fDevice.PixelFormat());
	EXPECT_EQ(chosen, fRig->ChosenItem(CaptureNode::kFormatParameter));
	ASSERT_TRUE(NextFrame());
	EXPECT_EQ(0, QuadrantAt(40, 30));
}


TEST_F(CaptureNodeTest, ControlsTakeRoundedValuesInTheirRangeAndButtonsOnlyTheirItem)
{
	int32 brightness = fRig->ParameterNamed("Brightness");
	ASSERT_GE(brightness, 0);
	const struct {
		float set;
		int32 taken;
	} kValues[] = { { 200.6f, 201 }, { 200.4f, 200 }, { 1000, 255 }, { -50, 0 } };
	for (const auto& value : kValues) {
		SCOPED_TRACE(value.set);
		SetParameter(brightness, &value.set, sizeof(value.set));
		EXPECT_EQ(value.taken, fDevice.ControlValue(V4L2_CID_BRIGHTNESS));
	}

	int32 reset = fRig->ParameterNamed("Pan, Reset");
	ASSERT_GE(reset, 0);
	fDevice.ChangeControl(V4L2_CID_PAN_ABSOLUTE, 7200);
	for (int32 press : { 0, 1 }) {
		SetParameter(reset, &press, sizeof(press));
		EXPECT_EQ(press != 0 ? 0 : 7200, fDevice.ControlValue(V4L2_CID_PAN_ABSOLUTE));
	}
}


TEST_F(CaptureNodeTest, ControlsMakeTabsAndValuesTravelBothWays)
{
	BParameterWeb* web = nullptr;
	ASSERT_EQ(B_OK, fRoster->GetParameterWebFor(fNode->Node(), &web));
	std::vector<std::string> groups;
	for (int32 i = 0; i < web->CountGroups(); i++)
		groups.push_back(web->GroupAt(i)->Name());
	EXPECT_EQ(
		(std::vector<std::string> { "Capture", "User Controls", "Camera Controls", "Picture" }),
		groups);
	int32 brightness = -1;
	int32 flip = -1;
	int32 reset = -1;
	int32 pan = -1;
	for (int32 i = 0; i < web->CountParameters(); i++) {
		BParameter* parameter = web->ParameterAt(i);
		std::string name = parameter->Name();
		if (name == "Brightness") {
			brightness = parameter->ID();
			EXPECT_NE(nullptr, dynamic_cast<BContinuousParameter*>(parameter));
		} else if (name == "Horizontal Flip")
			flip = parameter->ID();
		else if (name == "Pan, Reset")
			reset = parameter->ID();
		else if (name == "Pan, Absolute")
			pan = parameter->ID();
		else if (name == "Power Line Frequency") {
			BDiscreteParameter* menu = dynamic_cast<BDiscreteParameter*>(parameter);
			ASSERT_NE(nullptr, menu);
			ASSERT_EQ(3, menu->CountItems());
			EXPECT_STREQ("60 Hz", menu->ItemNameAt(2));
		}
	}
	delete web;
	ASSERT_GE(brightness, 0);
	ASSERT_GE(flip, 0);
	ASSERT_GE(reset, 0);

	float bright = 200;
	SetParameter(brightness, &bright, sizeof(bright));
	EXPECT_EQ(200, fDevice.ControlValue(V4L2_CID_BRIGHTNESS));
	int32 on = 1;
	SetParameter(flip, &on, sizeof(on));
	EXPECT_EQ(1, fDevice.ControlValue(V4L2_CID_HFLIP));

	// The device changes a control itself (a reset moves the pan): the
	// node announces the value it took.
	ParameterWatcher* watcher = new ParameterWatcher;
	watcher->Run();
	ASSERT_EQ(B_OK,
		fRoster->StartWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE));
	fDevice.ChangeControl(V4L2_CID_PAN_ABSOLUTE, 7200);
	std::vector<uint8> value;
	ASSERT_TRUE(watcher->WaitForValue(pan, &value));
	float announced = 0;
	ASSERT_EQ(sizeof(announced), value.size());
	memcpy(&announced, value.data(), sizeof(announced));
	EXPECT_EQ(7200, announced);

	value.clear();
	watcher->Forget();
	SetParameter(reset, &on, sizeof(on));
	ASSERT_TRUE(watcher->WaitForValue(pan, &value));
	memcpy(&announced, value.data(), sizeof(announced));
	EXPECT_EQ(0, announced);
	EXPECT_EQ(0, fDevice.ControlValue(V4L2_CID_PAN_ABSOLUTE));

	fRoster->StopWatching(BMessenger(watcher), fNode->Node(), B_MEDIA_NEW_PARAMETER_VALUE);
	watcher->Lock();
	watcher->Quit();
}


TEST_F(CaptureNodeTest, AControlWhoseRangeOrFlagsTheDeviceChangesIsRebuiltInTheWeb)
{
	ParameterWatcher* watcher = new ParameterWatcher;
	watcher->Run();
	for (int32 notice : { B_MEDIA_WEB_CHANGED, B_MEDIA_NEW_PARAMETER_VALUE })
		ASSERT_EQ(B_OK, fRoster->StartWatching(BMessenger(watcher), fNode->Node(), notice));
	auto waitForWeb
		= [&] { return acquire_sem_etc(watcher->fWebs, 1, B_RELATIVE_TIMEOUT, kWait) == B_OK; };

	// A narrower range, into which the device moves the value.
	fDevice.ChangeControlRange(V4L2_CID_BRIGHTNESS, 16, 100);
	ASSERT_TRUE(waitForWeb());
	int32 brightness = fRig->ParameterNamed("Brightness");
	ASSERT_GE(brightness, 0);
	std::vector<uint8> value;
	ASSERT_TRUE(watcher->WaitForValue(brightness, &value));
	float announced = 0;
	ASSERT_EQ(sizeof(announced), value.size());
	memcpy(&announced, value.data(), sizeof(announced));
	EXPECT_EQ(100, announced);
	BParameterWeb* web = nullptr;
	ASSERT_EQ(B_OK, fRoster->GetParameterWebFor(fNode->Node(), &web));
	BContinuousParameter* range = nullptr;
	for (int32 i = 0; i < web->CountParameters(); i++) {
		if (web->ParameterAt(i)->ID() == brightness)
			range = dynamic_cast<BContinuousParameter*>(web->ParameterAt(i));
	}
	ASSERT_NE(nullptr, range);
	EXPECT_EQ(16, range->MinValue());
	EXPECT_EQ(100, range->MaxValue());
	delete web;

	// A control the device disables leaves the web, and comes back.
	fDevice.ChangeControlFlags(V4L2_CID_HFLIP, V4L2_CTRL_FLAG_DISABLED);
	ASSERT_TRUE(waitForWeb());
	EXPECT_EQ(-1, fRig->ParameterNamed("Horizontal Flip"));
	fDevice.ChangeControlFlags(V4L2_CID_HFLIP, 0);
	ASSERT_TRUE(waitForWeb());
	EXPECT_GE(fRig->ParameterNamed("Horizontal Flip"), 0);

	for (int32 notice : { B_MEDIA_WEB_CHANGED, B_MEDIA_NEW_PARAMETER_VALUE })
		fRoster->StopWatching(BMessenger(watcher), fNode->Node(), notice);
	watcher->Lock();
	watcher->Quit();
}


TEST_F(CaptureNodeTest, TheDevicesPixelAspectAndCropShapeThePicture)
{
	struct Shape {
		const char* name;
		// As CROPCAP reports it: a pixel's height over its width.
		v4l2_fract pixelAspect;
		CaptureSize crop;
	};
	// Both make the device's 640x480 a 16:9 picture: 113 lines of the
	// 200x150 frame, black above and below.
	const Shape kShapes[] = {
		{ "pixels 4:3 wide", { 3, 4 }, { 0, 0 } },
		{ "640x360 scaled to 480 lines", { 1, 1 }, { 640, 360 } },
	};
	for (const Shape& shape : kShapes) {
		SCOPED_TRACE(shape.name);
		fDevice.SetPixelAspect(shape.pixelAspect.numerator, shape.pixelAspect.denominator);
		fDevice.SetCrop(shape.crop.width, shape.crop.height);
		MakeNode();
		Connect(B_RGB32, 200, 150);
		Start();
		ASSERT_TRUE(NextFrame());
		ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
		int32 misplaced = 0;
		for (int32 y = 0; y < 150; y += 2) {
			for (int32 x = 0; x < 200; x += 2) {
				rgb_color color = fRig->ColorAt(x, y);
				if (y < 18 || y > 130) {
					misplaced += color.red + color.green + color.blue == 0 ? 0 : 1;
					continue;
				}
				if (abs(x - 100) < 4 || abs(y - 74) < 4)
					continue;
				misplaced += QuadrantAt(x, y) == ((y - 18) * 2 / 113) * 2 + x / 100 ? 0 : 1;
			}
		}
		EXPECT_EQ(0, misplaced);
		// Told not to keep it, the picture fills the frame.
		Choose(VideoProducerNode::kKeepAspectParameter, 0);
		ASSERT_TRUE(NextFrame());
		ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
		EXPECT_EQ(0, QuadrantAt(10, 3));
		EXPECT_EQ(3, QuadrantAt(190, 146));
	}
}


namespace {

struct FieldCase {
	const char* name;
	// The device: whether it has progressive frames too, its standard, and
	// the field mode another program left it in.
	bool progressive;
	uint64 standard;
	uint32 leftIn;
	// The mode the node streams in, and the choice of "Deinterlace".
	uint32 field;
	int32 deinterlace;
};


const FieldCase kFieldCases[] = {
	{ "interlaced, PAL", false, V4L2_STD_PAL, V4L2_FIELD_INTERLACED, V4L2_FIELD_INTERLACED,
		PictureFilter::kDeinterlaceAuto },
	{ "interlaced, NTSC", false, V4L2_STD_NTSC, V4L2_FIELD_INTERLACED, V4L2_FIELD_INTERLACED,
		PictureFilter::kDeinterlaceAuto },
	{ "interlaced, top first", false, V4L2_STD_PAL, V4L2_FIELD_INTERLACED_TB,
		V4L2_FIELD_INTERLACED_TB, PictureFilter::kDeinterlaceAuto },
	{ "interlaced, bottom first", false, V4L2_STD_PAL, V4L2_FIELD_INTERLACED_BT,
		V4L2_FIELD_INTERLACED_BT, PictureFilter::kDeinterlaceAuto },
	{ "sequential, top first", false, V4L2_STD_PAL, V4L2_FIELD_SEQ_TB, V4L2_FIELD_SEQ_TB,
		PictureFilter::kDeinterlaceAuto },
	{ "sequential, bottom first", false, V4L2_STD_PAL, V4L2_FIELD_SEQ_BT, V4L2_FIELD_SEQ_BT,
		PictureFilter::kDeinterlaceAuto },
	{ "alternating", false, V4L2_STD_PAL, V4L2_FIELD_ALTERNATE, V4L2_FIELD_ALTERNATE,
		PictureFilter::kDeinterlaceAuto },
	{ "alternating, NTSC", false, V4L2_STD_NTSC, V4L2_FIELD_ALTERNATE, V4L2_FIELD_ALTERNATE,
		PictureFilter::kDeinterlaceAuto },
	{ "top fields only", false, V4L2_STD_PAL, V4L2_FIELD_TOP, V4L2_FIELD_TOP,
		PictureFilter::kDeinterlaceAuto },
	{ "progressive too, left sequential", true, V4L2_STD_PAL, V4L2_FIELD_SEQ_TB, V4L2_FIELD_NONE,
		PictureFilter::kDeinterlaceAuto },
	{ "interlaced, not deinterlaced", false, V4L2_STD_PAL, V4L2_FIELD_INTERLACED,
		V4L2_FIELD_INTERLACED, PictureFilter::kDeinterlaceOff },
};


class CaptureFieldTest : public CaptureNodeTest, public testing::WithParamInterface<FieldCase> {
protected:
	// The first column of line `y` that shows the bar.
	int32 BarLeft(int32 y) const
	{
		for (int32 x = 0; x < 640; x++) {
			rgb_color color = fRig->ColorAt(x, y);
			if (std::min({ color.red, color.green, color.blue }) > 200)
				return x;
		}
		return -1;
	}
};


void
PrintTo(const FieldCase& test, std::ostream* stream)
{
	*stream << test.name;
}

} // namespace


TEST_P(CaptureFieldTest, FieldsMakeWholeFramesAndAPictureForEachField)
{
	const FieldCase& test = GetParam();
	fDevice.MakeAnalog(test.progressive);
	fDevice.SetStandard(test.standard);
	fDevice.LeaveField(test.leftIn);
	MakeNode();
	EXPECT_EQ(test.field, fDevice.Field());
	Choose(VideoProducerNode::kDeinterlaceParameter, test.deinterlace);
	// At the device's own size: every line of the picture is one of its.
	Connect(B_RGB32, 640, 480);
	Start();

	bool woven = test.field != V4L2_FIELD_NONE && test.field != V4L2_FIELD_TOP;
	bool deinterlaced = woven && test.deinterlace != PictureFilter::kDeinterlaceOff;
	int32 buffersPerFrame = test.field == V4L2_FIELD_ALTERNATE ? 2 : 1;
	// The bar moves 40 pixels every field.
	const int32 kStep = 40;
	for (int32 frame = 0; frame < 5; frame++) {
		SCOPED_TRACE(frame);
		int32 before = fRig->Received();
		for (int32 buffer = 0; buffer < buffersPerFrame; buffer++) {
			ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
			ASSERT_TRUE(fDevice.DeliverFrame());
			// Taken and given back, before the next comes: one a newer one
			// caught up with would be dropped.
			WaitUntil([&] { return fDevice.CountQueuedBuffers() == fDevice.CountBuffers(); });
		}
		// Deinterlaced, a frame waits for the next, then shows as two
		// pictures: the later field's last.
		int32 pictures = deinterlaced ? (frame == 0 ? 0 : 2) : 1;
		if (pictures == 0)
			continue;
		ASSERT_TRUE(fRig->WaitForFrameAfter(before + pictures - 1));
		ASSERT_TRUE(fRig->WaitUntilBufferIsBack());
		EXPECT_EQ(before + pictures, fRig->Received());
		int32 field = deinterlaced ? 2 * frame - 1 : 2 * frame;
		int32 top = BarLeft(100);
		int32 bottom = BarLeft(101);
		if (!woven || deinterlaced) {
			// Every line of the picture shows the bar at one place: the
			// newest field's.
			EXPECT_NEAR(field * kStep, top, 2);
			EXPECT_NEAR(top, bottom, 1);
		} else
			EXPECT_NEAR(kStep, abs(top - bottom), 2);
		// The whole 4:3 frame, quadrants in their places: no field stacked
		// on the other, none stretched.
		EXPECT_EQ(1, QuadrantAt(600, 100));
		EXPECT_EQ(2, QuadrantAt(100, 300));
		EXPECT_EQ(3, QuadrantAt(500, 300));
		EXPECT_EQ(3, QuadrantAt(639, 479));
	}
}


INSTANTIATE_TEST_SUITE_P(EveryFieldMode, CaptureFieldTest, testing::ValuesIn(kFieldCases));


TEST_F(CaptureNodeTest, AMotionJPEGCamerasFullRangeColoursAreFFmpegsOwn)
{
	Choose(CaptureNode::kFormatParameter, ItemNamed(CaptureNode::kFormatParameter, "Motion-JPEG"));
	ASSERT_EQ(uint32(V4L2_PIX_FMT_MJPEG), fDevice.PixelFormat());
	Connect(B_RGB32, fDevice.Width(), fDevice.Height());
	Start();
	ASSERT_TRUE(NextFrame());
	ASSERT_TRUE(fRig->WaitUntilBufferIsBack());

	// The same JPEG, decoded and converted as the ffmpeg tool does, and as
	// a conversion that took its full range for a limited one would.
	std::vector<uint8> jpeg = fDevice.LastFrameBytes();
	jpeg.resize(jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE);
	const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
	AVCodecContext* decoder = avcodec_alloc_context3(codec);
	ASSERT_EQ(0, avcodec_open2(decoder, codec, nullptr));
	AVPacket* packet = av_packet_alloc();
	packet->data = jpeg.data();
	packet->size = static_cast<int>(jpeg.size() - AV_INPUT_BUFFER_PADDING_SIZE);
	VideoFrameTestKit::Frame decoded(av_frame_alloc());
	ASSERT_EQ(0, avcodec_send_packet(decoder, packet));
	ASSERT_EQ(0, avcodec_receive_frame(decoder, decoded.get()));
	av_packet_free(&packet);
	avcodec_free_context(&decoder);
	EXPECT_EQ(AVCOL_RANGE_JPEG, decoded->color_range);
	// The filters take the frames they are given.
	std::vector<VideoFrameTestKit::Frame> reference;
	ReferenceFilter ffmpeg(decoded.get(), { 1, 25 }, "format=bgra");
	ffmpeg.Add(VideoFrameTestKit::Frame(av_frame_clone(decoded.get())).get(), reference);
	std::vector<VideoFrameTestKit::Frame> limited;
	ReferenceFilter ignoringRange(decoded.get(), { 1, 25 }, "scale=in_range=tv,format=bgra");
	ignoringRange.Add(VideoFrameTestKit::Frame(av_frame_clone(decoded.get())).get(), limited);
	ASSERT_EQ(1u, reference.size());
	ASSERT_EQ(1u, limited.size());

	int32 worst = 0;
	int32 wrong = 0;
	for (int32 y = 20; y < int32(fDevice.Height()) - 20; y += 9) {
		for (int32 x = 20; x < int32(fDevice.Width()) - 20; x += 9) {
			// Away from the edges between quadrants.
			if (abs(x - int32(fDevice.Width()) / 2) < 12
				|| abs(y - int32(fDevice.Height()) / 2) < 12)
				continue;
			rgb_color shown = fRig->ColorAt(x, y);
			const uint8* want
				= reference[0]->data[0] + size_t(y) * reference[0]->linesize[0] + x * 4;
			const uint8* off = limited[0]->data[0] + size_t(y) * limited[0]->linesize[0] + x * 4;
			worst = std::max({ worst, abs(shown.red - want[2]), abs(shown.green - want[1]),
				abs(shown.blue - want[0]) });
			wrong = std::max(
				{ wrong, abs(off[2] - want[2]), abs(off[1] - want[1]), abs(off[0] - want[0]) });
		}
	}
	EXPECT_LE(worst, 2);
	// The range makes a difference the test would see.
	EXPECT_GT(wrong, 6);
}


TEST(CaptureFrameDecoderTest, ColourTagsGiveTheMatrixAndRange)
{
	struct Tags {
		uint32 pixelFormat;
		uint32 colorspace;
		uint32 encoding;
		uint32 quantization;
		AVColorSpace matrix;
		AVColorRange range;
	};
	// What the device leaves open takes V4L2's defaults.
	const Tags kTags[] = {
		{ V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_SRGB, 0, 0, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG },
		{ V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_REC709, 0, 0, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG },
		{ V4L2_PIX_FMT_NV12, V4L2_COLORSPACE_BT2020, 0, 0, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG },
		{ V4L2_PIX_FMT_YUYV, V4L2_COLORSPACE_JPEG, 0, 0, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_JPEG },
		{ V4L2_PIX_FMT_UYVY, V4L2_COLORSPACE_SRGB, V4L2_YCBCR_ENC_709, V4L2_QUANTIZATION_FULL_RANGE,
			AVCOL_SPC_BT709, AVCOL_RANGE_JPEG },
		{ V4L2_PIX_FMT_YUV420, V4L2_COLORSPACE_REC709, V4L2_YCBCR_ENC_601,
			V4L2_QUANTIZATION_LIM_RANGE, AVCOL_SPC_SMPTE170M, AVCOL_RANGE_MPEG },
		{ V4L2_PIX_FMT_RGB24, V4L2_COLORSPACE_SRGB, 0, 0, AVCOL_SPC_RGB, AVCOL_RANGE_UNSPECIFIED },
	};
	for (const Tags& tags : kTags) {
		CaptureMode mode;
		mode.pixelFormat = tags.pixelFormat;
		mode.colorspace = tags.colorspace;
		mode.ycbcrEncoding = tags.encoding;
		mode.quantization = tags.quantization;
		AVColorSpace matrix;
		AVColorRange range;
		CaptureFrameDecoder::ColoursOf(mode, &matrix, &range);
		EXPECT_EQ(tags.matrix, matrix) << tags.colorspace << " " << tags.encoding;
		EXPECT_EQ(tags.range, range) << tags.colorspace << " " << tags.quantization;
	}
}


TEST_F(CaptureNodeTest, ADeviceThatGoesMidStreamStopsTheNodeWithOneLine)
{
	Connect(B_RGB32, 160, 120);
	Start();
	ASSERT_TRUE(NextFrame());
	int32 received = fRig->Received();

	testing::internal::CaptureStderr();
	fDevice.FailWith(ENODEV);
	// The node lets go of the device once it has noticed.
	WaitUntil([this]() { return fDevice.CountOpenDescriptors() == 0; });
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(0, fDevice.CountOpenDescriptors());
	EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
	EXPECT_NE(std::string::npos, errors.find(SimulatedCaptureDeviceIO::kCardName));

	EXPECT_FALSE(fDevice.DeliverFrame());
	EXPECT_EQ(received, fRig->Received());
	// The rest goes on: the node still answers, and goes when released.
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fNode->Node(), &web));
	delete web;
}


TEST_F(CaptureNodeTest, ADeviceThatNeverDeliversHoldsNothingUp)
{
	Connect(B_RGB16, 160, 120);
	ASSERT_TRUE(fRig->Start());
	// Requests still reach the node at once, and it disconnects and goes.
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fNode->Node(), &web));
	delete web;
	fRig->Disconnect();
	EXPECT_EQ(0, fRig->Received());
	EXPECT_EQ(B_OK, fRoster->ReleaseNode(fNode->Node()));
	fNode = nullptr;
	EXPECT_EQ(0, fDevice.CountOpenDescriptors());
}


TEST_F(CaptureNodeTest, AFormatThatDoesNotAddUpShowsNothingAndReadsNothingPast)
{
	Connect(B_RGB32, 160, 120);
	// Lines shorter than the pixels need: frames are refused.
	fDevice.SetReportedLayout(100, 320 * 240 * 2);
	Choose(CaptureNode::kSizeParameter, ItemNamed(CaptureNode::kSizeParameter, "320x240"));
	Start();
	int32 before = fRig->Received();
	for (int32 i = 0; i < 3; i++)
		fDevice.DeliverFrame();
	// Whatever reached the node by now was refused: a request answered after
	// the frames shows that the node has taken them off the device.
	BParameterWeb* web = nullptr;
	EXPECT_EQ(B_OK, fRoster->GetParameterWebFor(fNode->Node(), &web));
	delete web;
	EXPECT_EQ(before, fRig->Received());
	EXPECT_TRUE(fRig->Untouched(10, 10));
}


TEST(CaptureDeviceTest, MalformedAnswersAreRefused)
{
	SimulatedCaptureDeviceIO io;
	{
		// An image smaller than its lines.
		CaptureDevice device(io);
		ASSERT_EQ(B_OK, device.Open(SimulatedCaptureDeviceIO::kCapturePath));
		io.SetReportedLayout(640 * 2, 640 * 2 * 100);
		CaptureMode mode;
		EXPECT_EQ(B_BAD_DATA, device.CurrentMode(&mode));
		io.SetReportedLayout(0, 0);
	}
	{
		// Buffers shorter than the image.
		CaptureDevice device(io);
		ASSERT_EQ(B_OK, device.Open(SimulatedCaptureDeviceIO::kCapturePath));
		CaptureMode mode;
		ASSERT_EQ(B_OK, device.CurrentMode(&mode));
		io.SetReportedBufferLength(mode.imageSize - 1);
		EXPECT_EQ(B_BAD_DATA, device.StartStreaming(4));
		EXPECT_FALSE(device.IsStreaming());
		io.SetReportedBufferLength(0);
	}
	// The output node is no capture device.
	CaptureDevice output(io);
	EXPECT_EQ(B_UNSUPPORTED, output.Open(SimulatedCaptureDeviceIO::kOutputPath));
	EXPECT_EQ(0, io.CountOpenDescriptors());
}


TEST(CaptureDeviceTest, ARangeOfSizesOffersItsEndsAndTheCommonSizesWithin)
{
	BentCaptureDeviceIO io;
	io.EndSizesAt(CaptureSize { 1008, 704 });
	CaptureDevice device(io);
	ASSERT_EQ(B_OK, device.Open(SimulatedCaptureDeviceIO::kCapturePath));
	std::vector<CaptureSize> sizes = device.SizesFor(V4L2_PIX_FMT_MJPEG);
	ASSERT_GE(sizes.size(), 3u);
	EXPECT_TRUE(sizes.front() == (CaptureSize { 160, 120 }));
	EXPECT_TRUE(sizes.back() == (CaptureSize { 1008, 704 }));
	auto offers = [&](CaptureSize size) {
		return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
	};
	EXPECT_TRUE(offers(CaptureSize { 640, 480 }));
	EXPECT_FALSE(offers(CaptureSize { 1280, 720 })) << "past the range's end";
}


TEST(CaptureFrameDecoderTest, BuffersThatHoldLessThanTheirFormatAreRefused)
{
	struct Case {
		uint32 pixelFormat;
		uint32 bytesPerLine;
		size_t bytesUsed;
		status_t expected;
	};
	const uint32 kWidth = 64;
	const uint32 kHeight = 48;
	const Case kCases[] = {
		{ V4L2_PIX_FMT_YUYV, kWidth * 2, kWidth * 2 * kHeight, B_OK },
		{ V4L2_PIX_FMT_YUYV, kWidth * 2, kWidth * 2 * kHeight - 1, B_BAD_DATA },
		{ V4L2_PIX_FMT_YUYV, kWidth * 2 - 2, kWidth * 2 * kHeight, B_BAD_DATA },
		{ V4L2_PIX_FMT_YUYV, 0, kWidth * 2 * kHeight, B_OK },
		{ V4L2_PIX_FMT_YUV420, kWidth, kWidth * kHeight * 3 / 2, B_OK },
		{ V4L2_PIX_FMT_YUV420, kWidth, kWidth * kHeight * 3 / 2 - 1, B_BAD_DATA },
		{ V4L2_PIX_FMT_NV12, kWidth, kWidth * kHeight * 3 / 2 - 1, B_BAD_DATA },
		{ V4L2_PIX_FMT_RGB24, kWidth * 3, kWidth * 3 * kHeight - 3, B_BAD_DATA },
		{ V4L2_PIX_FMT_XRGB32, kWidth * 4 + 16, (kWidth * 4 + 16) * kHeight, B_OK },
		{ V4L2_PIX_FMT_GREY, kWidth, 0, B_BAD_DATA },
		// Not a picture at all.
		{ V4L2_PIX_FMT_MJPEG, 0, 100, B_BAD_DATA },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(testing::Message() << std::hex << test.pixelFormat << std::dec << " line "
										<< test.bytesPerLine << " used " << test.bytesUsed);
		// Exactly as much memory as the device says it filled, so that a
		// read past it shows under the address sanitizer.
		std::vector<uint8> memory(std::max<size_t>(test.bytesUsed, 1), 0x80);
		CaptureFrame frame;
		frame.index = 0;
		frame.data = memory.data();
		frame.bytesUsed = test.bytesUsed;
		CaptureMode mode;
		mode.pixelFormat = test.pixelFormat;
		mode.size = { kWidth, kHeight };
		mode.bytesPerLine = test.bytesPerLine;
		CaptureFrameDecoder decoder;
		const AVFrame* decoded = nullptr;
		EXPECT_EQ(test.expected, decoder.Decode(frame, mode, &decoded));
		if (test.expected != B_OK)
			continue;
		// Converting reads every byte the description names.
		std::vector<uint8> target(kWidth * kHeight * 4);
		VideoFrameTarget into;
		into.base = target.data();
		into.sizeAvailable = target.size();
		into.lineWidth = kWidth;
		into.lineCount = kHeight;
		into.bytesPerRow = kWidth * 4;
		into.space = B_RGB32;
		VideoFrameConverter converter;
		EXPECT_EQ(B_OK, converter.Convert(decoded, into));
	}
}


TEST(CaptureAddOnTest, OnlyCaptureNodesAreOfferedAndAPluggedDeviceAppears)
{
	SimulatedCaptureDeviceIO* io = new SimulatedCaptureDeviceIO;
	CaptureAddOn addOn(0, std::unique_ptr<CaptureDeviceIO>(io));
	ASSERT_EQ(1, addOn.CountFlavors());
	const flavor_info* flavor = nullptr;
	ASSERT_EQ(B_OK, addOn.GetFlavorAt(0, &flavor));
	EXPECT_STREQ(SimulatedCaptureDeviceIO::kCardName, flavor->name);
	uint64 kinds = B_BUFFER_PRODUCER | B_CONTROLLABLE | B_PHYSICAL_INPUT;
	EXPECT_EQ(kinds, flavor->kinds & kinds);
	int32 id = flavor->internal_id;

	io->SetPresent(false);
	EXPECT_EQ(0, addOn.CountFlavors());
	status_t error = B_OK;
	EXPECT_EQ(nullptr, addOn.InstantiateNodeFor(flavor, nullptr, &error));
	EXPECT_NE(B_OK, error);

	io->SetPresent(true);
	ASSERT_EQ(1, addOn.CountFlavors());
	ASSERT_EQ(B_OK, addOn.GetFlavorAt(0, &flavor));
	EXPECT_EQ(id, flavor->internal_id);
	EXPECT_EQ(0, io->CountOpenDescriptors());
}


// The simulated camera under a card name the test changes, as when one
// camera is unplugged and another takes its device node.
class RenamedCaptureDeviceIO : public SimulatedCaptureDeviceIO {
public:
	int Ioctl(int fd, unsigned long request, void* argument) override
	{
		int result = SimulatedCaptureDeviceIO::Ioctl(fd, request, argument);
		if (result == 0 && request == VIDIOC_QUERYCAP && !fCardName.empty()) {
			v4l2_capability* capability = static_cast<v4l2_capability*>(argument);
			strncpy(reinterpret_cast<char*>(capability->card), fCardName.c_str(),
				sizeof(capability->card) - 1);
		}
		return result;
	}

	std::string fCardName;
};


TEST(CaptureAddOnTest, AnotherCardOnTheSameNodeIsAFlavourOfItsOwn)
{
	RenamedCaptureDeviceIO* io = new RenamedCaptureDeviceIO;
	CaptureAddOn addOn(0, std::unique_ptr<CaptureDeviceIO>(io));
	ASSERT_EQ(1, addOn.CountFlavors());
	const flavor_info* first = nullptr;
	ASSERT_EQ(B_OK, addOn.GetFlavorAt(0, &first));

	io->fCardName = "Other Camera";
	ASSERT_EQ(1, addOn.CountFlavors());
	const flavor_info* second = nullptr;
	ASSERT_EQ(B_OK, addOn.GetFlavorAt(0, &second));
	EXPECT_STREQ("Other Camera", second->name);
	EXPECT_NE(first->internal_id, second->internal_id);
	// The record handed out for the first camera still names it.
	EXPECT_STREQ(SimulatedCaptureDeviceIO::kCardName, first->name);

	// The first camera back on the node is its old flavour again.
	io->fCardName.clear();
	ASSERT_EQ(1, addOn.CountFlavors());
	const flavor_info* again = nullptr;
	ASSERT_EQ(B_OK, addOn.GetFlavorAt(0, &again));
	EXPECT_EQ(first, again);
}


TEST(CaptureAddOnTest, TheFirstCaptureDeviceIsTheDefaultVideoInput)
{
	setenv("VIX2_CAPTURE_DEVICES", "simulated", 1);
	MediaServer::ResetForTesting("running");
	status_t status;
	BMediaRoster* roster = BMediaRoster::Roster(&status);
	ASSERT_NE(nullptr, roster);
	media_node input;
	ASSERT_EQ(B_OK, roster->GetVideoInput(&input));
	live_node_info info;
	ASSERT_EQ(B_OK, roster->GetLiveNodeInfo(input, &info));
	EXPECT_STREQ(SimulatedCaptureDeviceIO::kCardName, info.name);
	roster->ReleaseNode(input);
	unsetenv("VIX2_CAPTURE_DEVICES");
	MediaServer::ResetForTesting("running");
}
