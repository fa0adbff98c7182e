// The whole program as a user meets it: the media server check, the
// source selection window, the live picture, the controls window and the
// way out, driven by presses and keys at points of the headless screen.

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <Font.h>
#include <MediaRoster.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <TabView.h>
#include <TypeConstants.h>
#include <Window.h>

#include "FrameBufferWatch.h"
#include "Look.h"
#include "MediaServer.h"
#include "ProgramFixture.h"
#include "ProgramRun.h"
#include "ServerTesting.h"
#include "VUtility.h"
#include "Vix2App.h"
#include "WaitUntil.h"

using namespace ScenarioMedia;


TEST_F(ProgramTest, SelectionWindowOffersTheSourcesAndEnterConnectsTheDefaultInput)
{
	StartProgram();
	BWindow* window = WaitForSelection();
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(fProgram->FindWindow(""), nullptr) << "no alert with the server running";

	BPoint location = VUtility::StandardWindowLocation();
	EXPECT_EQ(window->Frame().LeftTop(), location);
	ASSERT_TRUE(window->Lock());
	// Modal, with neither a close box nor a tab to drag it by.
	EXPECT_EQ(window->Look(), B_MODAL_WINDOW_LOOK);
	EXPECT_EQ(window->Feel(), B_MODAL_APP_WINDOW_FEEL);
	EXPECT_EQ(window->Flags(),
		uint32(
			B_NOT_MOVABLE | B_NOT_RESIZABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE));
	BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Input"));
	ASSERT_NE(field, nullptr);
	EXPECT_STREQ(field->Label(), "Video Input:");
	BMenu* menu = field->Menu();
	ASSERT_EQ(menu->CountItems(), 3);
	EXPECT_STREQ(menu->ItemAt(0)->Label(), kDefaultInput);
	EXPECT_TRUE(menu->ItemAt(0)->IsMarked());
	EXPECT_NE(dynamic_cast<BSeparatorItem*>(menu->ItemAt(1)), nullptr);
	EXPECT_STREQ(menu->ItemAt(2)->Label(), kOtherProducer);
	// Wide enough for the wider of the menu bar and the OK button.
	BRect bar = window->ConvertFromScreen(field->ConvertToScreen(field->MenuBar()->Frame()));
	BRect ok = window->FindView("OK")->Frame();
	EXPECT_EQ(window->Bounds().Width(), std::max(bar.right, ok.right) + 16);
	EXPECT_EQ(window->Bounds().Height(), ok.bottom + 16);
	window->Unlock();
	// It is on the screen: its panel where the desktop was.
	EXPECT_NE(ServerTesting::PixelAt(int32(location.x) + 4, int32(location.y) + 4), kDesktopColor);

	// Back on the first entry after another, and past entry numbers the
	// list does not hold (it holds one, number 0): OK means the default
	// input.
	ChooseFromMenuField(window, field, kOtherProducer);
	ChooseFromMenuField(window, field, kDefaultInput);
	for (int32 item : { 1, 99, -2 }) {
		BMessage stray('inpt');
		stray.AddInt32("item", item);
		ASSERT_EQ(window->PostMessage(&stray), B_OK);
	}
	ServerTesting::Type("\n");
	BWindow* video = WaitForVideo();
	ASSERT_NE(video, nullptr);
	EXPECT_EQ(fProgram->FindWindow("Select Node"), nullptr);
	media_format format;
	WaitUntil([&] {
		return ConnectedFormat(LiveNode(kDefaultInput), &format)
			|| ConnectedFormat(LiveNode(kOtherProducer), &format);
	});
	ASSERT_EQ(LiveNode(kOtherProducer), media_node::null) << "never made";
	ExpectConnectedAt(kDefaultInput, 640, 480);
	ExpectLivePicture(video);

	EXPECT_EQ(CloseVideoWindow(video), 0);
}


TEST_F(ProgramTest, AnotherProducerIsConnectedAndQuittingEndsTheGraphInOrder)
{
	// What the process holds before the program runs, media server included.
	ServerTesting::Stop();
	BPrivate::MediaServer::ResetForTesting("running");
	status_t error;
	ASSERT_NE(BMediaRoster::Roster(&error), nullptr);
	MediaEvents* events = new MediaEvents();
	events->Watch();
	int32 threads = CountThreads();
	int32 areas = CountAreas();
	ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);

	fProgram = std::make_unique<ProgramRun>();
	fProgram->Start();
	BWindow* window = WaitForSelection();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(window->Lock());
	BMenuField* field = dynamic_cast<BMenuField*>(window->FindView("Input"));
	BButton* ok = dynamic_cast<BButton*>(window->FindView("OK"));
	window->Unlock();
	ChooseFromMenuField(window, field, kOtherProducer);
	PressButton(window, ok);

	BWindow* video = WaitForVideo();
	ASSERT_NE(video, nullptr);
	media_node producer = LiveNode(kOtherProducer);
	ASSERT_NE(producer, media_node::null);
	ExpectConnectedAt(producer, 640, 480);
	media_format format;
	EXPECT_FALSE(ConnectedFormat(LiveNode(kDefaultInput), &format));
	ExpectLivePicture(video);
	media_node consumer = LiveNode("Vix2Consumer");
	ASSERT_NE(consumer, media_node::null);

	EXPECT_EQ(CloseVideoWindow(video), 0);

	// Disconnected first, then the producer goes, then the consumer.
	std::vector<MediaEvents::Event> seen;
	auto position = [&](int32 what, media_node_id node) {
		for (size_t i = 0; i < seen.size(); i++) {
			if (seen[i].what == what && seen[i].node == node)
				return int32(i);
		}
		return int32(-1);
	};
	WaitUntil([&] {
		seen = events->Events();
		return position(B_MEDIA_NODE_DELETED, producer.node) >= 0
			&& position(B_MEDIA_NODE_DELETED, consumer.node) >= 0;
	});
	int32 broken = position(B_MEDIA_CONNECTION_BROKEN, producer.node);
	int32 producerGone = position(B_MEDIA_NODE_DELETED, producer.node);
	int32 consumerGone = position(B_MEDIA_NODE_DELETED, consumer.node);
	EXPECT_GE(broken, 0);
	EXPECT_LT(broken, producerGone);
	EXPECT_LT(producerGone, consumerGone);

	EXPECT_EQ(LiveNode(kOtherProducer), media_node::null);
	EXPECT_EQ(LiveNode("Vix2Consumer"), media_node::null);
	EXPECT_EQ(CountThreads(), threads);
	EXPECT_EQ(CountAreas(), areas);
	if (events->Lock())
		events->Quit();
}


TEST_F(ProgramTest, WithoutADefaultInputTheFirstEntrySaysSo)
{
	// The default input has gone: its last reference, the server's, is
	// given back.
	BPrivate::MediaServer::ResetForTesting("running");
	status_t error;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	ASSERT_NE(roster, nullptr);
	ASSERT_EQ(roster->ReleaseNode(LiveNode(kDefaultInput)), B_OK);
	ASSERT_EQ(LiveNode(kDefaultInput), media_node::null);

	fProgram = std::make_unique<ProgramRun>();
	fProgram->Start();
	BWindow* window = WaitForSelection();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(window->Lock());
	BMenu* menu = dynamic_cast<BMenuField*>(window->FindView("Input"))->Menu();
	ASSERT_EQ(menu->CountItems(), 4);
	EXPECT_STREQ(menu->ItemAt(0)->Label(), "No video input");
	EXPECT_TRUE(menu->ItemAt(0)->IsMarked());
	EXPECT_STREQ(menu->ItemAt(2)->Label(), kDefaultInput);
	EXPECT_STREQ(menu->ItemAt(3)->Label(), kOtherProducer);
	BButton* cancel = dynamic_cast<BButton*>(window->FindView("Cancel"));
	window->Unlock();
	PressButton(window, cancel);
	EXPECT_EQ(fProgram->Wait(), 0);
}


TEST_F(ProgramTest, CancelEndsTheProgramWithNothingConnected)
{
	StartProgram();
	MediaEvents* events = new MediaEvents();
	events->Watch();
	BWindow* window = WaitForSelection();
	ASSERT_NE(window, nullptr);
	ASSERT_TRUE(window->Lock());
	BButton* cancel = dynamic_cast<BButton*>(window->FindView("Cancel"));
	window->Unlock();
	PressButton(window, cancel);

	EXPECT_EQ(fProgram->Wait(), 0);
	EXPECT_EQ(events->Count(B_MEDIA_CONNECTION_MADE), 0);
	EXPECT_EQ(events->Count(B_MEDIA_NODE_CREATED), 0);
	EXPECT_EQ(LiveNode("Vix2Consumer"), media_node::null);
	if (events->Lock())
		events->Quit();
}


TEST_F(ProgramTest, WithNothingInstalledToOfferTheDefaultInputIsConnectedAtOnce)
{
	// Every installed producer already runs under its own name.
	BPrivate::MediaServer::ResetForTesting("running");
	status_t error;
	BMediaRoster* roster = BMediaRoster::Roster(&error);
	ASSERT_NE(roster, nullptr);
	dormant_node_info other;
	ASSERT_TRUE(FindDormant(kOtherProducer, &other));
	media_node running;
	ASSERT_EQ(roster->InstantiateDormantNode(other, &running), B_OK);

	fProgram = std::make_unique<ProgramRun>();
	fProgram->Start();
	BWindow* video = WaitForVideo();
	ASSERT_NE(video, nullptr);
	EXPECT_EQ(fProgram->FindWindow("Select Node"), nullptr);
	ExpectConnectedAt(kDefaultInput, 640, 480);
	media_format format;
	EXPECT_FALSE(ConnectedFormat(running, &format));

	EXPECT_EQ(CloseVideoWindow(video), 0);
	roster->ReleaseNode(running);
}


namespace {

struct ServerCase {
	const char* state;
	int32 button;
	// What follows the press.
	bool selectionOpens;
	bool failureTold;
	int32 exitCode;
};

}


TEST_F(ProgramTest, UnreachableMediaServerIsOfferedToBeStarted)
{
	const ServerCase cases[] = {
		{ "stopped", 0, false, false, 0 },
		{ "stopped", 1, true, false, 0 },
		{ "broken", 1, false, true, 1 },
	};
	for (const ServerCase& entry : cases) {
		SCOPED_TRACE(testing::Message() << entry.state << ", button " << entry.button);
		ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);
		StartProgram(entry.state);
		BAlert* alert = dynamic_cast<BAlert*>(fProgram->WaitForWindow(""));
		ASSERT_NE(alert, nullptr);
		ASSERT_TRUE(alert->Lock());
		ASSERT_NE(alert->ButtonAt(1), nullptr);
		EXPECT_EQ(alert->ButtonAt(2), nullptr);
		EXPECT_STREQ(alert->ButtonAt(0)->Label(), "  Quit  ");
		EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Start Media Server");
		Vix2App* application = dynamic_cast<Vix2App*>(fProgram->Application());
		ASSERT_NE(application, nullptr);
		EXPECT_STREQ(application->FindString(1001),
			"Could not connect to the Media Server.  Would you like to start it?");
		// Each button as wide as its own label: the same margin around both.
		float margins[2];
		for (int32 i = 0; i < 2; i++) {
			BButton* button = alert->ButtonAt(i);
			margins[i] = button->Frame().Width() - be_plain_font->StringWidth(button->Label());
		}
		EXPECT_NEAR(margins[0], margins[1], 1.0f);
		BRect frame = alert->Frame();
		BButton* button = alert->ButtonAt(entry.button);
		thread_id alertThread = alert->Thread();
		alert->Unlock();
		// The warning icon: a yellow triangle at the alert's left.
		int32 yellow = 0;
		for (int32 y = 0; y < 40; y++) {
			for (int32 x = 0; x < 60; x++) {
				yellow += ServerTesting::PixelAt(int32(frame.left) + x, int32(frame.top) + y)
					== kActiveTabColor;
			}
		}
		EXPECT_GT(yellow, 100);

		PressButton(alert, button);
		ProgramRun::WaitForWindowToGo(alertThread);
		if (entry.selectionOpens) {
			BWindow* window = WaitForSelection();
			ASSERT_NE(window, nullptr);
			EXPECT_TRUE(BPrivate::MediaServer::Default().IsRunning());
			ASSERT_TRUE(window->Lock());
			BButton* cancel = dynamic_cast<BButton*>(window->FindView("Cancel"));
			window->Unlock();
			PressButton(window, cancel);
		}
		if (entry.failureTold) {
			// A server that would not start is told, and then the program
			// ends as having failed.
			BAlert* failed = dynamic_cast<BAlert*>(fProgram->WaitForWindow(""));
			ASSERT_NE(failed, nullptr);
			ASSERT_TRUE(failed->Lock());
			EXPECT_EQ(AlertText(failed), "The Media Server could not be started.");
			if (const char* shot = getenv("VIX2_SCENARIO_SHOT"))
				ServerTesting::WriteScreenShot((std::string(shot) + "-server-failed.png").c_str());
			EXPECT_STREQ(failed->ButtonAt(0)->Label(), "  Quit  ");
			EXPECT_EQ(failed->ButtonAt(1), nullptr);
			BButton* quit = failed->ButtonAt(0);
			failed->Unlock();
			PressButton(failed, quit);
		}
		// Otherwise nothing more is shown and the program ends by itself: a
		// further alert would hold it until the watchdog fires.
		EXPECT_EQ(fProgram->Wait(), entry.exitCode);
		fProgram.reset();
	}
}


TEST_F(ProgramTest, AFailingApplicationConstructorGivesExitCodeOne)
{
	BApplication other("application/x-vnd.test-other");
	ProgramRun program;
	program.Start();
	EXPECT_EQ(program.Wait(), 1);
}


TEST_F(ProgramTest, SizeAndSourceMessagesRebuildTheConnection)
{
	StartProgram();
	MediaEvents* events = new MediaEvents();
	events->Watch();
	BWindow* window = WaitForSelection();
	ASSERT_NE(window, nullptr);
	ServerTesting::Type("\n");
	BWindow* video = WaitForVideo();
	ASSERT_NE(video, nullptr);
	media_node input = LiveNode(kDefaultInput);
	media_node consumer = LiveNode("Vix2Consumer");
	ExpectConnectedAt(input, 640, 480);

	// The window's own resize reports 319 by 239: 320 by 240 is proposed.
	ASSERT_TRUE(video->Lock());
	video->ResizeTo(319, 239);
	video->Unlock();
	ExpectConnectedAt(input, 320, 240);

	// Width 0 and a screen change leave the size to the producer.
	BMessage open('_wrs');
	open.AddInt32("width", 0);
	open.AddInt32("height", 239);
	PostToApplication(&open);
	ExpectConnectedAt(input, 640, 480);
	BMessage resized('_wrs');
	resized.AddInt32("width", 319);
	resized.AddInt32("height", 239);
	PostToApplication(&resized);
	ExpectConnectedAt(input, 320, 240);
	BMessage screenChanged(B_SCREEN_CHANGED);
	PostToApplication(&screenChanged);
	ExpectConnectedAt(input, 640, 480);
	PostToApplication(&resized);
	ExpectConnectedAt(input, 320, 240);

	// A size notice without its width or its height is dropped: once the
	// application has handled them, the connection is the one it was.
	for (const char* field : { "width", "height" }) {
		BMessage half('_wrs');
		half.AddInt32(field, 159);
		PostToApplication(&half);
	}
	BMessage handled('sync');
	BMessage reply;
	ASSERT_EQ(BMessenger(fProgram->Application()).SendMessage(&handled, &reply), B_OK);
	media_format kept;
	ASSERT_TRUE(ConnectedFormat(input, &kept));
	EXPECT_EQ(kept.u.raw_video.display.line_width, 320u);
	EXPECT_EQ(kept.u.raw_video.display.line_count, 240u);

	// A record of the wrong size is dropped; a whole one replaces the
	// producer, on the same consumer and window, at 640 by 480.
	EXPECT_EQ(References(input), 2) << "the server's and the program's";
	dormant_node_info other;
	ASSERT_TRUE(FindDormant(kOtherProducer, &other));
	BMessage cut('hoge');
	cut.AddData("dormant_node_info", B_RAW_TYPE, &other, sizeof(other) - 1);
	PostToApplication(&cut);
	// Told as any source that cannot be made; the current one goes on.
	BAlert* alert = dynamic_cast<BAlert*>(fProgram->WaitForWindow(""));
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(alert->Lock());
	EXPECT_EQ(
		AlertText(alert), "The chosen source could not be opened: It is not installed any more.");
	BButton* chooseAnother = alert->ButtonAt(1);
	thread_id alertThread = alert->Thread();
	alert->Unlock();
	PressButton(alert, chooseAnother);
	ProgramRun::WaitForWindowToGo(alertThread);
	BWindow* selection = WaitForSelection();
	ASSERT_NE(selection, nullptr);
	ASSERT_TRUE(selection->Lock());
	BButton* cancel = dynamic_cast<BButton*>(selection->FindView("Cancel"));
	selection->Unlock();
	PressButton(selection, cancel);
	ProgramRun::WaitForWindowToGo(fSelectionThread);
	fSelectionThread = -1;
	ExpectConnectedAt(input, 320, 240);
	BMessage chosen('hoge');
	chosen.AddData("dormant_node_info", B_RAW_TYPE, &other, sizeof(other));
	PostToApplication(&chosen);
	// Asked only once the server has told of it: a node is listed while it
	// is still being registered.
	media_node producer;
	WaitUntil([&] {
		producer = LiveNode(kOtherProducer);
		return producer != media_node::null
			&& events->Count(B_MEDIA_NODE_CREATED, producer.node) == 1;
	});
	ExpectConnectedAt(producer, 640, 480);
	// Notices come in order: once the next reconnection's is in, every
	// connection so far is counted. Six were the default input's.
	PostToApplication(&screenChanged);
	WaitUntil([&] { return events->Count(B_MEDIA_CONNECTION_MADE, producer.node) == 2; });
	EXPECT_EQ(events->Count(B_MEDIA_CONNECTION_MADE, input.node), 6);
	EXPECT_EQ(References(input), 1);
	media_format format;
	EXPECT_FALSE(ConnectedFormat(input, &format));
	EXPECT_EQ(LiveNode("Vix2Consumer"), consumer);
	EXPECT_EQ(fProgram->FindWindow("Vix2"), video);
	EXPECT_EQ(video->Frame().Width(), 319);
	ExpectLivePicture(video);

	EXPECT_EQ(CloseVideoWindow(video), 0);
	if (events->Lock())
		events->Quit();
}


TEST_F(ProgramTest, ControlsWindowShowsFollowsAndLetsGoOfTheProducersControls)
{
	StartProgram();
	ASSERT_NE(WaitForSelection(), nullptr);
	ServerTesting::Type("\n");
	BWindow* video = WaitForVideo();
	ASSERT_NE(video, nullptr);
	media_node producer = LiveNode(kDefaultInput);
	ExpectConnectedAt(producer, 640, 480);
	int32 references = References(producer);

	BMessage open('copn');
	PostToApplication(&open);
	BWindow* controls = fProgram->WaitForWindow("Video Controls");
	ASSERT_NE(controls, nullptr);
	EXPECT_EQ(controls->Frame().LeftTop(), VUtility::StandardWindowLocation());
	ASSERT_TRUE(controls->Lock());
	BTabView* tabs = dynamic_cast<BTabView*>(controls->FindView("Controls"));
	ASSERT_NE(tabs, nullptr);
	EXPECT_EQ(tabs->CountTabs(), 2);
	controls->Unlock();
	EXPECT_EQ(References(producer), references + 1);

	// Dragged by its tab to beside the video, as a user keeps it.
	BPoint tab = ProgramRun::TabTitle(controls);
	BPoint besideVideo(video->Frame().right + 20, video->Frame().top + 140);
	BPoint offset = besideVideo - controls->Frame().LeftTop();
	ServerTesting::MouseDown(tab);
	ServerTesting::MouseMove(tab + offset, B_PRIMARY_MOUSE_BUTTON);
	ServerTesting::MouseUp(tab + offset);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	EXPECT_EQ(controls->Frame().LeftTop(), besideVideo);
	ExpectLivePicture(video);
	if (const char* shot = getenv("VIX2_SCENARIO_SHOT"))
		ServerTesting::WriteScreenShot((std::string(shot) + "-controls.png").c_str());

	// A second request only brings it forward.
	ServerTesting::Click(Centre(video->Frame()));
	WaitUntil([&] { return video->IsActive(); });
	int32 windows = fProgram->Application()->CountWindows();
	PostToApplication(&open);
	WaitUntil([&] { return controls->IsActive(); });
	EXPECT_EQ(fProgram->Application()->CountWindows(), windows);

	// On the second tab, the ramps pattern brings a control of its own: the
	// web changes and the controls are built again, on the second tab.
	ASSERT_TRUE(controls->Lock());
	BPoint secondTab = Centre(tabs->ConvertToScreen(tabs->TabFrame(1)));
	controls->Unlock();
	ServerTesting::Click(secondTab);
	auto selection = [&] {
		int32 selected = -1;
		if (controls->Lock()) {
			if (BTabView* current = dynamic_cast<BTabView*>(controls->FindView("Controls")))
				selected = current->Selection();
			controls->Unlock();
		}
		return selected;
	};
	WaitUntil([&] { return selection() == 1; });
	ASSERT_TRUE(controls->Lock());
	BMenuField* pattern = FindChild<BMenuField>(controls->FindView("Controls"), "Pattern");
	controls->Unlock();
	ASSERT_NE(pattern, nullptr);
	ChooseFromMenuField(controls, pattern, "Ramps", true);
	const char* note = "Ramps: red, green, blue and grey, dark to light";
	WaitUntil([&] {
		bool rebuilt = false;
		if (controls->Lock()) {
			BView* view = controls->FindView("Controls");
			rebuilt = view != nullptr && FindChild<BView>(view, note) != nullptr;
			controls->Unlock();
		}
		return rebuilt;
	});
	EXPECT_EQ(selection(), 1);

	// Closed, it lets go of the producer, which goes on painting; the next
	// request builds a new window.
	thread_id controlsThread = ProgramRun::ThreadOf(controls);
	ServerTesting::Click(ProgramRun::CloseBox(controls));
	ProgramRun::WaitForWindowToGo(controlsThread);
	EXPECT_EQ(fProgram->FindWindow("Video Controls"), nullptr);
	WaitUntil([&] { return References(producer) == references; });
	ExpectConnectedAt(producer, 640, 480);
	ExpectLivePicture(video);
	PostToApplication(&open);
	ASSERT_NE(fProgram->WaitForWindow("Video Controls"), nullptr);

	// The controls window lies over the video window's tab; quitting closes
	// it with the rest.
	BMessage quit(B_QUIT_REQUESTED);
	PostToApplication(&quit);
	EXPECT_EQ(fProgram->Wait(), 0);
}
