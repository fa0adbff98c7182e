/*
 * These tests check the controls BMediaTheme builds from a parameter web and how they stay in step
 * with a node. Some build a view from a web alone and inspect its children; the others show it in
 * a window, send keys and clicks to it and read what arrived at the node. Values also travel the
 * other way, as B_MEDIA_NEW_PARAMETER_VALUE messages that move the controls. Node and window work
 * on their own threads, so the tests lock the window to touch its views and wait for values to
 * arrive.
 */
#include <atomic>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <Button.h>
#include <CheckBox.h>
#include <Controllable.h>
#include <MediaEventLooper.h>
#include <MediaRoster.h>
#include <MediaTheme.h>
#include <Menu.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <ParameterWeb.h>
#include <Slider.h>
#include <StringView.h>
#include <TabView.h>
#include <Window.h>

#include "MediaServer.h"
#include "ScreenFixture.h"
#include "WaitUntil.h"

using BPrivate::MediaServer;

namespace {

// Parameter IDs shared by the webs, ProbeNode's value methods and the test tables.
enum { kLevel = 1, kMode, kEnabled, kNote };


// Builds a web with a parameter for each kind of control: a range, a choice, a switch and a mere
// note. The tests hand it on to ViewFor() or SetParameterWeb() and do not delete it themselves.
BParameterWeb*
MakeWeb(bool twoGroups)
{
	BParameterWeb* web = new BParameterWeb;
	BParameterGroup* picture = web->MakeGroup("Picture");
	picture->MakeContinuousParameter(kLevel, B_MEDIA_RAW_VIDEO, "Level", B_GAIN, "%", -50, 50, 1);
	// With one group, the other three parameters join the level in "Picture".
	BParameterGroup* settings = twoGroups ? web->MakeGroup("Settings") : picture;
	BDiscreteParameter* mode
		= settings->MakeDiscreteParameter(kMode, B_MEDIA_RAW_VIDEO, "Mode", B_GENERIC);
	// The values differ from the items' positions 0 to 2, so mixing up the two would show.
	mode->AddItem(10, "Ten");
	mode->AddItem(20, "Twenty");
	mode->AddItem(30, "Thirty");
	BDiscreteParameter* enabled
		= settings->MakeDiscreteParameter(kEnabled, B_MEDIA_RAW_VIDEO, "Enabled", B_ENABLE);
	enabled->AddItem(0, "Off");
	enabled->AddItem(1, "On");
	settings->MakeNullParameter(kNote, B_MEDIA_RAW_VIDEO, "A note", B_GENERIC);
	return web;
}


// A controllable node whose values the test reads, noting the thread that
// set them.
class ProbeNode : public BControllable, public BMediaEventLooper {
public:
	// BMediaNode is a virtual base, so this class has to construct it and give the name.
	ProbeNode()
		: BMediaNode("Probe"),
		  BControllable(),
		  BMediaEventLooper()
	{
	}

	// Stops the control thread while the members it works on still exist.
	~ProbeNode() override { Quit(); }

	BMediaAddOn* AddOn(int32* internalID) const override
	{
		if (internalID != nullptr)
			*internalID = 0;
		return nullptr;
	}

	// Atomic because the control thread sets the values while the test thread reads them. The
	// starting values are what the controls must show first: 25, "Twenty" and on.
	std::atomic<float> fLevel { 25 };
	std::atomic<int32> fMode { 20 };
	std::atomic<int32> fEnabled { 1 };
	std::atomic<int32> fSets { 0 };
	// Counts the calls of SetParameterValue() made on any thread but the control thread.
	std::atomic<int32> fOffThread { 0 };

protected:
	void NodeRegistered() override
	{
		// Set on registration, so the roster can hand out the web as soon as RegisterNode() is
		// done. Its two groups make the view a tab view.
		SetParameterWeb(MakeWeb(true));
		BMediaEventLooper::NodeRegistered();
	}

	void HandleEvent(const media_timed_event*, bigtime_t, bool) override { }

	status_t GetParameterValue(
		int32 id, bigtime_t* lastChange, void* value, size_t* ioSize) override
	{
		if (lastChange != nullptr)
			*lastChange = 0;
		// ioSize is the room on entry and the number of bytes stored on return. With too little
		// room nothing is written.
		if (*ioSize < 4)
			return B_NO_MEMORY;
		*ioSize = 4;
		if (id == kLevel) {
			float level = fLevel;
			memcpy(value, &level, 4);
			return B_OK;
		}
		// Every ID other than the level and the mode reads the switch.
		int32 result = id == kMode ? fMode.load() : fEnabled.load();
		memcpy(value, &result, 4);
		return B_OK;
	}

	void SetParameterValue(int32 id, bigtime_t, const void* value, size_t size) override
	{
		// Checked before the size, so even a value that is ignored counts if it came on the wrong
		// thread.
		if (find_thread(nullptr) != ControlThread())
			fOffThread++;
		if (size < 4)
			return;
		if (id == kLevel) {
			float level;
			// Copied as bytes, since nothing promises that the buffer is aligned for a float.
			memcpy(&level, value, 4);
			fLevel = level;
		} else {
			int32 result;
			memcpy(&result, value, 4);
			(id == kMode ? fMode : fEnabled) = result;
		}
		// Raised only after the value is stored, so a test that sees the new count can read the
		// new value.
		fSets++;
	}
};


// Every child of view lies inside its bounds, at every depth.
void
ExpectContentsInside(BView* view)
{
	// A child's frame is given in its parent's coordinates, the same as these bounds, so the two
	// compare directly.
	BRect bounds = view->Bounds();
	for (int32 i = 0; i < view->CountChildren(); i++) {
		BView* child = view->ChildAt(i);
		EXPECT_TRUE(bounds.Contains(child->Frame()))
			<< child->Name() << " sticks out of " << view->Name();
		ExpectContentsInside(child);
	}
}


// Searches depth first, starting with root itself, for the first view that has both the type and
// the name. root must not be null; null is returned when nothing matches.
template <typename Kind>
Kind*
FindKind(BView* root, const char* name)
{
	if (Kind* found = dynamic_cast<Kind*>(root);
		found != nullptr && strcmp(root->Name(), name) == 0)
		return found;
	for (int32 i = 0; i < root->CountChildren(); i++) {
		if (Kind* found = FindKind<Kind>(root->ChildAt(i), name))
			return found;
	}
	return nullptr;
}

}


TEST(MediaThemeTest, NullWebGivesNullView)
{
	EXPECT_EQ(BMediaTheme::ViewFor(nullptr), nullptr);
	EXPECT_NE(BMediaTheme::PreferredTheme(), nullptr);
}


TEST(MediaThemeTest, OneControlPerParameterInATabPerGroup)
{
	BView* view = BMediaTheme::ViewFor(MakeWeb(true));
	ASSERT_NE(view, nullptr);
	BTabView* tabs = dynamic_cast<BTabView*>(view);
	ASSERT_NE(tabs, nullptr);
	ASSERT_EQ(tabs->CountTabs(), 2);
	EXPECT_STREQ(tabs->TabAt(0)->Label(), "Picture");
	EXPECT_STREQ(tabs->TabAt(1)->Label(), "Settings");
	EXPECT_EQ(tabs->Selection(), 0);

	// The controls carry the names of their parameters, which is how these tests find them.
	BSlider* level = FindKind<BSlider>(view, "Level");
	ASSERT_NE(level, nullptr);
	int32 minimum;
	int32 maximum;
	// The range -50 to 50 in steps of 1 gives 100 slider steps; only the difference of the limits
	// is checked.
	level->GetLimits(&minimum, &maximum);
	EXPECT_EQ(maximum - minimum, 100) << "one step of the slider per step of the parameter";
	EXPECT_STREQ(level->MinLimitLabel(), "-50%");
	BMenuField* mode = FindKind<BMenuField>(view, "Mode");
	ASSERT_NE(mode, nullptr);
	EXPECT_EQ(mode->Menu()->CountItems(), 3);
	EXPECT_TRUE(mode->Menu()->IsLabelFromMarked());
	EXPECT_NE(FindKind<BCheckBox>(view, "Enabled"), nullptr);
	EXPECT_NE(FindKind<BStringView>(view, "A note"), nullptr);
	ExpectContentsInside(view);
	// The view was never added to a window, so the test has to delete it.
	delete view;

	BView* single = BMediaTheme::ViewFor(MakeWeb(false));
	ASSERT_NE(single, nullptr);
	EXPECT_EQ(dynamic_cast<BTabView*>(single), nullptr) << "one group: a plain view";
	EXPECT_NE(FindKind<BSlider>(single, "Level"), nullptr);
	EXPECT_NE(FindKind<BCheckBox>(single, "Enabled"), nullptr);
	ExpectContentsInside(single);
	delete single;
}


// Adds a reset media server and its roster to the screen fixture, and keeps the one window a test
// shows.
class MediaThemeNodeTest : public ScreenTest {
protected:
	void SetUp() override
	{
		ScreenTest::SetUp();
		MediaServer::ResetForTesting("running");
		status_t status;
		fRoster = BMediaRoster::Roster(&status);
		ASSERT_NE(fRoster, nullptr);
	}

	void TearDown() override
	{
		// Reached with a window only when a test ended early: Quit() deletes the window, and the
		// tests clear fWindow after calling it. Quit() needs the window locked.
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		ScreenTest::TearDown();
		MediaServer::ResetForTesting("running");
	}

	// The view for node's web in a shown window.
	BView* ShowViewFor(const media_node& node)
	{
		BParameterWeb* web = nullptr;
		// EXPECT and not ASSERT, which cannot leave a function that returns a value. If the lookup
		// fails, web stays null, ViewFor() gives null and the check below ends the method.
		EXPECT_EQ(fRoster->GetParameterWebFor(node, &web), B_OK);
		BView* view = BMediaTheme::ViewFor(web);
		EXPECT_NE(view, nullptr);
		if (view == nullptr)
			return nullptr;
		// The window gets exactly the view's size, moved to a fixed place on the screen.
		BRect frame = view->Bounds().OffsetToCopy(85, 104);
		fWindow = new BWindow(frame, "Video Controls", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS);
		fWindow->AddChild(view);
		Shown(fWindow);
		return view;
	}

	BMediaRoster* fRoster = nullptr;
	BWindow* fWindow = nullptr;
};


// Both parameters have two items with the values 0 and 1, so only the kind can tell them apart:
// B_ENABLE gives a check box, B_VIDEO_FORMAT a menu.
TEST(MediaThemeTest, OnlyASwitchOfTwoIsACheckBox)
{
	// A device with two formats, as many webcams have.
	BParameterWeb* web = new BParameterWeb;
	BParameterGroup* capture = web->MakeGroup("Capture");
	BDiscreteParameter* format
		= capture->MakeDiscreteParameter(kMode, B_MEDIA_RAW_VIDEO, "Format", B_VIDEO_FORMAT);
	format->AddItem(0, "YUYV 4:2:2");
	format->AddItem(1, "Motion-JPEG");
	BDiscreteParameter* enabled
		= capture->MakeDiscreteParameter(kEnabled, B_MEDIA_RAW_VIDEO, "Enabled", B_ENABLE);
	enabled->AddItem(0, "Off");
	enabled->AddItem(1, "On");
	BView* view = BMediaTheme::ViewFor(web);
	ASSERT_NE(view, nullptr);
	BMenuField* formats = FindKind<BMenuField>(view, "Format");
	ASSERT_NE(formats, nullptr);
	EXPECT_EQ(formats->Menu()->CountItems(), 2);
	EXPECT_NE(FindKind<BCheckBox>(view, "Enabled"), nullptr);
	delete view;
}


TEST_F(MediaThemeNodeTest, ControlsShowTheNodesValuesAndSetThemOnItsControlThread)
{
	ProbeNode* probe = new ProbeNode();
	ASSERT_EQ(fRoster->RegisterNode(probe), B_OK);
	BView* view = ShowViewFor(probe->Node());
	ASSERT_NE(view, nullptr);

	// The window's own thread runs from here on, so its views may only be touched while it is
	// locked.
	ASSERT_TRUE(fWindow->Lock());
	BSlider* level = FindKind<BSlider>(view, "Level");
	ASSERT_NE(level, nullptr);
	// The slider counts from the minimum: 25 - (-50) = 75.
	EXPECT_EQ(level->Value(), 75) << "25 of -50 to 50";
	BCheckBox* enabled = FindKind<BCheckBox>(view, "Enabled");
	ASSERT_NE(enabled, nullptr);
	EXPECT_EQ(enabled->Value(), B_CONTROL_ON);
	BMenuField* mode = FindKind<BMenuField>(view, "Mode");
	ASSERT_NE(mode, nullptr);
	EXPECT_STREQ(mode->Menu()->FindMarked()->Label(), "Twenty");
	// The key typed below goes to the view that has the focus.
	level->MakeFocus(true);
	// Must come before the typing, as the window's thread cannot handle the key while the test
	// holds the lock.
	fWindow->Unlock();

	// One key press lowers the level by one step, from 25 to 24.
	ServerTesting::Type("\x1c");
	WaitUntil([&] { return probe->fSets.load() >= 1; });
	EXPECT_FLOAT_EQ(probe->fLevel.load(), 24);

	ASSERT_TRUE(fWindow->Lock());
	// The check box is on the second tab, which has to be in front before a click can reach it.
	dynamic_cast<BTabView*>(view)->Select(1);
	BRect box = enabled->ConvertToScreen(enabled->Bounds());
	fWindow->Unlock();
	Idle();
	// A point near the left end of the check box, at half its height and on a whole pixel.
	ServerTesting::Click(BPoint(box.left + 6, floorf((box.top + box.bottom) / 2)));
	// The second set in all; the first came from the slider.
	WaitUntil([&] { return probe->fSets.load() >= 2; });
	EXPECT_EQ(probe->fEnabled.load(), 0);
	EXPECT_EQ(probe->fOffThread.load(), 0) << "values are set on the node's control thread";

	// The window goes first, as its view still refers to the node that is released next.
	if (fWindow->Lock())
		fWindow->Quit();
	fWindow = nullptr;
	fRoster->ReleaseNode(probe->Node());
}


TEST_F(MediaThemeNodeTest, TestPatternSliderReachesTheProducer)
{
	media_node input;
	ASSERT_EQ(fRoster->GetVideoInput(&input), B_OK);
	BView* view = ShowViewFor(input);
	ASSERT_NE(view, nullptr);
	BTabView* tabs = dynamic_cast<BTabView*>(view);
	ASSERT_NE(tabs, nullptr);
	EXPECT_EQ(tabs->CountTabs(), 2);
	// A picture is written only if ShotPath() names a file for it.
	if (std::string path = ShotPath("theme"); !path.empty())
		ServerTesting::WriteScreenShot(path.c_str());

	ASSERT_TRUE(fWindow->Lock());
	BSlider* brightness = FindKind<BSlider>(view, "Brightness");
	ASSERT_NE(brightness, nullptr);
	// Worked out under the lock, in screen coordinates, because the click is sent to the screen
	// and not to the view.
	BRect bar = brightness->ConvertToScreen(brightness->BarFrame());
	fWindow->Unlock();

	// A press at the bar's right end: brightness to its maximum.
	ServerTesting::Click(BPoint(bar.right - 1, floorf((bar.top + bar.bottom) / 2)));
	Idle();
	// A second web for the same node. Reading the value through it shows that the click reached
	// the producer and did not just move the slider.
	BParameterWeb* web = nullptr;
	ASSERT_EQ(fRoster->GetParameterWebFor(input, &web), B_OK);
	BParameter* parameter = nullptr;
	for (int32 i = 0; i < web->CountParameters(); i++) {
		if (strcmp(web->ParameterAt(i)->Name(), "Brightness") == 0)
			parameter = web->ParameterAt(i);
	}
	ASSERT_NE(parameter, nullptr);
	float value = 0;
	size_t size = sizeof(value);
	WaitUntil([&] {
		// GetValue() takes the room in size and may change it, so it is set again for each try.
		size = sizeof(value);
		return parameter->GetValue(&value, &size, nullptr) == B_OK && value > 99;
	});
	EXPECT_FLOAT_EQ(value, 100);
	// This web was not given to a view, so the test deletes it.
	delete web;

	if (std::string path = ShotPath("theme-pattern"); !path.empty()) {
		ASSERT_TRUE(fWindow->Lock());
		tabs->Select(1);
		fWindow->Unlock();
		Idle();
		ServerTesting::WriteScreenShot(path.c_str());
	}

	if (fWindow->Lock())
		fWindow->Quit();
	fWindow = nullptr;
	fRoster->ReleaseNode(input);
}


TEST_F(MediaThemeNodeTest, ANewValueMovesItsControlAndAMalformedNoticeNothing)
{
	ProbeNode* probe = new ProbeNode();
	ASSERT_EQ(fRoster->RegisterNode(probe), B_OK);
	BView* view = ShowViewFor(probe->Node());
	ASSERT_NE(view, nullptr);
	const float kNaN = std::nanf("");
	// A case sends either level or choice, depending on the parameter, cut to size bytes. The last
	// three fields are what the slider, the menu and the check box must show afterwards.
	struct Case {
		const char* what;
		int32 parameter;
		float level;
		int32 choice;
		ssize_t size;
		int32 slider;
		const char* marked;
		int32 box;
	};
	// Level runs from -50 to 50 in 100 steps, at 25; Mode is "Twenty",
	// Enabled on. Each case starts where the one before left.
	const Case cases[] = {
		{ "a level", kLevel, 10, 0, 4, 60, "Twenty", B_CONTROL_ON },
		{ "a level past the end", kLevel, 1000, 0, 4, 100, "Twenty", B_CONTROL_ON },
		{ "a level that is no number", kLevel, kNaN, 0, 4, 100, "Twenty", B_CONTROL_ON },
		{ "a value too short", kLevel, -50, 0, 2, 100, "Twenty", B_CONTROL_ON },
		{ "a mode", kMode, 0, 30, 4, 100, "Thirty", B_CONTROL_ON },
		{ "a mode the menu lacks", kMode, 0, 31, 4, 100, "", B_CONTROL_ON },
		{ "the check box off", kEnabled, 0, 0, 4, 100, "", B_CONTROL_OFF },
		{ "an unknown parameter", 99, 0, 1, 4, 100, "", B_CONTROL_OFF },
		{ "a note", kNote, 0, 1, 4, 100, "", B_CONTROL_OFF },
	};

	ASSERT_TRUE(fWindow->Lock());
	BSlider* level = FindKind<BSlider>(view, "Level");
	BMenuField* mode = FindKind<BMenuField>(view, "Mode");
	BCheckBox* enabled = FindKind<BCheckBox>(view, "Enabled");
	ASSERT_TRUE(level != nullptr && mode != nullptr && enabled != nullptr);
	// A level of 10 puts the slider at 10 + 50 = 60, and 1000 stops at its end, 100. The NaN and
	// the two-byte value leave it there. Mode 31 matches no item and leaves none marked, which the
	// table writes as an empty text.
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		BMessage notice(B_MEDIA_NEW_PARAMETER_VALUE);
		notice.AddInt32("parameter", test.parameter);
		notice.AddInt64("when", 0);
		// Holds four bytes, so a case's size may not be larger.
		char value[4];
		if (test.parameter == kLevel)
			memcpy(value, &test.level, 4);
		else
			memcpy(value, &test.choice, 4);
		notice.AddData("value", B_RAW_TYPE, value, test.size);
		// Called directly with the window locked, so the controls can be checked at once without
		// waiting.
		view->MessageReceived(&notice);
		EXPECT_EQ(level->Value(), test.slider);
		BMenuItem* marked = mode->Menu()->FindMarked();
		EXPECT_STREQ(marked != nullptr ? marked->Label() : "", test.marked);
		EXPECT_EQ(enabled->Value(), test.box);
	}

	// Taken out of its window, the view no longer watches the node.
	BMessenger target(view);
	fWindow->RemoveChild(view);
	// B_BAD_VALUE says that there was no such watch left to stop.
	EXPECT_EQ(
		fRoster->StopWatching(target, probe->Node(), B_MEDIA_NEW_PARAMETER_VALUE), B_BAD_VALUE);
	// Once removed, the view no longer goes with the window and has to be deleted here.
	delete view;
	// The window is still locked from before the loop, as Quit() requires.
	fWindow->Quit();
	fWindow = nullptr;
	// Moving a control in answer to a notice must not set the parameter again, or node and view
	// could keep answering each other.
	EXPECT_EQ(probe->fSets.load(), 0) << "a value shown is not sent back";
	fRoster->ReleaseNode(probe->Node());
}


TEST_F(MediaThemeNodeTest, AButtonParameterIsAPushButtonThatSetsItsLastValueAtEveryPress)
{
	ProbeNode* probe = new ProbeNode();
	ASSERT_EQ(fRoster->RegisterNode(probe), B_OK);
	BParameterWeb* web = new BParameterWeb;
	// A web built by hand has to be tied to the node, so that a press has somewhere to send its
	// value.
	web->SetNode(probe->Node());
	BParameterGroup* group = web->MakeGroup("Actions");
	// The two buttons borrow the IDs of the mode and the switch, so ProbeNode stores their values
	// in fMode and fEnabled.
	BDiscreteParameter* reset
		= group->MakeDiscreteParameter(kMode, B_MEDIA_RAW_VIDEO, "Reset", B_BUTTON);
	reset->AddItem(0, "");
	reset->AddItem(7, "Press");
	group->MakeDiscreteParameter(kEnabled, B_MEDIA_RAW_VIDEO, "Go", B_BUTTON);
	BView* view = BMediaTheme::ViewFor(web);
	ASSERT_NE(view, nullptr);
	EXPECT_EQ(FindKind<BCheckBox>(view, "Reset"), nullptr);
	fWindow = new BWindow(
		view->Bounds().OffsetToCopy(85, 104), "Buttons", B_TITLED_WINDOW, B_ASYNCHRONOUS_CONTROLS);
	fWindow->AddChild(view);
	Shown(fWindow);

	for (const char* name : { "Reset", "Go" }) {
		SCOPED_TRACE(name);
		ASSERT_TRUE(fWindow->Lock());
		BButton* button = FindKind<BButton>(view, name);
		ASSERT_NE(button, nullptr);
		BRect frame = button->ConvertToScreen(button->Bounds());
		fWindow->Unlock();
		BPoint middle(
			floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
		// The count goes on from one button to the next, so each starts from what is there: 0 for
		// "Reset", 2 for "Go".
		int32 sets = probe->fSets.load();
		for (int32 press = 1; press <= 2; press++) {
			// Cleared before each press, so the value found after the second press must have been
			// sent again.
			probe->fMode = 0;
			probe->fEnabled = 0;
			ServerTesting::Click(middle);
			// Waiting for each press to arrive keeps the next round's clearing from wiping out or
			// mixing up its value.
			WaitUntil([&] { return probe->fSets.load() == sets + press; });
		}
		// The last item's value; 1 for a button without items.
		EXPECT_EQ(strcmp(name, "Reset") == 0 ? probe->fMode.load() : probe->fEnabled.load(),
			strcmp(name, "Reset") == 0 ? 7 : 1);
	}

	// Closes the window before the node is released, and clears the pointer so that TearDown()
	// does not quit it again.
	if (fWindow->Lock())
		fWindow->Quit();
	fWindow = nullptr;
	fRoster->ReleaseNode(probe->Node());
}
