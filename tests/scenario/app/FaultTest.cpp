// Faults in the media graph while the picture streams: a producer that
// stops answering, a producer deleted under the consumer, the media server
// quitting, and areas that cannot be made. Each run ends in a program that
// still answers and quits with 0, with the kernel's live objects back where
// they started.

#include <stdlib.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include <Alert.h>
#include <Button.h>
#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "AreaPrivate.h"
#include "MediaServer.h"
#include "ProgramRun.h"
#include "ServerTesting.h"
#include "StreamingTest.h"
#include "WaitUntil.h"

using namespace ScenarioMedia;

namespace {

class FaultTest : public StreamingTest {
protected:
	void SetUp() override
	{
		fReplyTimeout = BPrivate::MediaServer::ReplyTimeout();
		// A node that does not answer costs this long a request.
		BPrivate::MediaServer::SetReplyTimeout(300000);
		StreamingTest::SetUp();
	}

	void TearDown() override
	{
		BPrivate::refuse_areas_for_testing(false);
		StreamingTest::TearDown();
		BPrivate::MediaServer::SetReplyTimeout(fReplyTimeout);
	}

	void Post(uint32 what)
	{
		BMessage message(what);
		PostToApplication(&message);
	}

	void PostResized(int32 width, int32 height)
	{
		BMessage resized('_wrs');
		resized.AddInt32("width", width);
		resized.AddInt32("height", height);
		PostToApplication(&resized);
	}

	void PostSource(const char* name)
	{
		BMessage chosen('hoge');
		dormant_node_info info;
		if (name != nullptr) {
			ASSERT_TRUE(FindDormant(name, &info));
			chosen.AddData("dormant_node_info", B_RAW_TYPE, &info, sizeof(info));
		}
		PostToApplication(&chosen);
	}

	// The requests that change the graph, each answered in turn, with
	// nothing painted outside the window's visible content meanwhile.
	void ChangeTheGraph(BWindow* video)
	{
		ASSERT_TRUE(video->Lock());
		video->MoveTo(200, 150);
		video->Unlock();
		ExpectAnswers(video);
		PostResized(319, 239);
		Post(B_SCREEN_CHANGED);
		PostResized(639, 479);
		Post('copn');
		ExpectAnswers(fProgram->Application());
		ExpectNothingOutside(video);
		if (BWindow* controls = fProgram->FindWindow("Video Controls")) {
			thread_id thread = ProgramRun::ThreadOf(controls);
			BMessenger(controls).SendMessage(B_QUIT_REQUESTED);
			ProgramRun::WaitForWindowToGo(thread);
		}
	}

	bigtime_t fReplyTimeout = 0;
};

} // namespace


TEST_F(FaultTest, AProducerThatStopsAnsweringCostsOnlyItsOwnPicture)
{
	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	// Its control thread stops where it next waits for a request.
	thread_id control = find_thread("Test Pattern control");
	ASSERT_GE(control, 0);
	ASSERT_EQ(suspend_thread(control), B_OK);

	// Every request to it runs out of time; the program goes on answering.
	ChangeTheGraph(video);
	EXPECT_EQ(fProgram->FindWindow("Video Controls"), nullptr) << "its controls cannot be had";

	// Another source shows its picture in the same window.
	PostSource(kOtherProducer);
	ExpectAnswers(fProgram->Application());
	ExpectConnectedAt(kOtherProducer, 640, 480);
	ExpectLivePicture(video);
	ExpectNothingOutside(video);

	ASSERT_EQ(resume_thread(control), B_OK);
	ExpectQuitAndNothingLeft();
}


TEST_F(FaultTest, AProducerDeletedUnderTheConsumerLeavesTheWindowToTheNextSource)
{
	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	PostSource(kOtherProducer);
	ExpectAnswers(fProgram->Application());
	media_node producer = LiveNode(kOtherProducer);
	ExpectConnectedAt(producer, 640, 480);
	ExpectLivePicture(video);

	// Another program gives back every reference, the program's too: the
	// node goes, and its connection with it.
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	for (int32 references = References(producer); references > 0; references--)
		ASSERT_EQ(roster->ReleaseNode(producer), B_OK);
	EXPECT_EQ(LiveNode(kOtherProducer), media_node::null);
	ExpectNothingOutside(video);

	ChangeTheGraph(video);
	PostSource(nullptr);
	ExpectAnswers(fProgram->Application());
	ExpectConnectedAt(kDefaultInput, 640, 480);
	ExpectLivePicture(video);
	ExpectQuitAndNothingLeft();
}


TEST_F(FaultTest, TheMediaServerQuittingIsToldAndTheProgramQuits)
{
	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	thread_id videoThread = ProgramRun::ThreadOf(video);

	// Every node goes with the server, the consumer and its window too.
	ASSERT_EQ(BPrivate::MediaServer::Default().Shutdown(), B_OK);
	ProgramRun::WaitForWindowToGo(videoThread);
	BAlert* alert = dynamic_cast<BAlert*>(fProgram->WaitForWindow(""));
	ASSERT_NE(alert, nullptr);
	ExpectAnswers(fProgram->Application());
	if (const char* shot = getenv("VIX2_SCENARIO_SHOT"))
		ServerTesting::WriteScreenShot((std::string(shot) + "-media-server-quit.png").c_str());
	// What the windows ask for now finds no media server, and changes
	// nothing.
	PostResized(319, 239);
	Post(B_SCREEN_CHANGED);
	Post('copn');
	PostSource(nullptr);
	ExpectAnswers(fProgram->Application());
	EXPECT_EQ(fProgram->FindWindow("Video Controls"), nullptr);

	ASSERT_TRUE(alert->Lock());
	BButton* quit = alert->ButtonAt(0);
	ASSERT_NE(quit, nullptr);
	EXPECT_STREQ(quit->Label(), "  Quit  ");
	alert->Unlock();
	PressButton(alert, quit);
	EXPECT_EQ(fProgram->Wait(), 0);
	ExpectNothingLeft();
}


TEST_F(FaultTest, TheMediaServerQuittingWhileTheProgramIsBusyLeavesItNothingGoneToTouch)
{
	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	thread_id videoThread = ProgramRun::ThreadOf(video);

	// The program hears of the nodes' going only once every one of its own
	// has gone with the server.
	ASSERT_TRUE(fProgram->Application()->Lock());
	EXPECT_EQ(BPrivate::MediaServer::Default().Shutdown(), B_OK);
	fProgram->Application()->Unlock();
	ProgramRun::WaitForWindowToGo(videoThread);
	BAlert* alert = dynamic_cast<BAlert*>(fProgram->WaitForWindow(""));
	ASSERT_NE(alert, nullptr);
	Post('psav');
	Post('rtog');
	ExpectAnswers(fProgram->Application());
	ASSERT_TRUE(alert->Lock());
	BButton* quit = alert->ButtonAt(0);
	alert->Unlock();
	ASSERT_NE(quit, nullptr);
	PressButton(alert, quit);
	EXPECT_EQ(fProgram->Wait(), 0);
	ExpectNothingLeft();
}


TEST_F(FaultTest, AreasThatCannotBeMadeCostNoMoreThanWhatWouldLieInThem)
{
	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);

	// The consumer's buffer lies in the frame buffer, which is there
	// already: every source goes on painting into it.
	BPrivate::refuse_areas_for_testing(true);
	ChangeTheGraph(video);
	ExpectLivePicture(video);
	PostSource(kOtherProducer);
	ExpectAnswers(fProgram->Application());
	ExpectConnectedAt(kOtherProducer, 640, 480);
	ExpectLivePicture(video);
	ExpectNothingOutside(video);

	BPrivate::refuse_areas_for_testing(false);
	PostSource(nullptr);
	ExpectAnswers(fProgram->Application());
	ExpectConnectedAt(kDefaultInput, 640, 480);
	ExpectLivePicture(video);
	ExpectQuitAndNothingLeft();
}
