// The about box: an information alert without a title, one "OK" button and
// the program's name, version, copyright and author; the application waits
// while it is open.

#include <vector>

#include <Alert.h>
#include <Application.h>
#include <Button.h>
#include <Message.h>
#include <Messenger.h>
#include <String.h>
#include <Window.h>

#include "AlertView.h"
#include "ProgramTest.h"
#include "ServerTesting.h"
#include "Vix2.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

class AboutBoxTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
	}

	BAlert* FindAlert()
	{
		BApplication* application = Application();
		for (int32 i = 0; i < application->CountWindows(); i++) {
			BWindow* window = application->WindowAt(i);
			// Looked up among the live loopers, not read: it may just have gone.
			BMessenger messenger(nullptr, window);
			if (window == nullptr || messenger.LockTargetWithTimeout(100000) != B_OK)
				continue;
			BAlert* alert = dynamic_cast<BAlert*>(window);
			window->Unlock();
			if (alert != nullptr && ServerTesting::VisibleRegion(alert).CountRects() > 0)
				return alert;
		}
		return nullptr;
	}

	BAlert* OpenAbout()
	{
		Choose("About Vix\xe2\x80\xa6");
		BAlert* alert = nullptr;
		WaitUntil([&] { return (alert = FindAlert()) != nullptr; });
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		return alert;
	}

	void PressOK(BAlert* alert)
	{
		ASSERT_TRUE(alert->Lock());
		BRect button = alert->ButtonAt(0)->Frame();
		alert->ConvertToScreen(&button);
		alert->Unlock();
		BPoint centre((button.left + button.right) / 2, (button.top + button.bottom) / 2);
		ServerTesting::MouseMove(centre);
		// A first click may only bring the alert back to the front, as when
		// the video window was shown again after a resize.
		for (int clicks = 0; clicks < 2 && FindAlert() != nullptr; clicks++) {
			ServerTesting::Click(centre);
			ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		}
		WaitUntil([&] { return FindAlert() == nullptr; });
	}

	// The alert's content as it is on the screen, the cursor away from it.
	std::vector<rgb_color> Pixels(BAlert* alert)
	{
		ServerTesting::MouseMove(BPoint(1000, 700));
		EXPECT_EQ(ServerTesting::WaitForIdle(), B_OK);
		BRect frame = alert->Frame();
		std::vector<rgb_color> pixels;
		for (int32 y = (int32)frame.top; y <= (int32)frame.bottom; y++) {
			for (int32 x = (int32)frame.left; x <= (int32)frame.right; x++)
				pixels.push_back(ServerTesting::PixelAt(x, y));
		}
		return pixels;
	}
};

}


TEST_F(AboutBoxTest, AnInformationAlertWithTheProgramsTextAndOneButton)
{
	BAlert* alert = OpenAbout();
	ASSERT_NE(alert, nullptr);
	ASSERT_TRUE(alert->Lock());
	EXPECT_STREQ(alert->Title(), "");
	ASSERT_NE(alert->ButtonAt(0), nullptr);
	EXPECT_STREQ(alert->ButtonAt(0)->Label(), "OK");
	EXPECT_EQ(alert->ButtonAt(1), nullptr);
	BRect frame = alert->Frame();
	alert->Unlock();

	// Inside the information icon's blue disc, left of its white letter.
	using BPrivate::AlertView;
	BPoint icon(frame.left + AlertView::kIconLeft + 6,
		frame.top + AlertView::kIconTop + AlertView::kIconSize / 2);
	WaitUntil([&] { return ServerTesting::PixelAt(icon.x, icon.y) == make_color(40, 90, 200); });
	std::vector<rgb_color> about = Pixels(alert);
	PressOK(alert);

	// It looks exactly like an alert made with the text itself.
	BString text("Vix2 1.0d1 ");
	text << kCopyright << "\n\n" << kAuthor;
	BAlert* same
		= new BAlert("", text.String(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	same->Go(nullptr);
	WaitUntil([&] { return FindAlert() != nullptr; });
	EXPECT_TRUE(Pixels(same) == about) << "the text differs";
	PressOK(same);
	ExpectLivePicture("closed");
}


TEST_F(AboutBoxTest, AResizeWhileItIsOpenIsReconnectedWhenItCloses)
{
	BAlert* alert = OpenAbout();
	ASSERT_NE(alert, nullptr);

	// The window is not held up; the application is.
	BMessage size('size');
	size.AddFloat("width", 319);
	size.AddFloat("height", 239);
	BMessenger(VideoWindow()).SendMessage(&size);
	WaitUntil([&] { return VideoWindow()->Frame().Width() == 319; });
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	uint32 width;
	uint32 height;
	ConnectedSize(&width, &height);
	EXPECT_EQ(width, 640u);
	EXPECT_EQ(height, 480u);

	PressOK(alert);
	WaitForConnection(320, 240);
	ExpectLivePicture("reconnected");
}


TEST_F(AboutBoxTest, OverAWindowThatFloatsOnTopItIsWholeAndAnswers)
{
	Choose("Always on top");
	WaitUntil([&] { return Feel() == B_FLOATING_ALL_WINDOW_FEEL; });
	BAlert* alert = OpenAbout();
	ASSERT_NE(alert, nullptr);
	BRect frame = alert->Frame();
	EXPECT_EQ(ServerTesting::VisibleRegion(alert), BRegion(frame));
	PressOK(alert);
	ExpectLivePicture("closed");
}


TEST_F(AboutBoxTest, ARequestForTheControlsThatWaitedWhileTheirWindowClosedOpensOne)
{
	Choose("Video Controls");
	BWindow* controls = fRun.WaitForWindow("Video Controls");
	ASSERT_NE(controls, nullptr);
	// The controls window lies over the picture, where the menu would open.
	ASSERT_EQ(Application()->PostMessage(B_ABOUT_REQUESTED), B_OK);
	BAlert* alert = nullptr;
	WaitUntil([&] { return (alert = FindAlert()) != nullptr; });

	// While the application waits: a request for the controls, then their
	// window closes, which tells the application after the request.
	ASSERT_EQ(Application()->PostMessage('copn'), B_OK);
	thread_id controlsThread = ProgramRun::ThreadOf(controls);
	BMessage reply;
	ASSERT_EQ(BMessenger(controls).SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	ProgramRun::WaitForWindowToGo(controlsThread);
	PressOK(alert);

	// The request opens a new window, and the old window's notice does not
	// make the application forget it: a further request only brings it up.
	BMessenger application(Application());
	ASSERT_EQ(application.SendMessage('copn', &reply), B_OK);
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	EXPECT_EQ(fRun.ShownWindows("Video Controls").size(), 1u);
	ExpectLivePicture("controls open again");
}
