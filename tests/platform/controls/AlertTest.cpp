/*
 * Tests alert text wrapping on its own and then whole alerts on a screen driven by injected clicks
 * and keys. The blocking Go is run in another thread, because the test thread has to press the
 * button that lets it return. The alert's pointer is handed over before Go starts, and the test
 * waits until the window is visible before it sends input. The asynchronous Go reports to the
 * fixture's recorder instead.
 */
#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include <Alert.h>
#include <Button.h>
#include <InterfaceDefs.h>
#include <Invoker.h>
#include <Message.h>

#include "AlertView.h"
#include "ScreenFixture.h"
#include "WaitUntil.h"

using BPrivate::AlertView;


TEST(AlertTextTest, WrapsAtLineFeedsBetweenWordsAndInsideOverlongWords)
{
	const BFont& font = *be_plain_font;
	struct Case {
		const char* text;
		float width;
		std::vector<std::string> lines;
	};
	// One unit of slack lets the first two words fit while the third has to wrap, whatever the
	// font's metrics are. The case with two spaces checks that spacing inside a line is kept.
	float widthOfTwoWords = font.StringWidth("Could not") + 1;
	const Case cases[] = {
		{ "Short", 200, { "Short" } },
		{ "", 200, { "" } },
		{ "Vix2 1.0d1 Line one\nline two\n\nAuthor", 400,
			{ "Vix2 1.0d1 Line one", "line two", "", "Author" } },
		{ "Could not connect", widthOfTwoWords, { "Could not", "connect" } },
		{ "server.  Would", 400, { "server.  Would" } },
	};
	for (const Case& test : cases) {
		EXPECT_EQ(AlertView::WrapText(font, test.text, test.width), test.lines) << test.text;
	}

	// No space offers a break here, so the word itself must be split. Each piece has to fit the
	// width, and joining the pieces must give back the word with nothing lost and no hyphen added.
	std::vector<std::string> broken = AlertView::WrapText(font, "Supercalifragilistic", 40);
	ASSERT_GT(broken.size(), 1u);
	std::string joined;
	for (const std::string& line : broken) {
		EXPECT_LE(font.StringWidth(line.c_str()), 40) << line;
		joined += line;
	}
	EXPECT_EQ(joined, "Supercalifragilistic");

	// Four characters of two bytes each. A line with an odd byte count would mean that a break
	// fell inside a character.
	std::vector<std::string> utf8
		= AlertView::WrapText(font, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 10);
	for (const std::string& line : utf8)
		EXPECT_EQ(line.size() % 2, 0u) << "characters are never split";
}


namespace {

class AlertTest : public ScreenTest {
protected:
	// A looper that runs an alert as the application's thread does, and a
	// message handled after it.
	class Caller : public BLooper {
	public:
		Caller()
			: BLooper("caller")
		{
		}

		void MessageReceived(BMessage* message) override
		{
			// Go runs inside the message handler and occupies the looper's thread, so a 'ping'
			// sent meanwhile stays queued until the alert is answered.
			if (message->what == 'alrt') {
				BAlert* alert = new BAlert("",
					"Could not connect to the Media Server.  Would you "
					"like to start it?",
					"  Quit  ", "Start Media Server", nullptr, B_WIDTH_FROM_LABEL, B_WARNING_ALERT);
				// Stored before Go, since Go does not return until a button is pressed and the
				// alert is gone by then.
				fAlert.store(alert);
				fResult.store(alert->Go());
				fAlertDone.store(true);
			} else if (message->what == 'ping') {
				fPingSawAlertDone.store(fAlertDone.load());
				fPinged.store(true);
			}
		}

		std::atomic<BAlert*> fAlert { nullptr };
		// Starts at -2, which is no button index, so a result that was never stored cannot pass
		// for a click on button 0.
		std::atomic<int32> fResult { -2 };
		std::atomic<bool> fAlertDone { false };
		std::atomic<bool> fPinged { false };
		std::atomic<bool> fPingSawAlertDone { false };
	};
};

}


TEST_F(AlertTest, GoBlocksItsCallerAndReturnsTheClickedIndex)
{
	Caller* caller = new Caller();
	caller->Run();
	BMessenger(caller).SendMessage('alrt');
	WaitUntil([&] { return caller->fAlert.load() != nullptr; });
	BAlert* alert = caller->fAlert.load();
	// The pointer is published before the window is shown, so its existence alone does not mean
	// that clicks would reach it.
	WaitUntil([&] { return ServerTesting::VisibleRegion(alert).CountRects() > 0; });
	BMessenger(caller).SendMessage('ping');
	Idle();
	EXPECT_FALSE(caller->fPinged.load()) << "messages to the caller wait while the alert is up";

	BButton* quit = alert->ButtonAt(0);
	BButton* start = alert->ButtonAt(1);
	ASSERT_NE(quit, nullptr);
	ASSERT_NE(start, nullptr);
	EXPECT_EQ(alert->ButtonAt(2), nullptr);
	EXPECT_TRUE(start->IsDefault()) << "the last button is the default";
	// 74 is the usual minimum width of a button; B_WIDTH_FROM_LABEL lets this one be narrower.
	EXPECT_LT(quit->Frame().Width(), 74) << "as wide as its own label";
	EXPECT_LT(quit->Frame().right, start->Frame().left);
	if (std::string path = ShotPath("alert"); !path.empty())
		ServerTesting::WriteScreenShot(path.c_str());

	// Both frames are copied now because the click closes the alert, and it must not be touched
	// after that.
	BRect frame = alert->ConvertToScreen(quit->Frame());
	BRect alertFrame = alert->Frame();
	ServerTesting::Click(
		BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2)));
	// The ping is handled after the alert message, so once fPinged is set the result has been
	// stored too.
	WaitUntil([&] { return caller->fPinged.load(); });
	EXPECT_EQ(caller->fResult.load(), 0);
	EXPECT_TRUE(caller->fPingSawAlertDone.load());
	Idle();
	// Samples a point inside the alert's old frame, which has to show what was behind it again.
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(alertFrame.left + 10, alertFrame.bottom - 5),
		rgb_color { 51, 102, 152, 255 }))
		<< "the alert is gone";

	if (caller->Lock())
		caller->Quit();
}


TEST_F(AlertTest, EnterPressesTheLastButton)
{
	// Hands the pointer to the test thread before Go blocks the thread that made the alert.
	std::promise<BAlert*> made;
	std::atomic<int32> result { -2 };
	std::thread thread([&] {
		BAlert* alert = new BAlert("", "Vix2 1.0d1", "Cancel", "Retry", "OK");
		made.set_value(alert);
		result.store(alert->Go());
	});
	BAlert* alert = made.get_future().get();
	WaitUntil([&] { return ServerTesting::VisibleRegion(alert).CountRects() > 0; });
	Idle();
	ServerTesting::Type("\n");
	// Joining first guarantees that the result is stored. OK is the last of three buttons, so its
	// index is 2.
	thread.join();
	EXPECT_EQ(result.load(), 2);
}


TEST_F(AlertTest, AsynchronousGoSendsWhichToTheInvoker)
{
	BAlert* alert
		= new BAlert("", "Vix2 1.0d1", "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_INFO_ALERT);
	BButton* ok = alert->ButtonAt(0);
	EXPECT_GE(ok->Frame().Width(), 74) << "the usual width";
	// The button's place is read before Go, while the alert cannot yet be dismissed.
	BRect frame = alert->ConvertToScreen(ok->Frame());
	ASSERT_EQ(alert->Go(new BInvoker(new BMessage('done'), BMessenger(fRecorder))), B_OK);
	Idle();
	if (std::string path = ShotPath("about"); !path.empty())
		ServerTesting::WriteScreenShot(path.c_str());
	ServerTesting::Click(
		BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2)));
	BMessage done;
	ASSERT_TRUE(fRecorder->WaitFor('done', &done));
	int32 which = -1;
	EXPECT_EQ(done.FindInt32("which", &which), B_OK);
	EXPECT_EQ(which, 0);
}


TEST_F(AlertTest, ButtonWidthsFollowTheChosenRule)
{
	struct Case {
		button_width rule;
		bool allEqual;
		bool labelWidthOnly;
	};
	const Case cases[] = {
		{ B_WIDTH_AS_USUAL, false, false },
		{ B_WIDTH_FROM_LABEL, false, true },
		{ B_WIDTH_FROM_WIDEST, true, false },
	};
	for (const Case& test : cases) {
		// These alerts are never run with Go, so the widths measured are those the constructor
		// laid out.
		BAlert* alert
			= new BAlert("", "Text", "OK", "Start Media Server", nullptr, test.rule, B_INFO_ALERT);
		float ok = alert->ButtonAt(0)->Frame().Width();
		float wide = alert->ButtonAt(1)->Frame().Width();
		// With the usual rule OK is held at the minimum while the long label goes beyond it, so
		// the widths differ. From the label, OK drops below 74; from the widest, OK grows to match
		// its neighbour.
		EXPECT_EQ(ok == wide, test.allEqual) << test.rule;
		EXPECT_EQ(ok < 74, test.labelWidthOnly) << test.rule;
		EXPECT_GE(wide, be_plain_font->StringWidth("Start Media Server")) << test.rule;
		EXPECT_LE(alert->ButtonAt(1)->Frame().right, alert->Bounds().right - 10) << test.rule;
		alert->Quit();
	}

	BAlert* shortAlert = new BAlert("", "One line", "OK");
	BAlert* longAlert = new BAlert("",
		"A text far too long for one line of an alert, which wraps it to the alert's width and "
		"grows the alert to hold every line of it",
		"OK");
	// Longer text must make the alert taller and leave its width alone.
	EXPECT_GT(longAlert->Bounds().Height(), shortAlert->Bounds().Height());
	EXPECT_FLOAT_EQ(longAlert->Bounds().Width(), shortAlert->Bounds().Width());
	shortAlert->Quit();
	longAlert->Quit();
}
