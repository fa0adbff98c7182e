// Storms of what changes the program's media graph while the producer
// streams: reconnections at random sizes, switches between sources, and
// the controls window opened, changed and closed while the producer's web
// changes under it. Each is seeded (VIX2_STORM_SEED replays a run,
// VIX2_STORM_STEPS sets the full length that tools/storm runs) and ends
// with the kernel's live objects back where they started.

#include <string.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <MediaAddOn.h>
#include <MediaRoster.h>
#include <Message.h>
#include <Messenger.h>
#include <ParameterWeb.h>
#include <TabView.h>
#include <Window.h>

#include "KernelCensus.h"
#include "MediaServer.h"
#include "ProgramRun.h"
#include "ServerTesting.h"
#include "StormSettings.h"
#include "StreamingTest.h"
#include "WaitUntil.h"

using namespace ScenarioMedia;
using BPrivate::KernelCensus;

namespace {

class StormTest : public StreamingTest {
protected:
	// The installed producers the selection window offers: those that are
	// not running yet.
	static std::vector<dormant_node_info> OfferedProducers()
	{
		std::vector<dormant_node_info> offered;
		dormant_node_info nodes[32];
		int32 count = 32;
		if (BMediaRoster::CurrentRoster()->GetDormantNodes(nodes, &count) != B_OK)
			return offered;
		for (int32 i = 0; i < count; i++) {
			if (LiveNode(nodes[i].name) == media_node::null)
				offered.push_back(nodes[i]);
		}
		return offered;
	}
};


// A size as the window reports it, mostly one a window can have, now and
// then one no window has: nothing, negative or far too large.
void
RandomExtents(std::mt19937& random, int32* width, int32* height)
{
	switch (random() % 10) {
		case 0:
			*width = (int32)(random() % 3) - 1;
			*height = (int32)(random() % 3) - 1;
			break;
		case 1:
			*width = (int32)(random() % 100000) - 50000;
			*height = (int32)(random() % 100000) - 50000;
			break;
		default:
			*width = (int32)(random() % 1280) + 15;
			*height = (int32)(random() % 1024) + 15;
			break;
	}
}

} // namespace


TEST_F(StormTest, ReconnectsAndSourceSwitchesWhileStreamingLeaveNothingBehind)
{
	uint32 seed = StormSettings::Seed();
	int32 steps = StormSettings::Steps(60);
	StormSettings::PrintStart("reconnect", seed, steps);
	std::mt19937 random(seed);

	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	std::vector<dormant_node_info> producers = OfferedProducers();
	ASSERT_FALSE(producers.empty());
	KernelCensus streaming = KernelCensus::Take();

	bigtime_t start = system_time();
	int32 switches = 0;
	for (int32 step = 0; step < steps; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step << " of seed " << seed);
		// Five reconnections to one source switch, as the full run's 1,000
		// and 200.
		int32 kind = random() % 12;
		if (kind < 2) {
			BMessage chosen('hoge');
			if (kind == 1) {
				const dormant_node_info& info = producers[random() % producers.size()];
				chosen.AddData("dormant_node_info", B_RAW_TYPE, &info, sizeof(info));
			}
			PostToApplication(&chosen);
			switches++;
		} else if (kind < 6) {
			BMessage screenChanged(B_SCREEN_CHANGED);
			PostToApplication(&screenChanged);
		} else {
			int32 width;
			int32 height;
			RandomExtents(random, &width, &height);
			BMessage resized('_wrs');
			resized.AddInt32("width", width);
			resized.AddInt32("height", height);
			PostToApplication(&resized);
		}
		// Now and then a burst: the next change comes before this one is
		// done.
		if (random() % 4 != 0) {
			ExpectAnswers(fProgram->Application());
			ExpectNothingOutside(video);
		}
	}
	ExpectAnswers(fProgram->Application());
	bigtime_t elapsed = system_time() - start;
	printf("reconnect storm: %d source switches\n", (int)switches);

	// Back on the default input at the window's size: the picture is live
	// in the window, and what the storm made has gone.
	BMessage chosen('hoge');
	PostToApplication(&chosen);
	ExpectAnswers(fProgram->Application());
	media_node input = LiveNode(kDefaultInput);
	ExpectConnectedAt(input, 640, 480);
	ExpectLivePicture(video);
	ExpectNothingOutside(video);
	for (const dormant_node_info& info : producers)
		EXPECT_EQ(LiveNode(info.name), media_node::null) << info.name;
	ExpectCensusBackTo(streaming, "after the storm");

	ExpectQuitAndNothingLeft();
	StormSettings::PrintEnd("reconnect", seed, steps, elapsed);
}


namespace {

// Sets the test pattern's pattern through the roster, as another media
// application would: a change to or from the ramps changes the web.
status_t
SetPattern(const media_node& producer, int32 pattern)
{
	BMediaRoster* roster = BMediaRoster::CurrentRoster();
	BParameterWeb* web = nullptr;
	if (roster == nullptr || roster->GetParameterWebFor(producer, &web) != B_OK || web == nullptr)
		return B_ERROR;
	status_t status = B_NAME_NOT_FOUND;
	for (int32 i = 0; i < web->CountParameters(); i++) {
		BParameter* parameter = web->ParameterAt(i);
		if (strcmp(parameter->Name(), "Pattern") == 0)
			status = parameter->SetValue(&pattern, sizeof(pattern), 0);
	}
	delete web;
	return status;
}

} // namespace


TEST_F(StormTest, ControlsWindowOpenedChangedAndClosedWhileTheWebChanges)
{
	uint32 seed = StormSettings::Seed();
	int32 steps = StormSettings::Steps(30);
	StormSettings::PrintStart("controls", seed, steps);
	std::mt19937 random(seed);

	BWindow* video = StartStreaming();
	ASSERT_NE(video, nullptr);
	media_node producer = LiveNode(kDefaultInput);
	int32 references = References(producer);
	KernelCensus streaming = KernelCensus::Take();

	// Another application changes the pattern all along, so that the web
	// changes under every state of the window.
	std::atomic<bool> stop(false);
	std::atomic<int32> webChanges(0);
	std::thread changer([&, changerSeed = seed + 1] {
		std::mt19937 changes(changerSeed);
		while (!stop) {
			if (SetPattern(producer, changes() % 3) == B_OK)
				webChanges++;
			snooze(changes() % 5000);
		}
	});

	bigtime_t start = system_time();
	for (int32 step = 0; step < steps; step++) {
		SCOPED_TRACE(testing::Message() << "step " << step << " of seed " << seed);
		BMessage open('copn');
		PostToApplication(&open);
		BWindow* controls = fProgram->WaitForWindow("Video Controls");
		ASSERT_NE(controls, nullptr);
		thread_id controlsThread = ProgramRun::ThreadOf(controls);
		// Changed as a user changes it: another tab, now and then; the
		// window may be between a view and the next.
		if (random() % 2 == 0 && controls->Lock()) {
			if (BTabView* tabs = dynamic_cast<BTabView*>(controls->FindView("Controls")))
				tabs->Select(random() % tabs->CountTabs());
			controls->Unlock();
		}
		if (random() % 3 == 0)
			SetPattern(producer, random() % 3);
		// Closed by the close box's message, or a second request first,
		// which only brings it forward.
		if (random() % 4 == 0)
			PostToApplication(&open);
		BMessenger(controls).SendMessage(B_QUIT_REQUESTED);
		ProgramRun::WaitForWindowToGo(controlsThread);
	}
	stop = true;
	changer.join();
	bigtime_t elapsed = system_time() - start;
	printf("controls storm: %d web changes\n", (int)webChanges.load());
	EXPECT_GT(webChanges.load(), 0);

	// The application has forgotten every window: the next request opens
	// a new one. Closed again, nothing of the storm is left.
	ExpectAnswers(fProgram->Application());
	ASSERT_EQ(SetPattern(producer, 0), B_OK);
	BMessage open('copn');
	PostToApplication(&open);
	BWindow* controls = fProgram->WaitForWindow("Video Controls");
	ASSERT_NE(controls, nullptr);
	thread_id controlsThread = ProgramRun::ThreadOf(controls);
	BMessenger(controls).SendMessage(B_QUIT_REQUESTED);
	ProgramRun::WaitForWindowToGo(controlsThread);
	ExpectAnswers(fProgram->Application());
	EXPECT_EQ(References(producer), references);
	// The application's own watch of its producer, and at most the last
	// controls window's until its messenger is found gone.
	EXPECT_LE(BPrivate::MediaServer::Default().CountWatchers(), 2)
		<< "watches of closed windows are let go";
	ExpectLivePicture(video);
	ExpectCensusBackTo(streaming, "after the storm");

	ExpectQuitAndNothingLeft();
	StormSettings::PrintEnd("controls", seed, steps, elapsed);
}
