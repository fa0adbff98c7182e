// The recorder node with a real producer and the real media server: a
// recording ends properly when its source goes, whether the device is lost
// or the producer is deleted under it.

#include <linux/videodev2.h>
#include <stdlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Looper.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Messenger.h>
#include <ParameterWeb.h>
#include <TimeSource.h>

#include "CaptureNode.h"
#include "FileLocks.h"
#include "MediaServer.h"
#include "RecordedFile.h"
#include "SimulatedCaptureDeviceIO.h"
#include "TemporaryFolder.h"
#include "VPictureSaver.h"
#include "VRecorderConnection.h"
#include "VRecorderOrders.h"
#include "VRecording.h"
#include "Vix2Recorder.h"
#include "WaitUntil.h"

using BPrivate::MediaServer;

namespace {

// Where a recording's news goes.
class News : public BLooper {
public:
	News()
		: BLooper("news")
	{
	}

	// Runs in the looper's own thread. Each message is only noted by its code and not passed on to
	// BLooper.
	void MessageReceived(BMessage* message) override
	{
		// Count() is called from the test's thread while messages are still arriving, so both
		// sides take this lock.
		std::lock_guard<std::mutex> locker(fLock);
		fCodes.push_back(message->what);
	}

	int32 Count(uint32 what)
	{
		std::lock_guard<std::mutex> locker(fLock);
		return int32(std::count(fCodes.begin(), fCodes.end(), what));
	}

private:
	std::mutex fLock;
	std::vector<uint32> fCodes;
};


// Builds a camera node on a simulated device and a recorder node for each test. StartRecording()
// joins them and feeds frames, the test then takes the source away, and WaitForEnd() reads back
// what was kept.
class RecorderTest : public testing::Test {
protected:
	// The order matters: the server is reset before the roster is asked for, and each looper
	// exists before the messenger that is made for it.
	void SetUp() override
	{
		setenv("VIX2_VIDEO_DIR", fFolder.Path().c_str(), 1);
		MediaServer::ResetForTesting("running");
		status_t status;
		fRoster = BMediaRoster::Roster(&status);
		ASSERT_NE(fRoster, nullptr);
		fNews = new News;
		fNews->Run();
		fSaver = new VPictureSaver(BMessenger(fNews));
		fSaver->Run();
		Vix2Recorder* recorder = new Vix2Recorder(BMessenger(fSaver), fOrders);
		ASSERT_EQ(fRoster->RegisterNode(recorder), B_OK);
		fRecorderNode = recorder->Node();

		flavor_info flavor = {};
		flavor.name = const_cast<char*>(SimulatedCaptureDeviceIO::kCardName);
		// The node works on the fixture's own device, so a test can deliver frames or make the
		// device fail from outside.
		fCamera
			= new CaptureNode(nullptr, &flavor, SimulatedCaptureDeviceIO::kCapturePath, fDevice);
		ASSERT_EQ(fCamera->InitCheck(), B_OK);
		ASSERT_EQ(fRoster->RegisterNode(fCamera), B_OK);
		fCameraNode = fCamera->Node();
	}

	// Takes things down from the users to the used: connection, recording, nodes, and last the
	// loopers that messengers point to.
	void TearDown() override
	{
		fConnection.reset();
		delete fRecording;
		if (fCameraNode != media_node::null)
			fRoster->ReleaseNode(fCameraNode);
		fRoster->ReleaseNode(fRecorderNode);
		for (BLooper* looper : { static_cast<BLooper*>(fSaver), static_cast<BLooper*>(fNews) }) {
			// Quit() must be called with the looper locked, and it deletes the looper, so neither
			// is deleted here.
			if (looper->Lock())
				looper->Quit();
		}
		MediaServer::ResetForTesting("running");
		unsetenv("VIX2_VIDEO_DIR");
	}

	// The camera in Motion-JPEG, recorded as it comes, streaming.
	void StartRecording()
	{
		BParameterWeb* web = nullptr;
		ASSERT_EQ(fRoster->GetParameterWebFor(fCameraNode, &web), B_OK);
		for (int32 i = 0; i < web->CountParameters(); i++) {
			BDiscreteParameter* format = dynamic_cast<BDiscreteParameter*>(web->ParameterAt(i));
			if (format == nullptr || format->ID() != CaptureNode::kFormatParameter)
				continue;
			for (int32 item = 0; item < format->CountItems(); item++) {
				// The value is found by the item's name, so nothing here depends on how the node
				// numbers its formats.
				if (strcmp(format->ItemNameAt(item), "Motion-JPEG") == 0) {
					int32 value = format->ItemValueAt(item);
					ASSERT_EQ(format->SetValue(&value, sizeof(value), 0), B_OK);
				}
			}
		}
		// The roster hands the web over to the caller, its parameters with it.
		delete web;
		ASSERT_EQ(fDevice.PixelFormat(), uint32(V4L2_PIX_FMT_MJPEG));

		fConnection = std::make_unique<VRecorderConnection>(
			fCameraNode, fRecorderNode, Vix2Recorder::kStreamInput);
		media_format format;
		ASSERT_EQ(fConnection->Connect(B_MEDIA_ENCODED_VIDEO, &format), B_OK);
		fRecording = new VRecording("Simulated Camera", BMessenger(fNews));
		// Standard error is held back until WaitForEnd() collects it. The two must pair, as gtest
		// allows one such capture at a time.
		testing::internal::CaptureStderr();
		ASSERT_EQ(fRecording->Start(format), B_OK);
		// Set before the camera starts, so that the first frame already finds its recording.
		fOrders->SetRecording(fRecording, Vix2Recorder::kStreamInput);

		BTimeSource* timeSource = fRoster->MakeTimeSourceFor(fCameraNode);
		ASSERT_NE(timeSource, nullptr);
		ASSERT_EQ(fRoster->StartNode(fCameraNode, timeSource->Now()), B_OK);
		timeSource->Release();
		WaitUntil([&] { return fDevice.CountStreamOns() > 0; });
		// Eight frames, 20 ms apart, take at least 160 ms. The tests ask for four packets or more,
		// which leaves room for some not being kept.
		for (int32 i = 0; i < 8; i++) {
			WaitUntil([&] { return fDevice.DeliverFrame(); });
			snooze(20000);
		}
	}

	// The recording's end: told, its file let go and whole.
	RecordedFile WaitForEnd()
	{
		// The notice comes first, then up to 5 seconds (5000000 microseconds) for the end itself.
		// Only then are the lock checked and the file read.
		WaitUntil([&] { return fNews->Count('rend') == 1; });
		EXPECT_EQ(fRecording->WaitForEnd(5000000), B_OK);
		EXPECT_FALSE(BPrivate::IsLockedFile(fRecording->Path()));
		testing::internal::GetCapturedStderr();
		return RecordedFile::Read(fRecording->Path());
	}

	// Declared first and so destroyed last, after the other members.
	TemporaryFolder fFolder;
	BMediaRoster* fRoster = nullptr;
	News* fNews = nullptr;
	VPictureSaver* fSaver = nullptr;
	std::shared_ptr<VRecorderOrders> fOrders = std::make_shared<VRecorderOrders>();
	media_node fRecorderNode = media_node::null;
	SimulatedCaptureDeviceIO fDevice;
	CaptureNode* fCamera = nullptr;
	// Null means there is no reference to give back, which TearDown() checks.
	media_node fCameraNode = media_node::null;
	std::unique_ptr<VRecorderConnection> fConnection;
	VRecording* fRecording = nullptr;
};

} // namespace


TEST_F(RecorderTest, ARecordingEndsWholeWhenItsDeviceIsLost)
{
	StartRecording();
	fDevice.FailWith(ENODEV);
	RecordedFile file = WaitForEnd();
	EXPECT_EQ(fRecording->Reason(), B_PRODUCER_STOPPED);
	EXPECT_EQ(fRecording->Failure(), B_OK);
	ASSERT_TRUE(file.opened);
	EXPECT_EQ(file.codecName, "mjpeg");
	EXPECT_GE(file.packets.size(), 4u);
	EXPECT_GT(file.duration, 0) << "ended properly, its length written";
	EXPECT_FALSE(file.readFailed);
	EXPECT_EQ(file.decodeErrors, 0);
	// The recorder has let go of it: deleting it leaves nothing behind.
	delete fRecording;
	// Keeps TearDown() from deleting it again.
	fRecording = nullptr;
}


TEST_F(RecorderTest, ARecordingEndsWholeWhenItsProducerIsDeletedUnderIt)
{
	StartRecording();
	// Another program gives back every reference to the camera.
	ASSERT_EQ(fRoster->ReleaseNode(fCameraNode), B_OK);
	// The reference is spent, so TearDown() must not release it a second time.
	fCameraNode = media_node::null;
	RecordedFile file = WaitForEnd();
	// Unlike a lost device, which gives B_PRODUCER_STOPPED, a deleted producer is reported as a
	// missing connection.
	EXPECT_EQ(fRecording->Reason(), B_MEDIA_NOT_CONNECTED);
	ASSERT_TRUE(file.opened);
	EXPECT_GE(file.packets.size(), 4u);
	EXPECT_GT(file.duration, 0);
	EXPECT_EQ(file.decodeErrors, 0);
	// The producer's end no longer exists, so this comes before TearDown() destroys the
	// connection.
	fConnection->Forget();
}
