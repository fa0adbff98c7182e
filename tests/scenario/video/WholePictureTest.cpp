// The picture in the video window stays whole whatever the producer does
// between frames: paused, at a file's end, stalled, its device gone. A
// window moved over the picture and away, one closed over it, and the
// context menu opened and closed over it each leave the picture as it was;
// a window with nothing to show is black, never what lay behind it.

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <Application.h>
#include <InterfaceDefs.h>
#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <View.h>
#include <Window.h>

#include "CaptureNode.h"
#include "FrameBufferWatch.h"
#include "HeadlessDisplay.h"
#include "MediaServer.h"
#include "NumberedClip.h"
#include "SentFrameCounter.h"
#include "ServerTesting.h"
#include "SimulatedCaptureDeviceIO.h"
#include "VideoFileNode.h"
#include "VideoFrameTestKit.h"
#include "Vix2Connection.h"
#include "Vix2Consumer.h"
#include "WaitUntil.h"


namespace {

const uint32 kMakeConsumer = 'mkcn';
const uint32 kConnect = 'cnct';
const rgb_color kBlack = { 0, 0, 0, 255 };
const rgb_color kCoverColor = { 255, 0, 255, 255 };
// Longer than anything here takes when it works; a picture not whole by
// then never becomes so.
const bigtime_t kWholeWithin = 5000000;


// Stands in for the application: makes the consumer and its window, and
// connects to it the producer the test made.
class WholePictureApplication : public BApplication {
public:
	WholePictureApplication()
		: BApplication("application/x-vnd.test-whole-picture"),
		  fConsumer(nullptr),
		  fConnection(nullptr),
		  fConnections(0)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kMakeConsumer: {
				Vix2Consumer* consumer = new Vix2Consumer(639, 479);
				BMediaRoster::CurrentRoster()->RegisterNode(consumer);
				fConsumerNode = consumer->Node();
				fConsumer = consumer;
				break;
			}
			case kConnect: {
				const void* data = nullptr;
				ssize_t size = 0;
				if (message->FindData("node", B_RAW_TYPE, &data, &size) != B_OK
					|| size != sizeof(media_node)) {
					break;
				}
				delete fConnection;
				fConnection
					= new Vix2Connection(*static_cast<const media_node*>(data), fConsumerNode);
				EXPECT_EQ(B_OK, fConnection->Connect(639, 479));
				fConnections++;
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
		if (fConsumer.load() != nullptr)
			BMediaRoster::CurrentRoster()->ReleaseNode(fConsumerNode);
		return BApplication::QuitRequested();
	}

	Vix2Consumer* Consumer() { return fConsumer.load(); }
	int32 Connections() const { return fConnections; }

private:
	std::atomic<Vix2Consumer*> fConsumer;
	media_node fConsumerNode;
	Vix2Connection* fConnection;
	std::atomic<int32> fConnections;
};


// A window of one colour, painted by the server as every ordinary window.
class CoverView : public BView {
public:
	CoverView(BRect frame)
		: BView(frame, "cover", B_FOLLOW_ALL, B_WILL_DRAW)
	{
	}

	void Draw(BRect) override
	{
		SetHighColor(kCoverColor);
		FillRect(Bounds());
	}
};


class WholePictureTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);
		// The host shows the desktop, and from now on only what changed.
		static_cast<HeadlessDisplay*>(ServerTesting::Server()->Backend())->Present();
		BPrivate::MediaServer::ResetForTesting("running");
		status_t error = B_OK;
		fRoster = BMediaRoster::Roster(&error);
		ASSERT_NE(fRoster, nullptr);
		char pattern[] = "/tmp/vix2-whole-XXXXXX";
		ASSERT_NE(nullptr, mkdtemp(pattern));
		fFolder = pattern;

		fApplicationThread = std::thread([this] {
			WholePictureApplication application;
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
		if (fProducer != nullptr)
			fRoster->ReleaseNode(fProducer->Node());
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
		std::string command = "rm -rf '" + fFolder + "'";
		system(command.c_str());
	}

	// The consumer made, and its window shown.
	BWindow* ShowWindow()
	{
		fApplication.load()->PostMessage(kMakeConsumer);
		WaitUntil([this] { return fApplication.load()->Consumer() != nullptr; });
		BWindow* window = nullptr;
		WaitUntil([&] {
			for (int32 i = 0; window == nullptr && i < fApplication.load()->CountWindows(); i++) {
				BWindow* candidate = fApplication.load()->WindowAt(i);
				if (candidate != nullptr && strcmp(candidate->Title(), "Vix2") == 0)
					window = candidate;
			}
			return window != nullptr;
		});
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		fVideo = window;
		return window;
	}

	// The producer registered and connected to the window, as the
	// application connects one.
	void Connect(BMediaNode* producer)
	{
		ASSERT_EQ(B_OK, fRoster->RegisterNode(producer));
		fProducer = producer;
		media_node node = producer->Node();
		int32 before = fApplication.load()->Connections();
		BMessage connect(kConnect);
		connect.AddData("node", B_RAW_TYPE, &node, sizeof(node));
		fApplication.load()->PostMessage(&connect);
		WaitUntil([&] { return fApplication.load()->Connections() > before; });
	}

	BRegion Content() const
	{
		fVideo->Lock();
		BRegion content(fVideo->Frame());
		fVideo->Unlock();
		return content;
	}

	static int64 Area(const BRegion& region)
	{
		int64 area = 0;
		for (int32 i = 0; i < region.CountRects(); i++) {
			clipping_rect rect = region.RectAtInt(i);
			area += int64(rect.right - rect.left + 1) * (rect.bottom - rect.top + 1);
		}
		return area;
	}

	// Whether the window's content shows what it should.
	typedef std::function<bool(const PixelBuffer& screen, const BRegion& content)> Showing;

	// The picture once it stands still: the same over a few frame periods,
	// with no frame sent meanwhile.
	Showing StillPicture()
	{
		PixelBuffer screen = ServerTesting::FrameBuffer();
		SentFrameCounter sent(screen);
		uint64 picture = 0;
		while (true) {
			int32 before = sent.Count();
			picture = FrameBufferWatch::Checksum(screen, Content());
			snooze(200000);
			if (sent.Count() == before && FrameBufferWatch::Checksum(screen, Content()) == picture)
				break;
		}
		return [picture](const PixelBuffer& screen, const BRegion& content) {
			return FrameBufferWatch::Checksum(screen, content) == picture;
		};
	}

	static Showing Black()
	{
		return [](const PixelBuffer& screen, const BRegion& content) {
			return FrameBufferWatch::CountPixelsUnlike(screen, content, kBlack) == 0;
		};
	}

	// Whether the window shows `picture` whole, once it has been given the
	// time it may take.
	void ExpectWhole(const Showing& picture, const char* after)
	{
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		PixelBuffer screen = ServerTesting::FrameBuffer();
		BRegion content = Content();
		ASSERT_EQ(ServerTesting::VisibleRegion(fVideo), content) << after;
		bigtime_t start = system_time();
		WaitUntil([&] { return picture(screen, content) || system_time() - start > kWholeWithin; });
		EXPECT_TRUE(picture(screen, content)) << "the picture is not whole after " << after;
		EXPECT_EQ(Area(content), FrameBufferWatch::CountPixelsUnlike(screen, content, kCoverColor))
			<< "the cover still shows after " << after;
		EXPECT_EQ(0, CountUnpresented(content)) << "the host is not shown it after " << after;
	}

	// The pixels of the region that the host's picture does not show as
	// the frame buffer holds them.
	static int64 CountUnpresented(const BRegion& region)
	{
		HeadlessDisplay* display
			= static_cast<HeadlessDisplay*>(ServerTesting::Server()->Backend());
		display->Present();
		PixelBuffer screen = ServerTesting::FrameBuffer();
		int64 unpresented = 0;
		for (int32 i = 0; i < region.CountRects(); i++) {
			clipping_rect rect = region.RectAtInt(i);
			for (int32 y = rect.top; y <= rect.bottom; y++) {
				for (int32 x = rect.left; x <= rect.right; x++) {
					rgb_color shown = {};
					display->PresentedColorAt(x, y, &shown);
					rgb_color painted = FrameBufferWatch::ColorAt(screen, x, y);
					unpresented += shown.red != painted.red || shown.green != painted.green
						|| shown.blue != painted.blue;
				}
			}
		}
		return unpresented;
	}

	// A window over the middle of the picture, whose own picture shows.
	BWindow* Cover()
	{
		BRect frame = Content().Frame();
		BRect coverFrame(0, 0, 199, 149);
		coverFrame.OffsetTo(frame.left + 200, frame.top + 150);
		BWindow* cover = new BWindow(coverFrame, "Cover", B_TITLED_WINDOW, 0);
		cover->AddChild(new CoverView(cover->Bounds()));
		cover->Show();
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		BRegion covered = Content();
		covered.IntersectWith(cover->Frame());
		EXPECT_EQ(0,
			FrameBufferWatch::CountPixelsUnlike(ServerTesting::FrameBuffer(), covered, kCoverColor))
			<< "the picture is painted over the window above it";
		return cover;
	}

	// A window moved over the picture and away, another closed over it,
	// and the context menu opened and closed over it: the picture is whole
	// after each.
	void ExpectWholeThroughCoversAndMenus(const Showing& picture)
	{
		BWindow* cover = Cover();
		ASSERT_TRUE(cover->Lock());
		cover->MoveBy(0, 400);
		cover->Unlock();
		ExpectWhole(picture, "a window moved away");
		ASSERT_TRUE(cover->Lock());
		cover->MoveBy(-100, -400);
		cover->Quit();
		ExpectWhole(picture, "a window closed");

		BPoint where = Content().Frame().LeftTop() + BPoint(300, 200);
		ServerTesting::Click(where);
		WaitUntil([&] { return ServerTesting::VisibleRegion(fVideo) != Content(); });
		ServerTesting::KeyDown("\x1b", 0x01);
		ServerTesting::KeyUp("\x1b", 0x01);
		WaitUntil([&] { return ServerTesting::VisibleRegion(fVideo) == Content(); });
		ExpectWhole(picture, "a menu closed");
	}

	// Frames are painted into the window.
	void WaitForFrames(int32 count)
	{
		SentFrameCounter sent(ServerTesting::FrameBuffer());
		WaitUntil([&] { return sent.Count() >= count; });
	}

	void Choose(int32 id, int32 value)
	{
		BParameterWeb* web = nullptr;
		ASSERT_EQ(B_OK, fRoster->GetParameterWebFor(fProducer->Node(), &web));
		for (int32 i = 0; i < web->CountParameters(); i++) {
			if (web->ParameterAt(i)->ID() != id)
				continue;
			EXPECT_EQ(B_OK, web->ParameterAt(i)->SetValue(&value, sizeof(value), 0));
		}
		delete web;
	}

	std::string fFolder;
	BMediaRoster* fRoster = nullptr;
	BMediaNode* fProducer = nullptr;
	BWindow* fVideo = nullptr;
	flavor_info fFlavor = {};
	std::thread fApplicationThread;
	std::atomic<WholePictureApplication*> fApplication { nullptr };
};


flavor_info
Flavor(const char* name)
{
	flavor_info flavor;
	memset(&flavor, 0, sizeof(flavor));
	flavor.name = const_cast<char*>(name);
	return flavor;
}

} // namespace


TEST_F(WholePictureTest, APausedFile)
{
	std::string path = fFolder + "/clip.mkv";
	ASSERT_EQ(B_OK, NumberedClip::Write(path.c_str(), "matroska", 25, 250, 25));
	ShowWindow();
	fFlavor = Flavor("clip");
	VideoFileNode* node = new VideoFileNode(nullptr, &fFlavor, ("file:" + path).c_str());
	ASSERT_EQ(B_OK, node->InitCheck());
	Connect(node);
	WaitForFrames(3);
	Choose(VideoFileNode::kPauseParameter, 1);
	ExpectWholeThroughCoversAndMenus(StillPicture());
}


TEST_F(WholePictureTest, AFileAtItsEnd)
{
	std::string path = fFolder + "/clip.mkv";
	ASSERT_EQ(B_OK, NumberedClip::Write(path.c_str(), "matroska", 25, 10, 5));
	ShowWindow();
	fFlavor = Flavor("clip");
	VideoFileNode* node = new VideoFileNode(nullptr, &fFlavor, ("file:" + path).c_str());
	ASSERT_EQ(B_OK, node->InitCheck());
	Connect(node);
	WaitForFrames(10);
	ExpectWholeThroughCoversAndMenus(StillPicture());
}


TEST_F(WholePictureTest, AStalledStream)
{
	int port = 20000 + (getpid() + 7919) % 20000;
	std::string target = "udp://127.0.0.1:" + std::to_string(port) + "?pkt_size=1316";
	std::atomic<bool> stop(false);
	std::thread sender([&]() {
		VideoFrameTestKit::WriteClip(target.c_str(), "mpegts", 64, 48, 25, -1, true, &stop);
	});
	ShowWindow();
	fFlavor = Flavor("stream");
	VideoFileNode* node
		= new VideoFileNode(nullptr, &fFlavor, ("udp://127.0.0.1:" + std::to_string(port)).c_str());
	ASSERT_EQ(B_OK, node->InitCheck());
	Connect(node);
	WaitForFrames(10);
	stop = true;
	sender.join();
	// Stalled, and a little later given up for good: whole either way.
	testing::internal::CaptureStderr();
	ExpectWholeThroughCoversAndMenus(StillPicture());
	snooze(2500000);
	ExpectWholeThroughCoversAndMenus(StillPicture());
	testing::internal::GetCapturedStderr();
}


TEST_F(WholePictureTest, ADeviceThatIsGone)
{
	SimulatedCaptureDeviceIO device;
	device.DeliverContinuously();
	ShowWindow();
	fFlavor = Flavor(SimulatedCaptureDeviceIO::kCardName);
	CaptureNode* node
		= new CaptureNode(nullptr, &fFlavor, SimulatedCaptureDeviceIO::kCapturePath, device);
	ASSERT_EQ(B_OK, node->InitCheck());
	Connect(node);
	WaitForFrames(3);
	testing::internal::CaptureStderr();
	device.FailWith(ENODEV);
	WaitUntil([&] { return device.CountOpenDescriptors() == 0; });
	std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, errors.find("capture stopped")) << errors;
	ExpectWholeThroughCoversAndMenus(StillPicture());
	fRoster->ReleaseNode(fProducer->Node());
	fProducer = nullptr;
}


TEST_F(WholePictureTest, AWindowWithNothingToShowIsBlack)
{
	// No producer yet: the consumer's own black.
	ShowWindow();
	PixelBuffer screen = ServerTesting::FrameBuffer();
	EXPECT_EQ(0, FrameBufferWatch::CountPixelsUnlike(screen, Content(), kBlack));
	EXPECT_EQ(0, CountUnpresented(Content()));
	ExpectWholeThroughCoversAndMenus(Black());
	// Moved under a window above it: the black goes where the window
	// shows, never over the window above.
	BWindow* cover = Cover();
	ASSERT_TRUE(fVideo->Lock());
	fVideo->MoveBy(40, 30);
	fVideo->Unlock();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BRegion covered = Content();
	covered.IntersectWith(cover->Frame());
	EXPECT_EQ(0, FrameBufferWatch::CountPixelsUnlike(screen, covered, kCoverColor));
	ASSERT_TRUE(cover->Lock());
	cover->Quit();
	ExpectWhole(Black(), "a window closed over the moved window");

	// A producer that has sent nothing yet: its own black.
	SimulatedCaptureDeviceIO device;
	fFlavor = Flavor(SimulatedCaptureDeviceIO::kCardName);
	CaptureNode* node
		= new CaptureNode(nullptr, &fFlavor, SimulatedCaptureDeviceIO::kCapturePath, device);
	ASSERT_EQ(B_OK, node->InitCheck());
	Connect(node);
	ExpectWholeThroughCoversAndMenus(Black());
	fRoster->ReleaseNode(fProducer->Node());
	fProducer = nullptr;
}
