#include "VMediaCtrlWindow.h"

#include <atomic>
#include <linux/videodev2.h>
#include <string>

#include <gtest/gtest.h>

#include <Controllable.h>
#include <Looper.h>
#include <MediaEventLooper.h>
#include <MediaRoster.h>
#include <MediaTheme.h>
#include <Message.h>
#include <ParameterWeb.h>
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
		BTabView* tabs = dynamic_cast<BTabView*>(window->ChildAt(0));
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
	flavor_info flavor = {};
	flavor.name = const_cast<char*>(SimulatedCaptureDeviceIO::kCardName);
	CaptureNode* camera
		= new CaptureNode(nullptr, &flavor, SimulatedCaptureDeviceIO::kCapturePath, device);
	ASSERT_EQ(camera->InitCheck(), B_OK);
	ASSERT_EQ(fRoster->RegisterNode(camera), B_OK);
	VMediaCtrlWindow* window = Open(camera->Node());
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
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

	ASSERT_TRUE(window->Lock());
	thread_id thread = window->Thread();
	window->Quit();
	status_t result;
	wait_for_thread(thread, &result);
	EXPECT_EQ(fRoster->ReleaseNode(camera->Node()), B_OK);
}
