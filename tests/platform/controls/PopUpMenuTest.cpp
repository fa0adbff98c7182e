/*
 * Drives pop-up menus, menu fields and a menu bar with simulated mouse and keyboard input against
 * a headless 800x600 server, and judges them by the messages they send and the pixels they leave.
 * A press goes through the server to a view, which opens its menu; the chosen item's message ends
 * in fRecorder, directly or through ForwardingWindow. Input is handled on other threads, so Idle
 * comes before a look at the screen, WaitFor waits for a message that must come, and Drain comes
 * before counting messages that must not.
 */
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Button.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

#include "ScreenFixture.h"
#include "StormSettings.h"
#include "WaitUntil.h"

namespace {

const rgb_color kWhite = { 255, 255, 255, 255 };
const rgb_color kMenuGrey = { 216, 216, 216, 255 };
const rgb_color kSelectedGrey = { 168, 168, 168, 255 };


// Opens its menu where it is pressed, as a context menu does: delivering,
// asynchronously, staying open when released near the press.
class MenuView : public BView {
public:
	MenuView(BRect frame, BPopUpMenu* menu)
		: BView(frame, "menu view", B_FOLLOW_ALL, B_WILL_DRAW),
		  fMenu(menu)
	{
		// White sets the view apart from the greys of a menu, so one pixel tells which of them is
		// on top.
		SetViewColor(kWhite);
	}

	// The menu dies with the view, and so with the window: after the window has quit, a test must
	// not touch fMenu.
	~MenuView() override { delete fMenu; }

	void MouseDown(BPoint where) override
	{
		BPoint screen = ConvertToScreen(where);
		// Opened asynchronously, so that MouseDown returns and the window goes on handling
		// messages. A press at (200, 200) gives a click rectangle from 195 to 205 both ways; a
		// release within it leaves the menu open.
		fMenu->Go(screen, true, false, BRect(screen - BPoint(5, 5), screen + BPoint(5, 5)), true);
	}

private:
	BPopUpMenu* fMenu;
};


class PopUpMenuTest : public ScreenTest {
protected:
	void SetUp() override
	{
		// The server and fRecorder must exist before a window is made or a target is set.
		ScreenTest::SetUp();
		fMenu = new BPopUpMenu("Menu", false, false, B_ITEMS_IN_COLUMN);
		fMenu->AddItem(new BMenuItem("Alpha", new BMessage('alph')));
		fMenu->ItemAt(0)->SetMarked(true);
		BMenuItem* beta = new BMenuItem("Beta", new BMessage('beta'));
		beta->SetEnabled(false);
		fMenu->AddItem(beta);
		fMenu->AddSeparatorItem();
		fMenu->AddItem(new BMenuItem("Gamma", new BMessage('gamm'), 'G'));
		// Comes after the last AddItem, since it visits the items the menu has at that moment.
		fMenu->SetTargetForItems(BMessenger(fRecorder));
		// Laid out here, so that the item frames can be read while the
		// menu's own thread draws it.
		fMenu->GetPreferredSize(&fMenuWidth, &fMenuHeight);

		fWindow = new BWindow(BRect(100, 100, 500, 400), "Video", B_TITLED_WINDOW, 0);
		fWindow->AddChild(new MenuView(fWindow->Bounds(), fMenu));
		Shown(fWindow);
	}

	void TearDown() override
	{
		// Null when a test has quit the window itself. Quit needs the lock and deletes the window,
		// and it must come before the server is stopped.
		if (fWindow != nullptr && fWindow->Lock())
			fWindow->Quit();
		ScreenTest::TearDown();
	}

	// The middle of item index of the menu opened at origin, on the screen.
	BPoint ItemCenter(int32 index) const
	{
		// Item frames are relative to the menu's corner, so this holds only while the menu opens
		// exactly at fOrigin and is not pushed back from a screen edge.
		BRect frame = fMenu->ItemAt(index)->Frame();
		return fOrigin
			+ BPoint(
				floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2));
	}

	void OpenSticky()
	{
		ServerTesting::MouseDown(fOrigin);
		Idle();
		ASSERT_TRUE(fMenu->IsOpen());
		// (203, 202) lies inside the 195 to 205 rectangle around the press.
		ServerTesting::MouseUp(fOrigin + BPoint(3, 2));
		Idle();
		ASSERT_TRUE(fMenu->IsOpen()) << "released inside the click rectangle";
	}

	BPopUpMenu* fMenu = nullptr;
	BWindow* fWindow = nullptr;
	BPoint fOrigin = BPoint(200, 200);
	float fMenuWidth = 0;
	float fMenuHeight = 0;
};

}


TEST_F(PopUpMenuTest, OpensAtThePointAndAClickDeliversTheItemToItsTarget)
{
	OpenSticky();
	BPoint gamma = ItemCenter(3);
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(fOrigin.x + 2, gamma.y), kMenuGrey));
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(fOrigin.x + fMenuWidth + 3, gamma.y), kWhite))
		<< "the menu is only as wide as its items";

	ServerTesting::MouseMove(gamma);
	Idle();
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(fOrigin.x + 3, gamma.y), kSelectedGrey))
		<< "the item under the pointer is drawn darker";
	if (std::string path = ShotPath("menu"); !path.empty())
		ServerTesting::WriteScreenShot(path.c_str());

	ServerTesting::Click(gamma);
	BMessage chosen;
	ASSERT_TRUE(fRecorder->WaitFor('gamm', &chosen));
	// Not a valid index, so 3 can only come from the message.
	int32 index = -1;
	EXPECT_EQ(chosen.FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 3);
	Idle();
	EXPECT_FALSE(fMenu->IsOpen());
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(fOrigin.x + 3, gamma.y), kWhite))
		<< "the menu's window is gone";
}


TEST_F(PopUpMenuTest, ReleasingOverAnItemAfterDraggingChoosesIt)
{
	ServerTesting::MouseDown(fOrigin);
	Idle();
	BPoint alpha = ItemCenter(0);
	// The button is still down from the press, so the move has to report it.
	ServerTesting::MouseMove(alpha, ServerTesting::B_PRIMARY_MOUSE_BUTTON_VALUE);
	ServerTesting::MouseUp(alpha);
	ASSERT_TRUE(fRecorder->WaitFor('alph'));
	Idle();
	EXPECT_FALSE(fMenu->IsOpen());
}


TEST_F(PopUpMenuTest, DisabledItemsAndSeparatorsCannotBeChosenAndAClickOutsideCloses)
{
	OpenSticky();
	ServerTesting::Click(ItemCenter(1));
	Idle();
	ServerTesting::Click(ItemCenter(2));
	Idle();
	EXPECT_TRUE(fMenu->IsOpen()) << "a disabled item or a separator leaves the menu open";

	// Outside the window too, which ends at (500, 400).
	ServerTesting::Click(BPoint(700, 500));
	Idle();
	EXPECT_FALSE(fMenu->IsOpen());
	// A count of zero means something only when the recorder's queue has been worked off.
	fRecorder->Drain();
	EXPECT_EQ(fRecorder->Count('beta'), 0);
	EXPECT_EQ(fRecorder->Count('alph') + fRecorder->Count('gamm'), 0);

	// The click outside went to the menu alone: the window behind did not
	// open the menu again.
	ServerTesting::Click(BPoint(450, 350));
	Idle();
	EXPECT_TRUE(fMenu->IsOpen()) << "a later press in the window opens it as before";
}


TEST_F(PopUpMenuTest, ReleasingOutsideTheClickRectangleAndTheMenuClosesIt)
{
	ServerTesting::MouseDown(fOrigin);
	Idle();
	ServerTesting::MouseUp(BPoint(150, 150));
	Idle();
	EXPECT_FALSE(fMenu->IsOpen());
	fRecorder->Drain();
	EXPECT_EQ(fRecorder->Count('alph') + fRecorder->Count('gamm'), 0);
}


TEST_F(PopUpMenuTest, TheWindowQuittingWithTheMenuOpenClosesIt)
{
	OpenSticky();
	// Worked out now, because the menu is gone once the window has quit.
	BPoint gamma = ItemCenter(3);
	ASSERT_TRUE(fWindow->Lock());
	fWindow->Quit();
	// Keeps TearDown from quitting a deleted window.
	fWindow = nullptr;
	Idle();
	EXPECT_TRUE(
		SameColor(ServerTesting::PixelAt(fOrigin.x + 3, gamma.y), rgb_color { 51, 102, 152, 255 }))
		<< "menu and window gone, the desktop shows";
}


TEST(PopUpMenuSyncTest, GoWaitsForTheChoiceAndReturnsItWithoutDelivering)
{
	// Without the fixture the test starts and stops the server itself, and must delete the menu
	// too, as no view owns it.
	ASSERT_EQ(ServerTesting::Start("800x600x32"), B_OK);
	Recorder* recorder = new Recorder();
	recorder->Run();
	BPopUpMenu* menu = new BPopUpMenu("Menu", false, false);
	menu->AddItem(new BMenuItem("One", new BMessage('one ')));
	menu->AddItem(new BMenuItem("Two", new BMessage('two ')));
	menu->SetTargetForItems(BMessenger(recorder));
	float width;
	float height;
	menu->GetPreferredSize(&width, &height);
	BRect two = menu->ItemAt(1)->Frame().OffsetByCopy(300, 300);

	BMenuItem* chosen = nullptr;
	// Go blocks until a choice is made, so it gets a thread of its own; chosen is read only after
	// the join.
	std::thread caller([&] { chosen = menu->Go(BPoint(300, 300)); });
	// A click sent before the menu is open would miss it.
	WaitUntil([&] { return menu->IsOpen(); });
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	ServerTesting::Click(BPoint(two.left + 10, floorf((two.top + two.bottom) / 2)));
	caller.join();
	EXPECT_EQ(chosen, menu->ItemAt(1));
	recorder->Drain();
	EXPECT_EQ(recorder->Count('two '), 0) << "not asked to deliver";

	delete menu;
	if (recorder->Lock())
		recorder->Quit();
	ServerTesting::Stop();
}


namespace {

// Hands what reaches it to the recorder.
class ForwardingWindow : public BWindow {
public:
	ForwardingWindow(BRect frame, BMessenger target)
		: BWindow(frame, "Select Node", B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
			B_NOT_RESIZABLE | B_NOT_CLOSABLE),
		  fTarget(target)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		// Only 'inpt' goes on to the recorder; the window's other messages keep their usual
		// handling.
		if (message->what == 'inpt')
			fTarget.SendMessage(message);
		else
			BWindow::MessageReceived(message);
	}

private:
	BMessenger fTarget;
};

}


class MenuFieldTest : public ScreenTest { };


TEST_F(MenuFieldTest, ChoosingMarksTheItemRenamesTheFieldAndTellsTheWindow)
{
	BPopUpMenu* menu = new BPopUpMenu("Node", true, true, B_ITEMS_IN_COLUMN);
	BMessage* first = new BMessage('inpt');
	// The two choices carry -1 and 0, so the message alone tells which was chosen.
	first->AddInt32("item", -1);
	BMenuItem* defaultItem = new BMenuItem("Default Input", first);
	defaultItem->SetMarked(true);
	menu->AddItem(defaultItem);
	menu->AddSeparatorItem();
	BMessage* second = new BMessage('inpt');
	second->AddInt32("item", 0);
	BMenuItem* pattern = new BMenuItem("Test Pattern Generator", second);
	menu->AddItem(pattern);

	// The corner counts, the size does not: the window is resized below once the field's size is
	// known.
	ForwardingWindow* window = new ForwardingWindow(BRect(85, 104, 85, 104), BMessenger(fRecorder));
	BMenuField* field = new BMenuField(BRect(16, 16, 1040, 16), "Input", "Video Input:", menu);
	window->AddChild(field);
	field->SetDivider(be_plain_font->StringWidth("Video Input:") + 8);
	field->ResizeToPreferred();

	BRect bar = field->MenuBar()->Frame();
	EXPECT_EQ(bar.left, field->Divider() + 1);
	EXPECT_GE(bar.Width(), be_plain_font->StringWidth("Test Pattern Generator"))
		<< "wide enough for every choice";
	EXPECT_LE(field->ConvertToParent(bar).right, field->Frame().right);
	float width;
	float height;
	field->GetPreferredSize(&width, &height);
	EXPECT_FLOAT_EQ(field->Frame().Width(), width);
	EXPECT_STREQ(menu->Superitem()->Label(), "Default Input");

	BRect barOnScreen = window->ConvertToScreen(field->ConvertToParent(bar));
	window->ResizeTo(field->Frame().right + 16, field->Frame().bottom + 16);
	float menuWidth;
	float menuHeight;
	// Called for the layout it causes, which pattern's frame below depends on.
	menu->GetPreferredSize(&menuWidth, &menuHeight);
	Shown(window);

	ServerTesting::Click(barOnScreen.LeftTop() + BPoint(10, 5));
	Idle();
	ASSERT_TRUE(menu->IsOpen()) << "a click on the box opens the menu and leaves it open";
	if (std::string path = ShotPath("field"); !path.empty())
		ServerTesting::WriteScreenShot(path.c_str());
	// The menu opens directly under the box, so its corner is one pixel below the box's bottom.
	BRect item = pattern->Frame().OffsetByCopy(barOnScreen.left, barOnScreen.bottom + 1);
	ServerTesting::Click(BPoint(item.left + 30, floorf((item.top + item.bottom) / 2)));

	BMessage chosen;
	ASSERT_TRUE(fRecorder->WaitFor('inpt', &chosen)) << "items without a target go to the window";
	// Neither -1 nor 0, so a missing field cannot pass for either item.
	int32 index = -5;
	EXPECT_EQ(chosen.FindInt32("item", &index), B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_TRUE(pattern->IsMarked());
	EXPECT_FALSE(defaultItem->IsMarked()) << "one mark at a time";
	EXPECT_EQ(menu->FindMarked(), pattern);
	EXPECT_STREQ(menu->Superitem()->Label(), "Test Pattern Generator");

	if (window->Lock())
		window->Quit();
}


TEST_F(PopUpMenuTest, KeysMoveOverDisabledItemsChooseAndClose)
{
	OpenSticky();
	// Down from nothing: Alpha; down again skips Beta and the separator.
	ServerTesting::Type("\x1f");
	ServerTesting::Type("\x1f");
	// Enter chooses the item the keys have reached, Gamma at index 3.
	ServerTesting::Type("\n");
	ASSERT_TRUE(fRecorder->WaitFor('gamm'));
	Idle();
	EXPECT_FALSE(fMenu->IsOpen());

	OpenSticky();
	ServerTesting::Type("\x1b");
	Idle();
	EXPECT_FALSE(fMenu->IsOpen()) << "Escape closes";
	fRecorder->Drain();
	// The one from the first opening; the recorder keeps every message it stored.
	EXPECT_EQ(fRecorder->Count('gamm'), 1);
	EXPECT_EQ(fRecorder->Count('alph'), 0);
}


TEST_F(PopUpMenuTest, AMenuOpenedNearTheEdgeStaysOnTheScreen)
{
	ASSERT_TRUE(fWindow->Lock());
	// The window is 400 by 300, so it now reaches to (790, 590), and the press at that point still
	// lands in its view with 9 pixels of screen left.
	fWindow->MoveTo(390, 290);
	fWindow->Unlock();
	fOrigin = BPoint(790, 590);
	ServerTesting::Click(fOrigin);
	Idle();
	ASSERT_TRUE(fMenu->IsOpen());
	// The menu is expected in the corner, its right and bottom edges at 799 and 599. This pixel is
	// near its upper right, the next near its lower left.
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(799 - 3, 599 - fMenuHeight + 12), kMenuGrey));
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(799 - fMenuWidth + 3, 599 - 3), kMenuGrey));
	ServerTesting::Click(BPoint(20, 20));
	Idle();
	EXPECT_FALSE(fMenu->IsOpen());
}


TEST_F(MenuFieldTest, AWindowOfZeroSizeSizesItselfFromThePreferredSizes)
{
	BPopUpMenu* menu = new BPopUpMenu("Node", true, true, B_ITEMS_IN_COLUMN);
	BMenuItem* first = new BMenuItem("Test Pattern", new BMessage('inpt'));
	first->SetMarked(true);
	menu->AddItem(first);

	BPoint corner(85, 104);
	ForwardingWindow* window = new ForwardingWindow(BRect(corner, corner), BMessenger(fRecorder));
	BMenuField* field = new BMenuField(BRect(16, 16, 1040, 16), "Input", "Video Input:", menu,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	window->AddChild(field);
	field->SetDivider(be_plain_font->StringWidth("Video Input:") + 8);
	field->ResizeToPreferred();
	BRect fieldFrame = field->Frame();
	// Made with no size at its final corner, then grown by ResizeToPreferred; each button is
	// placed from the finished frame of the view before it.
	BButton* cancel = new BButton(
		BRect(fieldFrame.left, fieldFrame.bottom + 16, fieldFrame.left, fieldFrame.bottom + 16),
		"Cancel", "Cancel", new BMessage(B_CANCEL));
	window->AddChild(cancel);
	cancel->ResizeToPreferred();
	BRect cancelFrame = cancel->Frame();
	BButton* ok = new BButton(
		BRect(cancelFrame.right + 16, cancelFrame.top, cancelFrame.right + 16, cancelFrame.top),
		"OK", "OK", new BMessage('ok  '));
	window->AddChild(ok);
	ok->ResizeToPreferred();
	BRect bar = window->ConvertFromScreen(field->ConvertToScreen(field->MenuBar()->Frame()));
	BRect okFrame = ok->Frame();
	// Whichever reaches further right, the box or the OK button, sets the width, with a margin of
	// 16.
	float width = bar.right > okFrame.right ? bar.right + 16 : okFrame.right + 16;
	window->ResizeTo(width, okFrame.bottom + 16);
	ok->MakeDefault(true);
	// The window passes on only 'inpt', so OK needs the recorder as its own target.
	ok->SetTarget(fRecorder);

	EXPECT_EQ(window->Frame().LeftTop(), corner);
	EXPECT_FLOAT_EQ(window->Bounds().Width(), width);
	EXPECT_GT(bar.left, fieldFrame.left + field->Divider()) << "the box right of the divider";
	EXPECT_FLOAT_EQ(cancelFrame.top, fieldFrame.bottom + 16);
	EXPECT_FLOAT_EQ(okFrame.left, cancelFrame.right + 16);
	EXPECT_TRUE(window->Bounds().Contains(bar));
	EXPECT_TRUE(window->Bounds().Contains(okFrame));
	Shown(window);
	if (std::string path = ShotPath("selection"); !path.empty())
		ServerTesting::WriteScreenShot(path.c_str());

	ServerTesting::Type("\n");
	EXPECT_TRUE(fRecorder->WaitFor('ok  '));
	if (window->Lock())
		window->Quit();
}


TEST_F(MenuFieldTest, TheFieldsWindowQuittingWithItsMenuOpenClosesTheMenu)
{
	BPopUpMenu* menu = new BPopUpMenu("Node");
	menu->AddItem(new BMenuItem("One", new BMessage('inpt')));
	BWindow* window = new BWindow(BRect(100, 100, 300, 160), "Field", B_TITLED_WINDOW, 0);
	BMenuField* field = new BMenuField(BRect(10, 10, 190, 10), "Input", "Input:", menu);
	window->AddChild(field);
	field->ResizeToPreferred();
	BRect bar = window->ConvertFromScreen(field->ConvertToScreen(field->MenuBar()->Frame()));
	BRect barOnScreen = window->ConvertToScreen(bar);
	Shown(window);
	ServerTesting::Click(barOnScreen.LeftTop() + BPoint(8, 4));
	Idle();
	ASSERT_TRUE(menu->IsOpen());
	ASSERT_TRUE(window->Lock());
	window->Quit();
	Idle();
	// The pixels are asked rather than the menu, which must not be used once its window has quit.
	EXPECT_TRUE(SameColor(ServerTesting::PixelAt(barOnScreen.left + 10, barOnScreen.bottom + 8),
		{ 51, 102, 152, 255 }))
		<< "the menu went with its window";
}


TEST_F(MenuFieldTest, AMenuBarSpansItsWindowAndOpensItsMenusBelowThem)
{
	ForwardingWindow* window
		= new ForwardingWindow(BRect(100, 100, 400, 250), BMessenger(fRecorder));
	// The small frame is only a start: adding the bar to the window stretches it to the full
	// width.
	BMenuBar* bar = new BMenuBar(BRect(0, 0, 10, 10), "bar");
	BMenu* file = new BMenu("File");
	BMessage* message = new BMessage('inpt');
	message->AddInt32("item", 7);
	file->AddItem(new BMenuItem("Open", message, 'O'));
	bar->AddItem(file);
	bar->AddItem(new BMenu("Edit"));
	window->AddChild(bar);
	EXPECT_FLOAT_EQ(bar->Frame().Width(), window->Bounds().Width());
	BRect fileFrame = window->ConvertToScreen(bar->ItemAt(0)->Frame());
	BRect editFrame = window->ConvertToScreen(bar->ItemAt(1)->Frame());
	EXPECT_GT(editFrame.left, fileFrame.right) << "items in a row";
	float width;
	float height;
	file->GetPreferredSize(&width, &height);
	// The menu opens one pixel below its item, with its left edge in line with the item's.
	BRect open = file->ItemAt(0)->Frame().OffsetByCopy(fileFrame.left, fileFrame.bottom + 1);
	Shown(window);

	ServerTesting::Click(fileFrame.LeftTop() + BPoint(5, 5));
	Idle();
	ASSERT_TRUE(file->IsOpen());
	ServerTesting::Click(BPoint(open.left + 25, floorf((open.top + open.bottom) / 2)));
	BMessage chosen;
	ASSERT_TRUE(fRecorder->WaitFor('inpt', &chosen)) << "to the bar's window, handled there";
	int32 item = -1;
	EXPECT_EQ(chosen.FindInt32("item", &item), B_OK);
	EXPECT_EQ(item, 7);
	if (window->Lock())
		window->Quit();
}


TEST_F(PopUpMenuTest, RandomPressesMovesAndReleasesLeaveItConsistent)
{
	// A storm of input with no pause between events; replay with
	// VIX2_STORM_SEED.
	uint32 seed = StormSettings::Seed();
	printf("storm seed %u\n", seed);
	std::srand(seed);
	bool held = false;
	for (int32 i = 0; i < 300; i++) {
		// x runs from 150 to 399 and y from 150 to 349, all inside the window.
		BPoint where(150 + std::rand() % 250, 150 + std::rand() % 200);
		switch (std::rand() % 3) {
			case 0:
				// A press is sent only when the button is up; a release may come with none held.
				if (!held)
					ServerTesting::MouseDown(where);
				held = true;
				break;
			case 1:
				ServerTesting::MouseMove(where, held ? 1 : 0);
				break;
			default:
				ServerTesting::MouseUp(where);
				held = false;
				break;
		}
	}
	// Ends a press still held, away from the menu, and the click after it closes a menu left open.
	ServerTesting::MouseUp(BPoint(600, 500));
	Idle();
	ServerTesting::Click(BPoint(700, 500));
	Idle();
	EXPECT_FALSE(fMenu->IsOpen()) << "seed " << seed;
	fRecorder->Drain();
	EXPECT_EQ(fRecorder->Count('beta'), 0) << "the disabled item never; seed " << seed;

	// And it still works as before.
	int32 before = fRecorder->Count('alph');
	OpenSticky();
	ServerTesting::Click(ItemCenter(0));
	// The storm may have chosen Alpha already, so a WaitFor would be satisfied by an old message;
	// only a growing count proves a new one.
	WaitUntil([&] { return fRecorder->Count('alph') > before; });
}
