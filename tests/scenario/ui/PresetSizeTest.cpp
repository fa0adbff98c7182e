// The preset sizes of the context menu: each resizes the window about its
// centre, the picture follows, and a frame that would leave the screen is
// pushed back onto it.

#include <Window.h>

#include "ProgramTest.h"
#include "ServerTesting.h"
#include "VUtility.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

class PresetSizeTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
	}

	void MoveWindowTo(float left, float top)
	{
		ASSERT_TRUE(VideoWindow()->Lock());
		VideoWindow()->MoveTo(left, top);
		VideoWindow()->Unlock();
	}

	void ResizeWindowTo(float width, float height)
	{
		ASSERT_TRUE(VideoWindow()->Lock());
		VideoWindow()->ResizeTo(width, height);
		VideoWindow()->Unlock();
		WaitForConnection(width + 1, height + 1);
	}

	void ExpectPreset(const char* label, BRect frame)
	{
		SCOPED_TRACE(label);
		Choose(label);
		WaitForConnection(frame.IntegerWidth() + 1, frame.IntegerHeight() + 1);
		ExpectFrame(frame, label);
		ExpectLivePicture(label);
	}
};


class SmallScreenPresetTest : public PresetSizeTest {
protected:
	ServerSettings Settings() override
	{
		ServerSettings settings = ProgramTest::Settings();
		settings.screen = "640x480x32";
		return settings;
	}
};

}


TEST_F(PresetSizeTest, EachPresetResizesAboutTheCentreAndThePictureFollows)
{
	MoveWindowTo(200, 200);
	ExpectFrame(BRect(200, 200, 839, 679), "moved");
	const struct {
		const char* label;
		BRect frame;
	} presets[] = {
		{ "320 x 240", BRect(360, 320, 679, 559) },
		{ "160 x 120", BRect(440, 380, 599, 499) },
		{ "720 x 480", BRect(160, 200, 879, 679) },
		{ "352 x 240", BRect(344, 320, 695, 559) },
		{ "176 x 120", BRect(432, 380, 607, 499) },
		{ "640 x 480", BRect(200, 200, 839, 679) },
	};
	for (const auto& preset : presets)
		ExpectPreset(preset.label, preset.frame);
}


TEST_F(PresetSizeTest, APresetOfTheCurrentSizeDoesNothing)
{
	BRect frame = VideoWindow()->Frame();
	int32 stops = ServerTesting::CountDirectStops(VideoWindow());
	Choose("640 x 480");
	ExpectFrame(frame, "same size");
	EXPECT_EQ(ServerTesting::CountDirectStops(VideoWindow()), stops) << "never hidden";
	ExpectLivePicture("same size");
}


TEST_F(PresetSizeTest, AFrameThatWouldStickOutIsPushedBackOntoTheScreen)
{
	// Out at the bottom right: up and left by exactly the overhang.
	ResizeWindowTo(159, 119);
	MoveWindowTo(800, 600);
	ExpectPreset("640 x 480", BRect(384, 288, 1023, 767));

	// Out at the top only: down; at the left only: right.
	ResizeWindowTo(159, 119);
	MoveWindowTo(400, 8);
	ExpectPreset("640 x 480", BRect(160, 0, 799, 479));
	ResizeWindowTo(159, 119);
	MoveWindowTo(8, 300);
	ExpectPreset("640 x 480", BRect(0, 120, 639, 599));

	// Out at both: pushed into the screen's corner, which sends it to the
	// standard location.
	ResizeWindowTo(159, 119);
	MoveWindowTo(8, 8);
	BPoint location = VUtility::StandardWindowLocation();
	Choose("640 x 480");
	WaitForConnection(640, 480);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	EXPECT_EQ(VideoWindow()->Frame().top, location.y);
	EXPECT_LE(fabsf(VideoWindow()->Frame().left - location.x), 3);
}


TEST_F(SmallScreenPresetTest, AFrameLargerThanTheScreenGoesToTheStandardLocation)
{
	BPoint location = VUtility::StandardWindowLocation();
	Choose("720 x 480");
	// The window takes its size, then its place: both are waited for.
	WaitUntil([&] {
		BRect frame = VideoWindow()->Frame();
		return frame.Width() == 719 && frame.left == 84;
	});
	// 85 is kept on the four-pixel grid as 84.
	ExpectFrame(BRect(84, location.y, 803, location.y + 479), "larger than the screen");
	// Wider than the screen's rows, the picture still shows where it fits.
	WaitForConnection(720, 480);
	ExpectLivePicture("larger than the screen");
}
