#include "VMediaCtrlWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <linux/videodev2.h>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Button.h>
#include <CheckBox.h>
#include <Controllable.h>
#include <Looper.h>
#include <MediaEventLooper.h>
#include <MediaRoster.h>
#include <MediaTheme.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <ParameterWeb.h>
#include <Screen.h>
#include <ScrollBar.h>
#include <Slider.h>
#include <TabView.h>
#include <View.h>

#include "CaptureNode.h"
#include "Decorator.h"
#include "MediaServer.h"
#include "ServerTesting.h"
#include "SimulatedCaptureDeviceIO.h"
#include "WaitUntil.h"


namespace {

// A producer's controls in two groups, one note in each; the web can be
// swapped, or taken away, at the test's word.
class WebNode : public BControllable, public BMediaEventLooper {
public:
	WebNode()
		: BMediaNode("Web node"),
		  BControllable(),
		  BMediaEventLooper()
	{
	}

	~WebNode() override { Quit(); }

	BMediaAddOn* AddOn(int32* internalID) const override
	{
		if (internalID != nullptr)
			*internalID = 0;
		return nullptr;
	}

	// A web whose second group's note says note; none for a null note.
	void ChangeWeb(const char* note)
	{
		if (note == nullptr) {
			SetParameterWeb(nullptr);
			return;
		}
		BParameterWeb* web = new BParameterWeb;
		web->MakeGroup("One")->MakeNullParameter(1, B_MEDIA_RAW_VIDEO, "First page", B_GENERIC);
		web->MakeGroup("Two")->MakeNullParameter(2, B_MEDIA_RAW_VIDEO, note, B_GENERIC);
		SetParameterWeb(web);
	}

protected:
	void NodeRegistered() override
	{
		ChangeWeb("Before");
		BMediaEventLooper::NodeRegistered();
	}

	void HandleEvent(const media_timed_event*, bigtime_t, bool) override { }

	status_t GetParameterValue(int32, bigtime_t*, void*, size_t*) override { return B_ERROR; }
	void SetParameterValue(int32, bigtime_t, const void*, size_t) override { }
};


// Counts the 'cqui' it is told.
class ClosedCounter : public BLooper {
public:
	ClosedCounter()
		: BLooper("closed counter")
	{
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'cqui')
			fClosed++;
		else if (message->what == 'sync')
			fSynced++;
		else
			BLooper::MessageReceived(message);
	}

	std::atomic<int32> fClosed { 0 };
	std::atomic<int32> fSynced { 0 };
};


int32
References(const media_node& node)
{
	BPrivate::MediaServer::NodeEntry entry;
	return BPrivate::MediaServer::Default().FindNode(node.node, &entry) ? entry.references : 0;
}


class ControlsWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_EQ(ServerTesting::Start("800x600x32"), B_OK);
		BPrivate::MediaServer::ResetForTesting("running");
		status_t error;
		fRoster = BMediaRoster::Roster(&error);
		ASSERT_NE(fRoster, nullptr);
		fNode = new WebNode();
		ASSERT_EQ(fRoster->RegisterNode(fNode), B_OK);
		fCounter = new ClosedCounter();
		fCounter->Run();
	}

	void TearDown() override
	{
		if (fCounter->Lock())
			fCounter->Quit();
		BPrivate::MediaServer::ResetForTesting("running");
		ServerTesting::Stop();
	}

	// What the application does on 'copn'.
	VMediaCtrlWindow* Open() { return Open(fNode->Node()); }
	VMediaCtrlWindow* Open(const media_node& node)
	{
		BParameterWeb* web = nullptr;
		EXPECT_EQ(fRoster->GetParameterWebFor(node, &web), B_OK);
		BView* view = BMediaTheme::ViewFor(web);
		BRect frame = view->Bounds().OffsetByCopy(100, 100);
		VMediaCtrlWindow* window = new VMediaCtrlWindow(frame, fCounter, view, node);
		fRoster->StartWatching(BMessenger(window), node, B_MEDIA_WEB_CHANGED);
		window->Show();
		return window;
	}

	// The limits and the position of the window's slider of that name, as
	// "minimum..maximum at value"; "" when the window has none.
	static std::string ShownSlider(BWindow* window, const char* name)
	{
		std::string shown;
		if (!window->Lock())
			return shown;
		if (BSlider* slider = dynamic_cast<BSlider*>(window->FindView(name))) {
			shown = std::string(slider->MinLimitLabel()) + ".." + slider->MaxLimitLabel() + " at "
				+ std::to_string(slider->Value());
		}
		window->Unlock();
		return shown;
	}

	// The simulated camera's controls, opened on the page of that index.
	VMediaCtrlWindow* OpenCamera(SimulatedCaptureDeviceIO& device, int32 page = 0)
	{
		flavor_info flavor = {};
		flavor.name = const_cast<char*>(SimulatedCaptureDeviceIO::kCardName);
		fCamera = new CaptureNode(nullptr, &flavor, SimulatedCaptureDeviceIO::kCapturePath, device);
		EXPECT_EQ(fCamera->InitCheck(), B_OK);
		EXPECT_EQ(fRoster->RegisterNode(fCamera), B_OK);
		VMediaCtrlWindow* window = Open(fCamera->Node());
		if (page > 0 && window->Lock()) {
			dynamic_cast<BTabView*>(window->FindView("Controls"))->Select(page);
			window->Unlock();
		}
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		return window;
	}

	void CloseCamera(VMediaCtrlWindow* window)
	{
		ASSERT_TRUE(window->Lock());
		thread_id thread = window->Thread();
		window->Quit();
		status_t result;
		wait_for_thread(thread, &result);
		EXPECT_EQ(fRoster->ReleaseNode(fCamera->Node()), B_OK);
	}

	// What the window's view of that name shows: a slider as ShownSlider
	// has it, a check box "on" or "off", a menu field its marked item; a
	// button "button".
	static std::string Shown(BWindow* window, const char* name)
	{
		std::string shown;
		if (!window->Lock())
			return shown;
		BView* view = window->FindView(name);
		if (BSlider* slider = dynamic_cast<BSlider*>(view))
			shown = std::to_string(slider->Value());
		else if (BCheckBox* box = dynamic_cast<BCheckBox*>(view))
			shown = box->Value() == B_CONTROL_ON ? "on" : "off";
		else if (dynamic_cast<BButton*>(view) != nullptr)
			shown = "button";
		else if (BMenuField* field = dynamic_cast<BMenuField*>(view)) {
			BMenuItem* marked = field->Menu()->FindMarked();
			shown = marked != nullptr ? marked->Label() : "";
		}
		window->Unlock();
		return shown;
	}

	// The labels of the items of the window's menu field of that name.
	static std::vector<std::string> MenuItems(BWindow* window, const char* name)
	{
		std::vector<std::string> items;
		if (!window->Lock())
			return items;
		if (BMenuField* field = dynamic_cast<BMenuField*>(window->FindView(name))) {
			for (int32 i = 0; i < field->Menu()->CountItems(); i++)
				items.push_back(field->Menu()->ItemAt(i)->Label());
		}
		window->Unlock();
		return items;
	}

	// The middle of the window's view of that name, or of a slider's
	// thumb, on the screen.
	static BPoint MiddleOf(BWindow* window, const char* name)
	{
		BPoint middle;
		if (!window->Lock())
			return middle;
		BView* view = window->FindView(name);
		BRect frame = view->Bounds();
		if (BSlider* slider = dynamic_cast<BSlider*>(view))
			frame = slider->ThumbFrame();
		frame = view->ConvertToScreen(frame);
		middle = BPoint(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
		window->Unlock();
		return middle;
	}

	static BView* ControlView(BWindow* window)
	{
		BView* view = nullptr;
		if (window->Lock()) {
			view = window->ChildAt(0);
			window->Unlock();
		}
		return view;
	}

	static bool Shows(BWindow* window, const char* name)
	{
		bool shown = false;
		if (window->Lock()) {
			shown = window->FindView(name) != nullptr;
			window->Unlock();
		}
		return shown;
	}

	// The note on the second page of what the window shows; "" for nothing,
	// with the selected page.
	std::string ShownNote(BWindow* window, int32* selection = nullptr)
	{
		std::string note;
		if (!window->Lock())
			return note;
		BTabView* tabs = dynamic_cast<BTabView*>(window->FindView("Controls"));
		if (tabs != nullptr && tabs->CountTabs() == 2) {
			BView* page = tabs->TabAt(1)->View();
			if (page != nullptr && page->CountChildren() > 0)
				note = page->ChildAt(0)->Name();
			if (selection != nullptr)
				*selection = tabs->Selection();
		}
		window->Unlock();
		return note;
	}

	BMediaRoster* fRoster = nullptr;
	WebNode* fNode = nullptr;
	CaptureNode* fCamera = nullptr;
	ClosedCounter* fCounter = nullptr;
};

}


TEST_F(ControlsWindowTest, RebuildsOnTheSelectedTabAndWaitsOutAMissingWeb)
{
	int32 references = References(fNode->Node());
	VMediaCtrlWindow* window = Open();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	EXPECT_EQ(References(fNode->Node()), references + 1);
	EXPECT_EQ(ShownNote(window), "Before");

	ASSERT_TRUE(window->Lock());
	dynamic_cast<BTabView*>(window->ChildAt(0))->Select(1);
	window->Unlock();
	fNode->ChangeWeb("After");
	int32 selection = -1;
	WaitUntil([&] { return ShownNote(window, &selection) == "After"; });
	EXPECT_EQ(selection, 1);

	// Without a web the window stays open and empty; the next change fills
	// it again.
	fNode->ChangeWeb(nullptr);
	WaitUntil([&] {
		bool empty = false;
		if (window->Lock()) {
			empty = window->CountChildren() == 0;
			window->Unlock();
		}
		return empty;
	});
	fNode->ChangeWeb("Again");
	WaitUntil([&] { return ShownNote(window) == "Again"; });

	// The close box: one 'cqui', the window gone, the producer's reference
	// given back and the producer still there.
	ASSERT_TRUE(window->Lock());
	thread_id thread = window->Thread();
	Decorator decorator;
	decorator.SetFrame(window->Frame());
	decorator.SetTitle(window->Title());
	decorator.SetFlags(true, true, true);
	BRect box = decorator.CloseBoxFrame();
	window->Unlock();
	ServerTesting::Click(
		BPoint(floorf((box.left + box.right) / 2), floorf((box.top + box.bottom) / 2)));
	status_t result;
	wait_for_thread(thread, &result);
	fCounter->PostMessage('sync');
	WaitUntil([&] { return fCounter->fSynced.load() == 1; });
	EXPECT_EQ(fCounter->fClosed.load(), 1);
	EXPECT_EQ(References(fNode->Node()), references);
}


TEST_F(ControlsWindowTest, FollowsACaptureDeviceWhoseControlsChangeTheirRangeOrGoAndCome)
{
	SimulatedCaptureDeviceIO device;
	VMediaCtrlWindow* window = OpenCamera(device);
	// Brightness runs over 0..255 in steps of one, at 128.
	EXPECT_EQ(ShownSlider(window, "Brightness"), "0..255 at 128");
	EXPECT_TRUE(Shows(window, "Horizontal Flip"));

	// The device narrows the range and moves the value into it: the slider
	// has the new limits, at its end.
	device.ChangeControlRange(V4L2_CID_BRIGHTNESS, 16, 100);
	WaitUntil([&] { return ShownSlider(window, "Brightness") == "16..100 at 84"; });

	// A control the device disables leaves the window, and comes back.
	device.ChangeControlFlags(V4L2_CID_HFLIP, V4L2_CTRL_FLAG_DISABLED);
	WaitUntil([&] { return !Shows(window, "Horizontal Flip"); });
	EXPECT_EQ(ShownSlider(window, "Brightness"), "16..100 at 84");
	device.ChangeControlFlags(V4L2_CID_HFLIP, 0);
	WaitUntil([&] { return Shows(window, "Horizontal Flip"); });

	CloseCamera(window);
}


TEST_F(ControlsWindowTest, ControlsFollowTheDevicesValuesInPlaceButNotUnderTheUsersHand)
{
	SimulatedCaptureDeviceIO device;
	VMediaCtrlWindow* window = OpenCamera(device, 1);
	BView* view = ControlView(window);
	EXPECT_EQ(Shown(window, "Horizontal Flip"), "off");
	EXPECT_EQ(Shown(window, "Power Line Frequency"), "50 Hz");

	// The device changes values itself: a slider, a check box and a menu
	// follow, on the page in view and on one that is not, without a new
	// view.
	device.ChangeControl(V4L2_CID_BRIGHTNESS, 200);
	device.ChangeControl(V4L2_CID_HFLIP, 1);
	device.ChangeControl(V4L2_CID_POWER_LINE_FREQUENCY, 2);
	device.ChangeControl(V4L2_CID_PAN_ABSOLUTE, 7200);
	// -36000..36000 in 20 steps of 3600.
	WaitUntil([&] { return Shown(window, "Pan, Absolute") == "12"; });
	EXPECT_EQ(Shown(window, "Brightness"), "200");
	EXPECT_EQ(Shown(window, "Horizontal Flip"), "on");
	EXPECT_EQ(Shown(window, "Power Line Frequency"), "60 Hz");
	EXPECT_EQ(ControlView(window), view);

	// While the user holds the brightness thumb, the device's value does
	// not move it; the place where the user lets go is what the device
	// takes.
	BPoint thumb = MiddleOf(window, "Brightness");
	ServerTesting::MouseDown(thumb);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	std::string held = Shown(window, "Brightness");
	device.ChangeControl(V4L2_CID_BRIGHTNESS, 50);
	// The device's events come in order: the flip's shows that the
	// brightness's has been handled.
	device.ChangeControl(V4L2_CID_HFLIP, 0);
	WaitUntil([&] { return Shown(window, "Horizontal Flip") == "off"; });
	EXPECT_EQ(Shown(window, "Brightness"), held);
	ServerTesting::MouseUp(thumb);
	WaitUntil([&] { return std::to_string(device.ControlValue(V4L2_CID_BRIGHTNESS)) == held; });
	EXPECT_EQ(ControlView(window), view);

	CloseCamera(window);
}


TEST_F(ControlsWindowTest, ADeviceButtonIsAPushButtonThatPressesEveryTime)
{
	SimulatedCaptureDeviceIO device;
	VMediaCtrlWindow* window = OpenCamera(device, 2);
	ASSERT_EQ(Shown(window, "Pan, Reset"), "button");
	BPoint button = MiddleOf(window, "Pan, Reset");
	for (int32 press = 1; press <= 3; press++) {
		SCOPED_TRACE(press);
		device.ChangeControl(V4L2_CID_PAN_ABSOLUTE, 3600 * press);
		WaitUntil([&] { return Shown(window, "Pan, Absolute") == std::to_string(10 + press); });
		ServerTesting::Click(button);
		// The reset moves the pan back to the middle, and its slider with it.
		WaitUntil([&] { return Shown(window, "Pan, Absolute") == "10"; });
		EXPECT_EQ(device.ControlValue(V4L2_CID_PAN_ABSOLUTE), 0);
	}

	CloseCamera(window);
}


TEST_F(ControlsWindowTest, RatesAreCountedInFrameOrFrames)
{
	SimulatedCaptureDeviceIO device;
	VMediaCtrlWindow* window = OpenCamera(device);
	std::vector<std::string> formats = MenuItems(window, "Format");
	auto jpeg = std::find(formats.begin(), formats.end(), "Motion-JPEG");
	ASSERT_NE(jpeg, formats.end());

	// Motion-JPEG runs at any rate from 1 to 60 frames a second.
	BParameterWeb* web = nullptr;
	ASSERT_EQ(fRoster->GetParameterWebFor(fCamera->Node(), &web), B_OK);
	int32 index = static_cast<int32>(jpeg - formats.begin());
	for (int32 i = 0; i < web->CountParameters(); i++) {
		if (web->ParameterAt(i)->ID() == CaptureNode::kFormatParameter) {
			ASSERT_EQ(web->ParameterAt(i)->SetValue(&index, sizeof(index), 0), B_OK);
		}
	}
	delete web;
	WaitUntil([&] { return Shown(window, "Format") == "Motion-JPEG"; });
	WaitUntil([&] { return MenuItems(window, "Frame rate").size() > 3; });
	std::vector<std::string> rates = MenuItems(window, "Frame rate");
	EXPECT_EQ(rates.front(), "60 frames/s");
	EXPECT_EQ(rates.back(), "1 frame/s");
	EXPECT_NE(std::find(rates.begin(), rates.end(), "5 frames/s"), rates.end());

	CloseCamera(window);
}


// The screen position of a rectangle of view, and whether all of it can be
// seen: inside the window and inside every view around it.
static bool
ShowsWhole(BWindow* window, const char* name, BRect* onScreen = nullptr)
{
	bool whole = false;
	if (!window->Lock())
		return whole;
	if (BView* view = window->FindView(name)) {
		BRegion clipping;
		view->GetClippingRegion(&clipping);
		whole = clipping.Frame() == view->Bounds();
		if (onScreen != nullptr)
			*onScreen = view->ConvertToScreen(view->Bounds());
	}
	window->Unlock();
	return whole;
}


// A web far taller than the screen: the window fits on the screen, tab and
// all, and its last control is scrolled to by the wheel and the scroll
// bar's thumb and then changed by hand; a rebuild keeps the place. A web
// that fits keeps the frame it was given, with no scroll bars.
TEST_F(ControlsWindowTest, AWebTallerThanTheScreenScrollsInAWindowThatFits)
{
	{
		SimulatedCaptureDeviceIO device;
		VMediaCtrlWindow* window = OpenCamera(device);
		ASSERT_TRUE(window->Lock());
		BView* view = window->FindView("Controls");
		EXPECT_EQ(window->ChildAt(0), view) << "no scroll view around controls that fit";
		EXPECT_EQ(window->Frame(), view->Bounds().OffsetByCopy(100, 100));
		window->Unlock();
		CloseCamera(window);
	}

	SimulatedCaptureDeviceIO device;
	device.AddControls(40);
	VMediaCtrlWindow* window = OpenCamera(device, 1);
	ASSERT_TRUE(window->Lock());
	BRect screen = BScreen(window).Frame();
	BRect outer = window->DecoratorFrame();
	BView* controls = window->FindView("Controls");
	BView* viewport = controls->Parent();
	ASSERT_NE(viewport, nullptr);
	BScrollBar* bar = viewport->ScrollBar(B_VERTICAL);
	ASSERT_NE(bar, nullptr);
	EXPECT_GT(controls->Bounds().Height(), 2 * screen.Height()) << "the web is as tall as asked";
	window->Unlock();
	EXPECT_TRUE(screen.Contains(outer)) << "the window with its tab is on the screen";
	EXPECT_GE(outer.Height(), screen.Height() - 1) << "and uses its height";
	EXPECT_FALSE(ShowsWhole(window, "Extra 40"));
	ASSERT_TRUE(ShowsWhole(window, "Brightness"));

	// The wheel over the controls scrolls them.
	BPoint middle = MiddleOf(window, "Brightness");
	ServerTesting::Wheel(middle, 0, 2);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	ASSERT_TRUE(window->Lock());
	EXPECT_GT(viewport->Bounds().top, 0);
	EXPECT_EQ(viewport->Bounds().top, bar->Value());
	BRect thumb = bar->ConvertToScreen(bar->ThumbFrame());
	window->Unlock();

	// The thumb dragged to the bottom brings the last control into view.
	BPoint grab((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
	ServerTesting::MouseDown(grab);
	ServerTesting::MouseMove(BPoint(grab.x, screen.bottom), 1);
	ServerTesting::MouseUp(BPoint(grab.x, screen.bottom));
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BRect last;
	ASSERT_TRUE(ShowsWhole(window, "Extra 40", &last));
	EXPECT_TRUE(screen.Contains(last));

	// And it takes the user's hand.
	EXPECT_EQ(Shown(window, "Extra 40"), "50");
	BPoint knob = MiddleOf(window, "Extra 40");
	ServerTesting::MouseDown(knob);
	ServerTesting::MouseMove(knob + BPoint(400, 0), 1);
	ServerTesting::MouseUp(knob + BPoint(400, 0));
	uint32 id = SimulatedCaptureDeviceIO::ExtraControlID(40);
	WaitUntil([&] { return device.ControlValue(id) == 100; });

	// A new web from the device keeps the window scrolled where it was.
	float scrolled = bar->Value();
	device.ChangeControlRange(SimulatedCaptureDeviceIO::ExtraControlID(1), 0, 50);
	WaitUntil([&] { return ShownSlider(window, "Extra 1") == "0..50 at 50"; });
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(viewport->Bounds().top, scrolled);
	EXPECT_NE(window->FindView("Controls"), controls) << "rebuilt";
	window->Unlock();
	EXPECT_TRUE(ShowsWhole(window, "Extra 40"));

	const char* shots = getenv("VIX2_CONTROLS_SHOTS");
	if (shots != nullptr)
		ServerTesting::WriteScreenShot(
			(std::string(shots) + "/controls-window-scrolled.png").c_str());
	CloseCamera(window);
}


// Controls that a rebuild makes larger than the window: it grows to them
// where the screen has room, keeping its place, and scrolls only beyond.
TEST_F(ControlsWindowTest, ARebuildThatNoLongerFitsGrowsTheWindowAsFarAsTheScreenAllows)
{
	VMediaCtrlWindow* window = Open();
	ASSERT_TRUE(window->Lock());
	dynamic_cast<BTabView*>(window->FindView("Controls"))->Select(1);
	window->Unlock();
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	BRect before = window->Frame();

	std::string wider(60, 'w');
	fNode->ChangeWeb(wider.c_str());
	WaitUntil([&] { return ShownNote(window) == wider; });
	ASSERT_TRUE(window->Lock());
	BView* view = window->FindView("Controls");
	EXPECT_EQ(window->ChildAt(0), view) << "no scroll bars where the screen has room";
	EXPECT_EQ(window->Frame().LeftTop(), before.LeftTop());
	EXPECT_EQ(window->Bounds().Width(), view->Bounds().Width()) << "as wide as the new controls";
	window->Unlock();
	EXPECT_TRUE(ShowsWhole(window, wider.c_str()));

	// Smaller again: the window keeps its size, and the controls fill it.
	BRect grown = window->Frame();
	fNode->ChangeWeb("Small");
	WaitUntil([&] { return ShownNote(window) == "Small"; });
	EXPECT_EQ(window->Frame(), grown);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(window->FindView("Controls")->Frame(), window->Bounds());
	window->Unlock();

	// Wider than the screen: as wide as it, moved in, and scrolled.
	std::string widest(200, 'w');
	fNode->ChangeWeb(widest.c_str());
	WaitUntil([&] { return ShownNote(window) == widest; });
	ASSERT_TRUE(window->Lock());
	BRect screen = BScreen(window).Frame();
	EXPECT_TRUE(screen.Contains(window->DecoratorFrame()));
	EXPECT_GE(window->DecoratorFrame().Width(), screen.Width() - 1);
	EXPECT_NE(window->FindView("Controls")->Parent(), nullptr) << "in a viewport";
	window->Unlock();

	ASSERT_TRUE(window->Lock());
	window->Quit();
}
