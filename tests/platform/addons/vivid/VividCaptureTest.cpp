// Runs inside the virtual machine of tools/vivid-vm/run-in-vm, against the
// kernel's vivid driver: the whole program on the headless screen, vivid's
// capture node as the default video input, and the picture read back from
// the frame buffer at the video window's place.
#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <math.h>
#include <memory>
#include <string.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Window.h>

#include "CaptureAddOn.h"
#include "CaptureDevice.h"
#include "CaptureRig.h"
#include "FrameBufferWatch.h"
#include "KernelCaptureDeviceIO.h"
#include "MediaServer.h"
#include "ProgramRun.h"
#include "ServerTesting.h"
#include "VideoFrameTestKit.h"
#include "VideoProducerNode.h"
#include "WaitUntil.h"

using BPrivate::MediaServer;

namespace {

// vivid's 75 % colour bars, left to right.
const rgb_color kBars[8] = {
	{ 191, 191, 191, 255 },
	{ 191, 191, 0, 255 },
	{ 0, 191, 191, 255 },
	{ 0, 191, 0, 255 },
	{ 191, 0, 191, 255 },
	{ 191, 0, 0, 255 },
	{ 0, 0, 191, 255 },
	{ 0, 0, 0, 255 },
};
const rgb_color kRed = { 255, 0, 0, 255 };
const uint8 kGuard = 0xa5;
// The size the test asks vivid for first; the window stays at the
// program's 640 by 480, so the producer scales.
const uint32 kWidth = 320;
const uint32 kHeight = 180;
// How far down the picture the bars are looked at: below the lines of text
// vivid writes over the upper part of its picture.
const float kBarLine = float(kHeight - 15) / kHeight;
// vivid's inputs: a webcam, and an analog TV input, PAL here.
const uint32 kWebcamInput = 0;
const uint32 kTVInput = 1;
// The 720x576 PAL picture with vivid's pixels, 59:54.
const float kPALAspect = 720.0f * 59 / (54 * 576);
// vivid's horizontal colour bars at full strength, top to bottom.
const rgb_color kHorizontalBars[8] = {
	{ 255, 255, 255, 255 },
	{ 255, 255, 0, 255 },
	{ 0, 255, 255, 255 },
	{ 0, 255, 0, 255 },
	{ 255, 0, 255, 255 },
	{ 255, 0, 0, 255 },
	{ 0, 0, 255, 255 },
	{ 0, 0, 0, 255 },
};


class VividCaptureTest : public testing::Test {
protected:
	void SetUp() override
	{
		program_invocation_short_name = const_cast<char*>("vix2");
		// Before the media server makes its node for the device, as another
		// program might leave it.
		ASSERT_NO_FATAL_FAILURE(Prepare(Input(), Field()));
		ASSERT_EQ(B_OK, ServerTesting::Start("1024x768x32"));
		MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		fRoster = BMediaRoster::Roster(&error);
		ASSERT_NE(nullptr, fRoster);
	}

	void TearDown() override
	{
		fWeb.reset();
		fProgram.reset();
		MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	// The input the test takes, and for the TV input its field mode.
	virtual uint32 Input() const { return kWebcamInput; }
	virtual uint32 Field() const { return V4L2_FIELD_NONE; }

	// Sets vivid up as another program might before the producer opens it:
	// its input, and for the TV input PAL, YUYV in `field`, and a picture
	// of horizontal bars without text.
	void Prepare(uint32 input, uint32 field = V4L2_FIELD_NONE)
	{
		int fd = open("/dev/video0", O_RDWR);
		ASSERT_GE(fd, 0) << strerror(errno);
		int index = static_cast<int>(input);
		EXPECT_EQ(0, ioctl(fd, VIDIOC_S_INPUT, &index)) << strerror(errno);
		if (input == kTVInput) {
			v4l2_std_id standard = V4L2_STD_PAL;
			EXPECT_EQ(0, ioctl(fd, VIDIOC_S_STD, &standard)) << strerror(errno);
			v4l2_format format = {};
			format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
			format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
			format.fmt.pix.width = 720;
			format.fmt.pix.height = field == V4L2_FIELD_ALTERNATE ? 288 : 576;
			format.fmt.pix.field = field;
			EXPECT_EQ(0, ioctl(fd, VIDIOC_S_FMT, &format)) << strerror(errno);
			EXPECT_EQ(field, format.fmt.pix.field);
			// vivid keeps the crop rectangle of the mode before, a field's
			// after alternating fields: the whole picture, into the whole
			// buffer.
			for (uint32 target : { V4L2_SEL_TGT_CROP, V4L2_SEL_TGT_COMPOSE }) {
				v4l2_selection selection = {};
				selection.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
				selection.target = target;
				selection.r = { 0, 0, 720, format.fmt.pix.height };
				if (target == V4L2_SEL_TGT_CROP)
					selection.r.height = 576;
				ioctl(fd, VIDIOC_S_SELECTION, &selection);
			}
		}
		close(fd);
		if (input == kTVInput) {
			SetControl("Test Pattern", 3);
			SetControl("OSD Text Mode", 2);
			SetControl("Horizontal Movement", 3);
		}
		fAspect = input == kTVInput ? kPALAspect : 16.0f / 9;
	}

	void SetControl(const char* name, int32 value)
	{
		KernelCaptureDeviceIO io;
		CaptureDevice device(io);
		ASSERT_EQ(B_OK, device.Open("/dev/video0"));
		for (const CaptureControl& control : device.Controls()) {
			if (control.name == name) {
				EXPECT_EQ(B_OK, device.SetControl(control.id, value)) << name;
				return;
			}
		}
		ADD_FAILURE() << "vivid has no control " << name;
	}

	// The user takes the default input in the selection window.
	void StartProgram()
	{
		fProgram = std::make_unique<ProgramRun>();
		fVideo = fProgram->StartWithDefaultInput();
		ASSERT_NE(nullptr, fVideo);
	}

	// Where the picture lies in the window's content: as wide as the window,
	// as high as its aspect makes it, across the middle.
	BRect Picture() const
	{
		BRect frame = fVideo->Frame();
		float width = frame.Width() + 1;
		float height = roundf(width / fAspect);
		float top = frame.top + floorf((frame.Height() + 1 - height) / 2);
		return BRect(frame.left, top, frame.left + width - 1, top + height - 1);
	}

	// The screen at a point of the picture, in fractions of its width and
	// height.
	rgb_color ColorAt(float x, float y) const
	{
		BRect picture = Picture();
		return FrameBufferWatch::ColorAt(ServerTesting::FrameBuffer(),
			int32(picture.left + x * picture.IntegerWidth()),
			int32(picture.top + y * picture.IntegerHeight()));
	}

	bool ShowsHorizontalBars() const
	{
		for (int32 bar = 0; bar < 8; bar++) {
			for (float x = 0.1f; x < 1; x += 0.2f) {
				if (VideoFrameTestKit::NearestOf(
						ColorAt(x, (bar * 2 + 1) / 16.0f), kHorizontalBars, 8)
					!= bar) {
					return false;
				}
			}
		}
		return true;
	}

	// How far each line of the picture stands from the mean of its
	// neighbours, on average: the teeth of woven fields' moving edges.
	double Combing() const
	{
		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRect picture = Picture();
		double sum = 0;
		int64 count = 0;
		auto luma = [&](int32 x, int32 y) {
			rgb_color color = FrameBufferWatch::ColorAt(screen, x, y);
			return (color.red + 2 * color.green + color.blue) / 4.0;
		};
		for (int32 y = int32(picture.top) + 10; y < int32(picture.bottom) - 10; y++) {
			for (int32 x = int32(picture.left); x <= int32(picture.right); x += 2) {
				sum += fabs(luma(x, y) - (luma(x, y - 1) + luma(x, y + 1)) / 2);
				count++;
			}
		}
		return sum / count;
	}

	bool ShowsBars() const
	{
		for (int32 bar = 0; bar < 8; bar++) {
			if (VideoFrameTestKit::NearestOf(ColorAt((bar * 2 + 1) / 16.0f, kBarLine), kBars, 8)
				!= bar) {
				return false;
			}
		}
		return true;
	}

	bool ShowsRed() const
	{
		for (float x = 0.05f; x < 1; x += 0.15f) {
			if (VideoFrameTestKit::NearestOf(ColorAt(x, kBarLine), &kRed, 1) != 0)
				return false;
		}
		return true;
	}

	std::string Describe() const
	{
		std::string text = "the window's content, coarsely:";
		for (float y = 0.05f; y < 1; y += 0.1f) {
			text += "\n";
			for (float x = 0.025f; x < 1; x += 0.05f) {
				rgb_color color = ColorAt(x, y);
				text += std::to_string(color.red / 64) + std::to_string(color.green / 64)
					+ std::to_string(color.blue / 64) + " ";
			}
		}
		return text;
	}

	// The picture in the window's visible content changes count times.
	void WaitForFrames(int32 count)
	{
		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRegion visible = ServerTesting::VisibleRegion(fVideo);
		ASSERT_GT(visible.CountRects(), 0);
		uint64 last = FrameBufferWatch::Checksum(screen, visible);
		for (int32 seen = 0; seen < count; seen++) {
			WaitUntil([&] { return FrameBufferWatch::Checksum(screen, visible) != last; });
			last = FrameBufferWatch::Checksum(screen, visible);
		}
	}

	// Whether the screen comes to show what `shows` looks for; the device
	// takes a few frames to change.
	template <typename Condition> bool PictureComes(Condition shows)
	{
		for (int32 frame = 0; frame < 60 && !shows(); frame++)
			WaitForFrames(1);
		return shows();
	}

	BMediaRoster* fRoster = nullptr;
	// Outlives the node it makes.
	CaptureAddOn fAddOn { 0 };
	std::unique_ptr<ProgramRun> fProgram;
	// The web of the program's producer, as the controls window sets it.
	std::unique_ptr<CaptureRig> fWeb;
	BWindow* fVideo = nullptr;
	// The display aspect of the picture the test expects.
	float fAspect = 16.0f / 9;
};

} // namespace


TEST_F(VividCaptureTest, ShowsVividsPictureOnTheScreenAndTakesItsControlsAndModesFromTheWeb)
{
	// vivid makes capture, output and metadata nodes: only the capture node
	// is a producer, and it is the default video input.
	ASSERT_EQ(1, fAddOn.CountFlavors());
	const flavor_info* flavor = nullptr;
	ASSERT_EQ(B_OK, fAddOn.GetFlavorAt(0, &flavor));
	EXPECT_STREQ("vivid", flavor->name);
	media_node input;
	ASSERT_EQ(B_OK, fRoster->GetVideoInput(&input));
	live_node_info info;
	ASSERT_EQ(B_OK, fRoster->GetLiveNodeInfo(input, &info));
	EXPECT_STREQ("vivid", info.name);

	fWeb = std::make_unique<CaptureRig>(fRoster, input);
	int32 format = fWeb->ParameterNamed("Format");
	int32 size = fWeb->ParameterNamed("Size");
	int32 rate = fWeb->ParameterNamed("Frame rate");
	ASSERT_GE(format, 0);
	ASSERT_GE(size, 0);
	ASSERT_GE(rate, 0);
	ASSERT_TRUE(fWeb->Choose(format, fWeb->ItemNamed(format, "YUYV 4:2:2")));
	ASSERT_TRUE(fWeb->Choose(size, fWeb->ItemNamed(size, "320x180")));

	ASSERT_NO_FATAL_FAILURE(StartProgram());

	EXPECT_TRUE(PictureComes([this] { return ShowsBars(); })) << Describe();
	// Frame after frame lands inside the window's content and nowhere else.
	PixelBuffer screen = ServerTesting::FrameBuffer();
	BRegion visible = ServerTesting::VisibleRegion(fVideo);
	FrameBufferWatch::FillOutside(screen, visible, kGuard);
	WaitForFrames(3);
	EXPECT_EQ(0, FrameBufferWatch::CountChangedOutside(screen, visible, kGuard));

	// A control of vivid's own, through the web.
	int32 pattern = fWeb->ParameterNamed("Test Pattern");
	ASSERT_GE(pattern, 0);
	int32 red = fWeb->ItemNamed(pattern, "100% Red");
	ASSERT_GE(red, 0);
	ASSERT_TRUE(fWeb->Choose(pattern, red));
	EXPECT_TRUE(PictureComes([this] { return ShowsRed(); })) << Describe();

	// Another format, size and rate: vivid streams what was chosen, and the
	// screen goes on showing it.
	int32 rgb = fWeb->ItemNamed(format, "24-bit RGB 8-8-8");
	ASSERT_GE(rgb, 0);
	ASSERT_TRUE(fWeb->Choose(format, rgb));
	ASSERT_TRUE(fWeb->Choose(size, fWeb->ItemNamed(size, "640x360")));
	int32 twentyFive = fWeb->ItemNamed(rate, "25 frames/s");
	ASSERT_GE(twentyFive, 0);
	ASSERT_TRUE(fWeb->Choose(rate, twentyFive));
	KernelCaptureDeviceIO io;
	CaptureDevice device(io);
	ASSERT_EQ(B_OK, device.Open("/dev/video0"));
	CaptureMode mode;
	ASSERT_EQ(B_OK, device.CurrentMode(&mode));
	EXPECT_EQ(uint32(V4L2_PIX_FMT_RGB24), mode.pixelFormat);
	EXPECT_EQ(640u, mode.size.width);
	EXPECT_EQ(360u, mode.size.height);
	EXPECT_EQ((CaptureInterval { 1, 25 }), mode.interval);
	WaitForFrames(3);
	EXPECT_TRUE(ShowsRed()) << Describe();
	EXPECT_EQ(0, FrameBufferWatch::CountChangedOutside(screen, visible, kGuard));
}


namespace {

class VividTVTest : public VividCaptureTest, public testing::WithParamInterface<uint32> {
protected:
	uint32 Input() const override { return kTVInput; }
	uint32 Field() const override { return GetParam(); }
};

} // namespace


TEST_P(VividTVTest, TheTVInputInTheFieldModeLeftByAnotherProgramGivesWholeDeinterlacedPictures)
{
	uint32 field = GetParam();
	ASSERT_NO_FATAL_FAILURE(StartProgram());
	media_node input;
	ASSERT_EQ(B_OK, fRoster->GetVideoInput(&input));
	fWeb = std::make_unique<CaptureRig>(fRoster, input);
	// The input has no progressive frames: the producer streams in the
	// mode it found.
	KernelCaptureDeviceIO io;
	CaptureDevice device(io);
	ASSERT_EQ(B_OK, device.Open("/dev/video0"));
	CaptureMode mode;
	ASSERT_EQ(B_OK, device.CurrentMode(&mode));
	EXPECT_EQ(field, mode.field);
	device.Close();

	// Whole: every bar in its place, none stacked or stretched, the PAL
	// picture at its shape with black above and below.
	EXPECT_TRUE(PictureComes([this] { return ShowsHorizontalBars(); })) << Describe();
	BRect frame = fVideo->Frame();

	EXPECT_EQ(kHorizontalBars[7].red,
		FrameBufferWatch::ColorAt(
			ServerTesting::FrameBuffer(), int32(frame.left) + 100, int32(frame.top) + 1)
			.red);

	// Deinterlaced: moving bars without teeth, where the woven fields show
	// them.
	int32 pattern = fWeb->ParameterNamed("Test Pattern");
	int32 movement = fWeb->ParameterNamed("Horizontal Movement");
	ASSERT_GE(pattern, 0);
	ASSERT_GE(movement, 0);
	ASSERT_TRUE(fWeb->Choose(pattern, fWeb->ItemNamed(pattern, "75% Colorbar")));
	ASSERT_TRUE(fWeb->Choose(movement, fWeb->ItemNamed(movement, "Move Left Fast")));
	WaitForFrames(10);
	double deinterlaced = Combing();
	ASSERT_TRUE(fWeb->Choose(VideoProducerNode::kDeinterlaceParameter, 2));
	WaitForFrames(10);
	double woven = Combing();
	EXPECT_LT(deinterlaced, woven / 4) << deinterlaced << " against " << woven;
}


INSTANTIATE_TEST_SUITE_P(FieldModes, VividTVTest,
	testing::Values(V4L2_FIELD_INTERLACED, V4L2_FIELD_ALTERNATE, V4L2_FIELD_SEQ_TB),
	[](const testing::TestParamInfo<uint32>& info) {
		return std::string(info.param == V4L2_FIELD_INTERLACED ? "Interlaced"
				: info.param == V4L2_FIELD_ALTERNATE           ? "Alternate"
															   : "SequentialTopFirst");
	});
