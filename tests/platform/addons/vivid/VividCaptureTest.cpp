// Runs inside the virtual machine of tools/vivid-vm/run-in-vm, against the
// kernel's vivid driver: the capture producer as the program uses it.
#include <linux/videodev2.h>
#include <memory>
#include <string.h>
#include <string>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaRoster.h>

#include "CaptureAddOn.h"
#include "CaptureDevice.h"
#include "CaptureRig.h"
#include "KernelCaptureDeviceIO.h"
#include "MediaServer.h"
#include "VideoFrameTestKit.h"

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
const uint32 kWidth = 320;
const uint32 kHeight = 180;
// Below the lines of text vivid writes over the upper part of its picture.
const int32 kBarLine = kHeight - 15;


class VividCaptureTest : public testing::Test {
protected:
	void SetUp() override
	{
		MediaServer::ResetForTesting("running");
		fRoster = BMediaRoster::Roster(&fStatus);
		ASSERT_NE(nullptr, fRoster);
	}

	void TearDown() override
	{
		fRig.reset();
		if (fNode != nullptr)
			fRoster->ReleaseNode(fNode->Node());
		MediaServer::ResetForTesting("running");
	}

	bool ShowsBars() const
	{
		for (int32 bar = 0; bar < 8; bar++) {
			int32 x = static_cast<int32>((bar * 2 + 1) * kWidth / 16);
			if (VideoFrameTestKit::NearestOf(fRig->ColorAt(x, kBarLine), kBars, 8) != bar)
				return false;
		}
		return true;
	}

	std::string Describe() const
	{
		std::string text = "colours along the bars:";
		for (int32 bar = 0; bar < 8; bar++) {
			rgb_color color
				= fRig->ColorAt(static_cast<int32>((bar * 2 + 1) * kWidth / 16), kBarLine);
			text += " " + std::to_string(color.red) + "," + std::to_string(color.green) + ","
				+ std::to_string(color.blue);
		}
		for (int32 y = 5; y < int32(kHeight); y += 20) {
			text += "\n";
			for (int32 x = 5; x < int32(kWidth); x += 10) {
				rgb_color color = fRig->ColorAt(x, y);
				text += std::to_string(color.red / 64) + std::to_string(color.green / 64)
					+ std::to_string(color.blue / 64) + " ";
			}
		}
		return text + ", frames " + std::to_string(fRig->Received());
	}

	bool ShowsRed() const
	{
		return VideoFrameTestKit::NearestOf(fRig->ColorAt(kWidth / 2, kBarLine), &kRed, 1) == 0;
	}

	// Frames until `shows` holds; the device takes a few frames to change.
	template <typename Condition> bool FrameShows(Condition shows)
	{
		for (int32 frame = 0; frame < 30; frame++) {
			if (!fRig->WaitForFrame())
				return false;
			if (shows())
				return true;
		}
		return false;
	}

	BMediaRoster* fRoster = nullptr;
	status_t fStatus = B_OK;
	// Outlives the node it makes.
	CaptureAddOn fAddOn { 0 };
	BMediaNode* fNode = nullptr;
	std::unique_ptr<CaptureRig> fRig;
};

} // namespace


TEST_F(VividCaptureTest, StreamsVividsPictureAndTakesItsControlsAndModesFromTheWeb)
{
	// vivid makes capture, output and metadata nodes: only the capture node
	// is a producer.
	ASSERT_EQ(1, fAddOn.CountFlavors());
	const flavor_info* flavor = nullptr;
	ASSERT_EQ(B_OK, fAddOn.GetFlavorAt(0, &flavor));
	EXPECT_STREQ("vivid", flavor->name);
	status_t error = B_ERROR;
	fNode = fAddOn.InstantiateNodeFor(flavor, nullptr, &error);
	ASSERT_EQ(B_OK, error);
	ASSERT_NE(nullptr, fNode);
	ASSERT_EQ(B_OK, fRoster->RegisterNode(fNode));
	fRig = std::make_unique<CaptureRig>(fRoster, fNode->Node());

	int32 format = fRig->ParameterNamed("Format");
	int32 size = fRig->ParameterNamed("Size");
	int32 rate = fRig->ParameterNamed("Frame rate");
	ASSERT_GE(format, 0);
	ASSERT_GE(size, 0);
	ASSERT_GE(rate, 0);
	ASSERT_TRUE(fRig->Choose(format, fRig->ItemNamed(format, "YUYV 4:2:2")));
	ASSERT_TRUE(fRig->Choose(size, fRig->ItemNamed(size, "320x180")));

	ASSERT_TRUE(fRig->Connect(B_RGB32, kWidth, kHeight));
	ASSERT_TRUE(fRig->Start());
	EXPECT_TRUE(FrameShows([this]() { return ShowsBars(); })) << Describe();

	// A control of vivid's own, through the web.
	int32 pattern = fRig->ParameterNamed("Test Pattern");
	ASSERT_GE(pattern, 0);
	int32 red = fRig->ItemNamed(pattern, "100% Red");
	ASSERT_GE(red, 0);
	ASSERT_TRUE(fRig->Choose(pattern, red));
	EXPECT_TRUE(FrameShows([this]() { return ShowsRed(); }));

	// Another format and rate: vivid streams what was chosen.
	int32 rgb = fRig->ItemNamed(format, "24-bit RGB 8-8-8");
	ASSERT_GE(rgb, 0);
	ASSERT_TRUE(fRig->Choose(format, rgb));
	int32 twentyFive = fRig->ItemNamed(rate, "25 frames/s");
	ASSERT_GE(twentyFive, 0);
	ASSERT_TRUE(fRig->Choose(rate, twentyFive));
	KernelCaptureDeviceIO io;
	CaptureDevice device(io);
	ASSERT_EQ(B_OK, device.Open("/dev/video0"));
	CaptureMode mode;
	ASSERT_EQ(B_OK, device.CurrentMode(&mode));
	EXPECT_EQ(uint32(V4L2_PIX_FMT_RGB24), mode.pixelFormat);
	EXPECT_EQ(kWidth, mode.size.width);
	EXPECT_EQ(kHeight, mode.size.height);
	EXPECT_EQ((CaptureInterval { 1, 25 }), mode.interval);
	int32 before = fRig->Received();
	EXPECT_TRUE(FrameShows([this]() { return ShowsRed(); }));
	EXPECT_GT(fRig->Received(), before);
}
