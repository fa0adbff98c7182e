// Runs inside the virtual machine of tools/vivid-vm/run-in-vm, against the
// kernel's vivid driver: the whole program on the headless screen, vivid's
// capture node as the default video input, and the picture read back from
// the frame buffer at the video window's place.
#include <errno.h>
#include <linux/videodev2.h>
#include <memory>
#include <string.h>
#include <string>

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


class VividCaptureTest : public testing::Test {
protected:
	void SetUp() override
	{
		program_invocation_short_name = const_cast<char*>("vix2");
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

	// The screen at a point of the picture, in fractions of its width and
	// height: the 16:9 picture lies across the middle of the 4:3 window.
	rgb_color ColorAt(float x, float y) const
	{
		BRect frame = fVideo->Frame();
		float width = frame.Width() + 1;
		float height = width * 9 / 16;
		float top = frame.top + (frame.Height() + 1 - height) / 2;
		return FrameBufferWatch::ColorAt(
			ServerTesting::FrameBuffer(), int32(frame.left + x * width), int32(top + y * height));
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

	// The user takes the default input in the selection window.
	fProgram = std::make_unique<ProgramRun>();
	fProgram->Start();
	BWindow* selection = fProgram->WaitForWindow("Select Node");
	ASSERT_NE(nullptr, selection);
	thread_id selectionThread = ProgramRun::ThreadOf(selection);
	ServerTesting::Type("\n");
	ProgramRun::WaitForWindowToGo(selectionThread);
	fVideo = fProgram->WaitForWindow("Vix2");
	ASSERT_NE(nullptr, fVideo);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());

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
