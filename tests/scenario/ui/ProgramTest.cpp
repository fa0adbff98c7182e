#include "ProgramTest.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <Application.h>
#include <MediaRoster.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <String.h>
#include <Window.h>

#include "FrameBufferWatch.h"
#include "MediaServer.h"
#include "SentFrameCounter.h"
#include "ServerTesting.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

// A byte no picture is made of throughout.
const uint8 kWipe = 0xa5;
// A picture that lands nowhere for this long has stopped.
const bigtime_t kPictureStopped = 10000000;

}


void
ProgramTest::SetUp()
{
	BPrivate::MediaServer::ResetForTesting("running");
}


void
ProgramTest::TearDown()
{
	// A messenger copes with a program that ends meanwhile.
	if (!fRun.HasEnded())
		fApplicationMessenger.SendMessage(B_QUIT_REQUESTED);
	fRun.Wait();
	BPrivate::MediaServer::ResetForTesting("running");
	ServerTesting::Stop();
}


ServerSettings
ProgramTest::Settings()
{
	ServerSettings settings;
	settings.display = "headless";
	settings.screen = "1024x768x32";
	// The server still writes its pointer into the frame buffer and puts
	// back what was under it, which races with the producer there; the
	// obscured state that the tests look at is kept all the same.
	settings.showCursor = false;
	settings.clock = "12:00";
	return settings;
}


void
ProgramTest::Start()
{
	ASSERT_EQ(ServerTesting::Start(Settings()), B_OK);
	fRun.Start();
	ASSERT_NE(Application(), nullptr);
	fApplicationMessenger = BMessenger(Application());

	// The default video input, marked in the selection window, is what
	// Enter confirms.
	ASSERT_NE(fRun.WaitForWindow("Select Node"), nullptr);
	ServerTesting::Type("\n");
	fWindow = dynamic_cast<Vix2Window*>(fRun.WaitForWindow("Vix2"));
	ASSERT_NE(fWindow, nullptr);
	WaitForConnection(640, 480);
	ExpectLivePicture("started");
}


int
ProgramTest::WaitForExit()
{
	return fRun.Wait();
}


window_feel
ProgramTest::Feel()
{
	if (!fWindow->Lock())
		return B_NORMAL_WINDOW_FEEL;
	window_feel feel = fWindow->Feel();
	fWindow->Unlock();
	return feel;
}


window_look
ProgramTest::Look()
{
	if (!fWindow->Lock())
		return B_TITLED_WINDOW_LOOK;
	window_look look = fWindow->Look();
	fWindow->Unlock();
	return look;
}


BPoint
ProgramTest::PictureCentre()
{
	BRect frame = fWindow->Frame();
	return BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
}


void
ProgramTest::ExpectLivePicture(const char* step)
{
	SCOPED_TRACE(step);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	PixelBuffer screen = ServerTesting::FrameBuffer();
	BRegion visible = ServerTesting::VisibleRegion(fWindow);
	ASSERT_GT(visible.CountRects(), 0);
	// What shows of the picture may be still (a corner of the colour bars,
	// the square and the counter off the screen): frames are seen to land
	// by painting over what the test wiped. The frame being painted at the
	// wipe may be sent after it; the one after that is painted all anew.
	SentFrameCounter sent(screen);
	bigtime_t deadline = system_time() + kPictureStopped;
	for (int32 frames = 0; frames < 2; frames++) {
		FrameBufferWatch::Fill(screen, visible, kWipe);
		uint64 wiped = FrameBufferWatch::Checksum(screen, visible);
		int32 before = sent.Count();
		WaitUntil([&] {
			return (sent.Count() > before + 1
					   && FrameBufferWatch::Checksum(screen, visible) != wiped)
				|| system_time() > deadline;
		});
		ASSERT_LT(system_time(), deadline) << "the picture has stopped";
	}
	if (const char* prefix = getenv("VIX2_SCENARIO_SHOT")) {
		BString path(prefix);
		path << "-" << testing::UnitTest::GetInstance()->current_test_info()->name() << "-"
			 << ++fShots << ".png";
		ServerTesting::WriteScreenShot(path.String());
	}
}


void
ProgramTest::ConnectedSize(uint32* width, uint32* height)
{
	*width = 0;
	*height = 0;
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	live_node_info info;
	int32 count = 1;
	if (roster == nullptr
		|| roster->GetLiveNodes(&info, &count, nullptr, nullptr, "Vix2Consumer") != B_OK
		|| count != 1) {
		return;
	}
	media_input input;
	count = 0;
	if (roster->GetConnectedInputsFor(info.node, &input, 1, &count) != B_OK || count != 1)
		return;
	*width = input.format.u.raw_video.display.line_width;
	*height = input.format.u.raw_video.display.line_count;
}


void
ProgramTest::WaitForConnection(uint32 width, uint32 height)
{
	WaitUntil([&] {
		uint32 connectedWidth;
		uint32 connectedHeight;
		ConnectedSize(&connectedWidth, &connectedHeight);
		return connectedWidth == width && connectedHeight == height;
	});
}


BMenu*
ProgramTest::OpenedMenu()
{
	BApplication* application = Application();
	for (int32 i = 0; application != nullptr && i < application->CountWindows(); i++) {
		BWindow* window = application->WindowAt(i);
		// A menu's window may close and go at any moment: a messenger made
		// from it as a looper looks it up among the live loopers instead of
		// reading it, and once locked through it, it stays.
		BMessenger messenger(nullptr, window);
		if (window == nullptr || messenger.LockTargetWithTimeout(100000) != B_OK)
			continue;
		BMenu* menu = dynamic_cast<BMenu*>(window->ChildAt(0));
		window->Unlock();
		if (menu != nullptr && menu->IsOpen())
			return menu;
	}
	return nullptr;
}


BMenu*
ProgramTest::OpenMenu(BPoint where, uint32 buttons)
{
	ServerTesting::MouseMove(where);
	ServerTesting::MouseDown(where, buttons);
	ServerTesting::MouseUp(where);
	BMenu* menu = nullptr;
	WaitUntil([&] { return (menu = OpenedMenu()) != nullptr; });
	return menu;
}


void
ProgramTest::ClickItem(BMenu* menu, const char* label, bool settle)
{
	BPoint point;
	{
		BWindow* window = menu->Window();
		ASSERT_TRUE(window->Lock());
		BMenuItem* item = menu->FindItem(label);
		ASSERT_NE(item, nullptr) << label;
		BRect frame = menu->ConvertToScreen(item->Frame());
		point = BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
		window->Unlock();
	}
	ServerTesting::MouseMove(point);
	ServerTesting::Click(point);
	// A choice that ends the program leaves no application to look at.
	if (!settle)
		return;
	WaitUntil([&] { return OpenedMenu() == nullptr; });
	// The closed menu's window has let go of the mouse.
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
}


void
ProgramTest::Choose(const char* label, bool settle)
{
	BMenu* menu = OpenMenu(PictureCentre());
	ClickItem(menu, label, settle);
}


ProgramTest::ItemState
ProgramTest::StateOf(BMenu* menu, const char* label)
{
	ItemState state = { false, false };
	BWindow* window = menu->Window();
	if (!window->Lock())
		return state;
	if (BMenuItem* item = menu->FindItem(label))
		state = ItemState { item->IsMarked(), item->IsEnabled() };
	window->Unlock();
	return state;
}


void
ProgramTest::CloseMenu(BMenu*)
{
	ServerTesting::Type("\x1b");
	WaitUntil([&] { return OpenedMenu() == nullptr; });
	// The closed menu's window has let go of the mouse.
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
}


void
ProgramTest::ExpectFrame(BRect frame, const char* step)
{
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BRect actual = fWindow->Frame();
	EXPECT_EQ(actual, frame) << step << ": " << actual.left << "," << actual.top << ","
							 << actual.right << "," << actual.bottom;
}


void
ProgramTest::WaitForFullScreen(bool fullScreen)
{
	// The switch hides the window and shows it again at the end.
	WaitUntil([&] {
		return fWindow->IsFullScreen() == fullScreen
			&& ServerTesting::VisibleRegion(fWindow).CountRects() > 0;
	});
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
}
