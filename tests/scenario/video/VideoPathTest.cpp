// The whole video path in the headless screen: the consumer and its window,
// the default video input connected as the application connects it, and the
// producer painting straight into the frame buffer through every move,
// cover, hide, resize and screen-mode change.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Messenger.h>
#include <Screen.h>
#include <String.h>
#include <View.h>
#include <Window.h>

#include "FrameBufferWatch.h"
#include "HeadlessDisplay.h"
#include "KernelCensus.h"
#include "MediaServer.h"
#include "SentFrameCounter.h"
#include "ServerTesting.h"
#include "StormSettings.h"
#include "VUtility.h"
#include "Vix2Connection.h"
#include "Vix2Consumer.h"
#include "WaitUntil.h"


namespace {

const uint32 kMakeConsumer = 'mkcn';
const uint32 kConnect = 'cnct';
const uint8 kGuard = 0xa5;

// Stands in for the application: owns the nodes and the connection, makes
// the consumer on its own thread, and answers the window's '_wrs' with a new
// connection at the reported size.
class TestApplication : public BApplication {
public:
	TestApplication()
		: BApplication("application/x-vnd.test-video-path"),
		  fConsumer(nullptr),
		  fConnection(nullptr),
		  fConnections(0),
		  fLastWidth(-1),
		  fLastHeight(-1)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMakeConsumer:
				_MakeConsumer();
				break;
			case kConnect: {
				int32 width = 0;
				int32 height = 0;
				message->FindInt32("width", &width);
				message->FindInt32("height", &height);
				_Reconnect(width, height);
				break;
			}
			case '_wrs': {
				int32 width;
				int32 height;
				if (message->FindInt32("width", &width) != B_OK
					|| message->FindInt32("height", &height) != B_OK) {
					break;
				}
				{
					std::lock_guard<std::mutex> lock(fLock);
					fLastWidth = width;
					fLastHeight = height;
				}
				_Reconnect(width, height);
				break;
			}
			default:
				BApplication::MessageReceived(message);
		}
	}

	bool QuitRequested() override
	{
		delete fConnection;
		fConnection = nullptr;
		if (BMediaRoster* roster = BMediaRoster::CurrentRoster()) {
			roster->ReleaseNode(fProducerNode);
			roster->ReleaseNode(fConsumerNode);
		}
		return BApplication::QuitRequested();
	}

	Vix2Consumer* Consumer() { return fConsumer.load(); }
	int32 Connections() const { return fConnections; }
	void LastExtents(int32* width, int32* height)
	{
		std::lock_guard<std::mutex> lock(fLock);
		*width = fLastWidth;
		*height = fLastHeight;
	}

private:
	void _MakeConsumer()
	{
		BMediaRoster* roster = BMediaRoster::CurrentRoster();
		ASSERT_NE(roster, nullptr);
		ASSERT_EQ(roster->GetVideoInput(&fProducerNode), B_OK);
		Vix2Consumer* consumer = new Vix2Consumer(639, 479);
		roster->RegisterNode(consumer);
		fConsumerNode = consumer->Node();
		fConsumer = consumer;
	}

	void _Reconnect(int32 width, int32 height)
	{
		delete fConnection;
		fConnection = new Vix2Connection(fProducerNode, fConsumerNode);
		EXPECT_EQ(fConnection->Connect(width, height), B_OK);
		fConnections++;
	}

	std::atomic<Vix2Consumer*> fConsumer;
	media_node fProducerNode;
	media_node fConsumerNode;
	Vix2Connection* fConnection;
	std::atomic<int32> fConnections;
	std::mutex fLock;
	int32 fLastWidth;
	int32 fLastHeight;
};


class VideoPathTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);
		BPrivate::MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		ASSERT_NE(BMediaRoster::Roster(&error), nullptr);

		fApplicationThread = std::thread([this] {
			TestApplication application;
			fApplication = &application;
			application.Run();
			fApplication = nullptr;
		});
		WaitUntil([this] { return fApplication.load() != nullptr; });
	}

	void TearDown() override
	{
		if (fApplication.load() != nullptr)
			fApplication.load()->PostMessage(B_QUIT_REQUESTED);
		if (fApplicationThread.joinable())
			fApplicationThread.join();
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	TestApplication* Application() { return fApplication.load(); }

	BWindow* VideoWindow()
	{
		for (int32 i = 0; i < Application()->CountWindows(); i++) {
			BWindow* window = Application()->WindowAt(i);
			if (window != nullptr && strcmp(window->Title(), "Vix2") == 0)
				return window;
		}
		return nullptr;
	}

	// Has the application make its consumer, and returns the video window
	// that opened; null when none did.
	BWindow* MakeConsumer()
	{
		Application()->PostMessage(kMakeConsumer);
		WaitUntil([this] { return Application()->Consumer() != nullptr; });
		return VideoWindow();
	}

	void Connect(int32 width, int32 height)
	{
		int32 before = Application()->Connections();
		BMessage message(kConnect);
		message.AddInt32("width", width);
		message.AddInt32("height", height);
		Application()->PostMessage(&message);
		WaitUntil([&] { return Application()->Connections() > before; });
	}

	// Waits until count frames have been finished that each changed the
	// picture inside the window's visible content: the producer is painting
	// there, and the last of them was painted all after the call. Pixels
	// that merely changed may be the first frame still being painted over
	// what the server drew there before. A picture that stands still for
	// seconds has stopped, and fails the test where it stopped instead of in
	// the watchdog.
	void WaitForFrames(BWindow* window, int32 count)
	{
		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRegion visible = ServerTesting::VisibleRegion(window);
		ASSERT_GT(visible.CountRects(), 0);
		SentFrameCounter sent(screen);
		uint64 last = FrameBufferWatch::Checksum(screen, visible);
		bigtime_t deadline = system_time() + 5000000;
		for (int32 seen = 0; seen < count;) {
			int32 before = sent.Count();
			WaitUntil([&] { return sent.Count() > before || system_time() > deadline; });
			ASSERT_LT(system_time(), deadline) << "the picture has stopped";
			uint64 now = FrameBufferWatch::Checksum(screen, visible);
			if (now != last)
				seen++;
			last = now;
		}
	}

	static uint64 PresentedChecksum(HeadlessDisplay* display, const BRegion& region)
	{
		uint64 sum = 0;
		for (int32 i = 0; i < region.CountRects(); i++) {
			clipping_rect rect = region.RectAtInt(i);
			for (int32 y = rect.top; y <= rect.bottom; y++) {
				for (int32 x = rect.left; x <= rect.right; x++) {
					rgb_color color = {};
					display->PresentedColorAt(x, y, &color);
					sum = sum * 31 + (color.red << 16 | color.green << 8 | color.blue);
				}
			}
		}
		return sum;
	}

	// The heart of it: with everything outside the window's visible content
	// set to a guard pattern, frames go on being painted and the guard stays.
	void ExpectPictureOnlyInside(BWindow* window, const char* step)
	{
		SCOPED_TRACE(step);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		WaitForFrames(window, 2);

		// The frames the producer sends reach the host's picture.
		BRegion shownPart = ServerTesting::VisibleRegion(window);
		HeadlessDisplay* display
			= static_cast<HeadlessDisplay*>(ServerTesting::Server()->Backend());
		display->Present();
		uint64 shown = PresentedChecksum(display, shownPart);
		WaitForFrames(window, 1);
		display->Present();
		EXPECT_NE(shown, PresentedChecksum(display, shownPart));

		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRegion visible = ServerTesting::VisibleRegion(window);
		FrameBufferWatch::FillOutside(screen, visible, kGuard);
		WaitForFrames(window, 3);
		EXPECT_EQ(FrameBufferWatch::CountChangedOutside(screen, visible, kGuard), 0);
		if (getenv("VIX2_SCENARIO_SHOT") != nullptr) {
			BString path(getenv("VIX2_SCENARIO_SHOT"));
			path << "-" << ++fShots << ".png";
			ServerTesting::WriteScreenShot(path.String());
			BRect frame = window->Frame();
			printf("%s: frame %.0f,%.0f,%.0f,%.0f visible rects %d, screen %dx%d stride %d\n", step,
				frame.left, frame.top, frame.right, frame.bottom, (int)visible.CountRects(),
				(int)screen.width, (int)screen.height, (int)screen.bytesPerRow);
		}
	}

	// The test pattern's lower quarter is a ramp along the rows, the same on
	// every row: a picture painted with another stride than the screen's
	// has it in slanted stripes.
	void ExpectPictureInTheScreensStride(BWindow* window)
	{
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		if (ServerTesting::VisibleRegion(window).CountRects() == 0)
			return;
		ASSERT_NO_FATAL_FAILURE(WaitForFrames(window, 2));
		ASSERT_TRUE(window->Lock());
		BRect frame = window->Frame();
		window->Unlock();
		int32 height = (int32)frame.Height() + 1;
		int32 rampTop = (int32)frame.top + height * 3 / 4 + 1;
		EXPECT_EQ(0,
			FrameBufferWatch::CountRowsUnlikeTheOneAbove(ServerTesting::FrameBuffer(),
				ServerTesting::VisibleRegion(window), rampTop, (int32)frame.bottom));
	}

	// The test pattern lies where the window's content is, even where its
	// corner lies off the screen: an edge between two bars stays in its
	// column and the top of the ramp below the bars on its row.
	void ExpectPictureWhereTheContentIs(BWindow* window)
	{
		ASSERT_TRUE(window->Lock());
		BRect frame = window->Frame();
		window->Unlock();
		int32 width = frame.IntegerWidth() + 1;
		int32 height = frame.IntegerHeight() + 1;
		auto colorAt = [&](int32 x, int32 y) {
			return FrameBufferWatch::ColorAt(
				ServerTesting::FrameBuffer(), int32(frame.left) + x, int32(frame.top) + y);
		};
		// Magenta, then red; clear of the counter above and the square below.
		int32 redBar = 5 * width / 7;
		EXPECT_GT(colorAt(redBar - 1, height / 4).blue, 100);
		EXPECT_LT(colorAt(redBar, height / 4).blue, 50);
		// Blue, then the light end of the grey ramp.
		int32 rampTop = height * 3 / 4;
		int32 blueBar = 6 * width / 7 + 10;
		EXPECT_LT(colorAt(blueBar, rampTop - 1).red, 50);
		EXPECT_GT(colorAt(blueBar, rampTop).red, 100);
	}

	int32 fShots = 0;
	std::thread fApplicationThread;
	std::atomic<TestApplication*> fApplication { nullptr };
};

}


TEST_F(VideoPathTest, PictureFollowsTheWindowThroughEveryChange)
{
	BWindow* window = MakeConsumer();
	ASSERT_NE(window, nullptr);

	// 640 by 480 at the standard location, the left edge on a multiple of 4.
	BRect frame = window->Frame();
	BPoint location = VUtility::StandardWindowLocation();
	EXPECT_EQ(frame.Width(), 639);
	EXPECT_EQ(frame.Height(), 479);
	EXPECT_EQ(frame.top, location.y);
	EXPECT_EQ(int32(frame.left) % 4, 0);
	EXPECT_LE(fabsf(frame.left - location.x), 2);

	Connect(639, 479);
	ExpectPictureOnlyInside(window, "connected");

	ASSERT_TRUE(window->Lock());
	window->MoveTo(300, 200);
	window->Unlock();
	ExpectPictureOnlyInside(window, "moved");
	ExpectPictureWhereTheContentIs(window);

	// The content's corner above the screen's top or left of its edge lies
	// outside the frame buffer: the part that shows goes on showing the
	// picture, in its place.
	const BPoint kCornerOffTheScreen[]
		= { BPoint(300, -100), BPoint(-200, 300), BPoint(-200, -100) };
	for (BPoint corner : kCornerOffTheScreen) {
		SCOPED_TRACE(testing::Message() << corner.x << "," << corner.y);
		ASSERT_TRUE(window->Lock());
		window->MoveTo(corner);
		window->Unlock();
		ExpectPictureOnlyInside(window, "moved partly off the screen");
		ExpectPictureWhereTheContentIs(window);
	}
	ASSERT_TRUE(window->Lock());
	window->MoveTo(300, 200);
	window->Unlock();

	BWindow* cover = new BWindow(BRect(500, 300, 700, 450), "Cover", B_TITLED_WINDOW, 0);
	cover->AddChild(new BView(cover->Bounds(), "", B_FOLLOW_ALL, B_WILL_DRAW));
	cover->Show();
	ExpectPictureOnlyInside(window, "covered");
	ASSERT_TRUE(cover->Lock());
	cover->Quit();
	ExpectPictureOnlyInside(window, "uncovered");

	ASSERT_TRUE(window->Lock());
	window->Hide();
	window->Unlock();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	ASSERT_TRUE(window->Lock());
	window->Show();
	window->Unlock();
	ExpectPictureOnlyInside(window, "hidden and shown");

	// A resize reaches the application as '_wrs' with the new extents, and
	// is answered by a new connection at that size.
	int32 connections = Application()->Connections();
	ASSERT_TRUE(window->Lock());
	window->ResizeTo(319, 239);
	window->Unlock();
	WaitUntil([&] { return Application()->Connections() > connections; });
	int32 width;
	int32 height;
	Application()->LastExtents(&width, &height);
	EXPECT_EQ(width, 319);
	EXPECT_EQ(height, 239);
	ExpectPictureOnlyInside(window, "resized and reconnected");

	// A screen change posts '_wrs' too; then the size is left to the producer.
	connections = Application()->Connections();
	ASSERT_EQ(set_screen_space(0, B_16_BIT_800x600, false), B_OK);
	WaitUntil([&] { return Application()->Connections() > connections; });
	EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).ColorSpace(), B_RGB16);
	Connect(0, 0);
	ExpectPictureOnlyInside(window, "screen mode changed and reconnected");
}


namespace {

// A window that paints itself anew at every step it is asked to.
class DrawingView : public BView {
public:
	DrawingView(BRect frame)
		: BView(frame, "drawing", B_FOLLOW_ALL, B_WILL_DRAW),
		  fShade(0)
	{
	}

	void Draw(BRect) override
	{
		SetHighColor(fShade, 255 - fShade, 128);
		FillRect(Bounds());
		fShade += 17;
	}

private:
	uint8 fShade;
};


} // namespace


TEST_F(VideoPathTest, StormOfWindowChangesKeepsThePictureInsideAndLeaksNothing)
{
	uint32 seed = StormSettings::Seed();
	int32 steps = StormSettings::Steps(200);
	StormSettings::PrintStart("window", seed, steps);
	std::mt19937 random(seed);

	BWindow* window = MakeConsumer();
	ASSERT_NE(window, nullptr);
	Connect(639, 479);
	BWindow* cover = new BWindow(BRect(500, 300, 699, 449), "Cover", B_TITLED_WINDOW, 0);
	DrawingView* drawing = new DrawingView(cover->Bounds());
	cover->AddChild(drawing);
	cover->Show();
	ExpectPictureOnlyInside(window, "before the storm");
	BPrivate::KernelCensus before = BPrivate::KernelCensus::Take();

	const BPoint kSizes[] = { BPoint(159, 119), BPoint(319, 239), BPoint(639, 479) };
	// The context menu's presets, as extents.
	const BPoint kPresets[] = { BPoint(639, 479), BPoint(319, 239), BPoint(159, 119),
		BPoint(719, 479), BPoint(351, 239), BPoint(175, 119) };
	bool floating = false;
	bool everywhere = false;
	bigtime_t start = system_time();
	for (int32 step = 0; step < steps; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step << " of seed " << seed);
		int32 kind = random() % 9;
		if (kind == 7) {
			// A preset from the context menu: the window takes it centred
			// on its frame, and a new size is answered by a new connection.
			BPoint size = kPresets[random() % 6];
			int32 connections = Application()->Connections();
			BMessage preset('size');
			preset.AddFloat("width", size.x);
			preset.AddFloat("height", size.y);
			ASSERT_TRUE(window->Lock());
			BRect before = window->Bounds();
			window->Unlock();
			BMessenger messenger(window);
			ASSERT_EQ(messenger.SendMessage(&preset), B_OK);
			// Answered once the window has taken the preset.
			BMessage reply;
			ASSERT_EQ(messenger.SendMessage('ping', &reply), B_OK);
			ASSERT_TRUE(window->Lock());
			bool changes = window->Bounds() != before;
			window->Unlock();
			if (changes)
				WaitUntil([&] { return Application()->Connections() > connections; });
			continue;
		}
		if (kind == 8) {
			// Full screen on or off (refused while floating or on every
			// workspace); the new mode is answered by a new connection in
			// the new stride.
			int32 connections = Application()->Connections();
			BRect screenBefore = BScreen(B_MAIN_SCREEN_ID).Frame();
			ASSERT_TRUE(window->Lock());
			window->Zoom();
			window->Unlock();
			if (BScreen(B_MAIN_SCREEN_ID).Frame() != screenBefore) {
				WaitUntil([&] { return Application()->Connections() > connections; });
				ExpectPictureInTheScreensStride(window);
			}
			continue;
		}
		if (kind == 1) {
			// A new size is answered by a new connection.
			BPoint size = kSizes[random() % 3];
			int32 connections = Application()->Connections();
			ASSERT_TRUE(window->Lock());
			bool changes = window->Bounds().Width() != size.x;
			window->ResizeTo(size.x, size.y);
			window->Unlock();
			if (changes)
				WaitUntil([&] { return Application()->Connections() > connections; });
			continue;
		}
		if (kind == 2 || kind == 3) {
			BWindow* target = kind == 2 ? cover : window;
			ASSERT_TRUE(target->Lock());
			if (kind == 2)
				target->MoveTo(random() % 900, random() % 700);
			if (target->IsHidden())
				target->Show();
			else
				target->Hide();
			drawing->Invalidate();
			target->Unlock();
		} else {
			ASSERT_TRUE(window->Lock());
			switch (kind) {
				case 0:
					window->MoveTo((int32)(random() % 1000) - 100, (int32)(random() % 700));
					break;
				case 4:
					activate_workspace(random() % 2);
					break;
				case 5:
					floating = !floating;
					window->SetFeel(floating ? B_FLOATING_ALL_WINDOW_FEEL : B_NORMAL_WINDOW_FEEL);
					break;
				default:
					everywhere = !everywhere;
					window->SetWorkspaces(
						everywhere ? B_ALL_WORKSPACES : 1u << current_workspace());
					break;
			}
			window->Unlock();
		}
		// The cover draws on its own thread what the server asked of it:
		// once the server is idle, every such update is in the cover's
		// queue ahead of the ping, and drawn when the ping is answered.
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		BMessage drawn;
		ASSERT_EQ(BMessenger(cover).SendMessage('ping', &drawn), B_OK);
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		BRegion visible = ServerTesting::VisibleRegion(window);
		if (visible.CountRects() == 0)
			continue;
		// A sliver of the window may show only the still background; then
		// the producer is given half a second to paint where it must not.
		PixelBuffer screen = ServerTesting::FrameBuffer();
		FrameBufferWatch::FillOutside(screen, visible, kGuard);
		uint64 last = FrameBufferWatch::Checksum(screen, visible);
		bigtime_t deadline = system_time() + 500000;
		WaitUntil([&] {
			return FrameBufferWatch::Checksum(screen, visible) != last || system_time() > deadline;
		});
		ASSERT_EQ(FrameBufferWatch::CountChangedOutside(screen, visible, kGuard), 0);
	}
	bigtime_t elapsed = system_time() - start;

	// Back to a shown, uncovered window on the first workspace: the
	// picture is live.
	activate_workspace(0);
	ASSERT_TRUE(cover->Lock());
	if (!cover->IsHidden())
		cover->Hide();
	cover->Unlock();
	ASSERT_TRUE(window->Lock());
	window->MoveTo(100, 100);
	window->SetFeel(B_NORMAL_WINDOW_FEEL);
	window->SetWorkspaces(B_ALL_WORKSPACES);
	if (window->IsHidden())
		window->Show();
	window->Unlock();
	ExpectPictureOnlyInside(window, "after the storm");
	ExpectPictureInTheScreensStride(window);
	EXPECT_EQ(before, BPrivate::KernelCensus::Take());
	StormSettings::PrintEnd("window", seed, steps, elapsed);
}


TEST_F(VideoPathTest, StormOfModeSwitchesThroughEveryDepthKeepsThePictureInTheScreensStride)
{
	uint32 seed = StormSettings::Seed();
	int32 steps = StormSettings::Steps(24);
	StormSettings::PrintStart("mode", seed, steps);
	std::mt19937 random(seed);

	BWindow* window = MakeConsumer();
	ASSERT_NE(window, nullptr);
	Connect(639, 479);
	ExpectPictureOnlyInside(window, "before the storm");
	BPrivate::KernelCensus before = BPrivate::KernelCensus::Take();

	BScreen screen(B_MAIN_SCREEN_ID);
	display_mode* modes = nullptr;
	uint32 modeCount = 0;
	ASSERT_EQ(screen.GetModeList(&modes, &modeCount), B_OK);
	std::vector<display_mode> byDepth[4];
	const color_space kDepths[] = { B_RGB32, B_RGB16, B_RGB15, B_CMAP8 };
	for (uint32 i = 0; i < modeCount; i++) {
		for (int32 depth = 0; depth < 4; depth++) {
			if (modes[i].space == (uint32)kDepths[depth])
				byDepth[depth].push_back(modes[i]);
		}
	}
	delete[] modes;
	for (const std::vector<display_mode>& list : byDepth)
		ASSERT_FALSE(list.empty());

	bigtime_t start = system_time();
	for (int32 step = 0; step < steps; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step << " of seed " << seed);
		// Every depth in turn, at a size of its modes chosen at random; the
		// window moves to a place within the new screen, so that the moving
		// part of the picture shows (the window storm covers windows partly
		// off the screen).
		const std::vector<display_mode>& list = byDepth[step % 4];
		display_mode mode = list[random() % list.size()];
		{
			int32 roomX = std::max(0, (int32)mode.virtual_width - 640);
			int32 roomY = std::max(0, (int32)mode.virtual_height - 480);
			ASSERT_TRUE(window->Lock());
			window->MoveTo(random() % (roomX + 1), random() % (roomY + 1));
			window->Unlock();
		}
		display_mode current;
		ASSERT_EQ(screen.GetMode(&current), B_OK);
		int32 connections = Application()->Connections();
		ASSERT_EQ(screen.SetMode(&mode), B_OK);
		// A new mode reaches the application as '_wrs', answered by a new
		// connection in the new colour space and stride.
		if (memcmp(&current, &mode, sizeof(mode)) != 0)
			WaitUntil([&] { return Application()->Connections() > connections; });
		ASSERT_EQ(screen.ColorSpace(), (color_space)mode.space);
		ExpectPictureInTheScreensStride(window);

		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		BRegion visible = ServerTesting::VisibleRegion(window);
		if (visible.CountRects() == 0)
			continue;
		PixelBuffer frameBuffer = ServerTesting::FrameBuffer();
		FrameBufferWatch::FillOutside(frameBuffer, visible, kGuard);
		WaitForFrames(window, 2);
		ASSERT_EQ(FrameBufferWatch::CountChangedOutside(frameBuffer, visible, kGuard), 0);
	}
	bigtime_t elapsed = system_time() - start;

	// Back to the first mode with the window on the screen: the picture is
	// live, and nothing the storm made is left.
	int32 connections = Application()->Connections();
	ASSERT_EQ(set_screen_space(0, B_32_BIT_1024x768, false), B_OK);
	WaitUntil([&] { return Application()->Connections() > connections; });
	ASSERT_TRUE(window->Lock());
	window->MoveTo(100, 100);
	window->Unlock();
	ExpectPictureOnlyInside(window, "after the storm");
	ExpectPictureInTheScreensStride(window);
	EXPECT_EQ(before, BPrivate::KernelCensus::Take());
	StormSettings::PrintEnd("mode", seed, steps, elapsed);
}
