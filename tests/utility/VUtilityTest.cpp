/*
 * Exercises the VUtility helpers for geometry, fonts, window lookup and menu targets. The geometry
 * and font tests call the helpers directly. The others first start a test window server, and those
 * that need windows, loopers or menus also create an application inside an inner scope. That scope
 * ends before the server is stopped, so the application is destroyed while its server still runs.
 * Window queries wait for the server to become idle first, because showing and activating take
 * effect there.
 */
#include <stdlib.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <Application.h>
#include <Deskbar.h>
#include <Font.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Window.h>

#include "ServerTesting.h"
#include "VUtility.h"


TEST(VUtilityTest, CenteringOffsetUsesOnlyTheOutersSize)
{
	struct Case {
		BRect outer;
		BRect inner;
		BPoint offset;
	};
	// The offset is half the difference in size minus the inner rectangle's own position. In the
	// first row that is (639 - 99) / 2 - 10 = 260 and (479 - 49) / 2 - 20 = 195. Moving the outer
	// rectangle by 100 changes nothing, a larger inner one gives negative offsets, and halves are
	// not rounded.
	const Case cases[] = {
		{ BRect(0, 0, 639, 479), BRect(10, 20, 109, 69), BPoint(260, 195) },
		{ BRect(100, 100, 739, 579), BRect(10, 20, 109, 69), BPoint(260, 195) },
		{ BRect(0, 0, 99, 99), BRect(0, 0, 199, 299), BPoint(-50, -100) },
		{ BRect(0, 0, 10, 10), BRect(0, 0, 9, 9), BPoint(0.5, 0.5) },
	};
	for (const Case& entry : cases) {
		BPoint offset = VUtility::CenteringOffset(entry.outer, entry.inner);
		EXPECT_EQ(offset, entry.offset) << offset.x << ", " << offset.y;
	}
}


TEST(VUtilityTest, FontHeightAddsAscentDescentAndLeading)
{
	// A face whose line gap is not 0, so that leaving the leading out shows.
	BFont font(be_plain_font);
	ASSERT_EQ(font.SetFamilyAndStyle("DejaVu Math TeX Gyre", "Regular"), B_OK);
	font.SetSize(20);
	font_height height;
	font.GetHeight(&height);
	// Guards the test itself: with a leading near 0 the sum below would be the same whether or not
	// the leading is added.
	ASSERT_GT(height.leading, 1.0f);
	EXPECT_FLOAT_EQ(VUtility::GetFontHeight(font), height.ascent + height.descent + height.leading);
	EXPECT_GT(VUtility::GetFontHeight(*be_plain_font), 10.0f);
}


TEST(VUtilityTest, StandardLocationStepsAsideForTheDeskbar)
{
	struct Case {
		const char* deskbar;
		BPoint location;
	};
	// The usual place is (85, 104); with the Deskbar over that point the window moves 60 to the
	// right, to 145.
	const Case cases[] = {
		{ "top-right", BPoint(85, 104) },
		{ "top-left", BPoint(145, 104) },
	};
	for (const Case& entry : cases) {
		ASSERT_EQ(ServerTesting::Start("1024x768x32", entry.deskbar), B_OK);
		BRect deskbar = BDeskbar().Frame();
		// Confirms that the Deskbar covers the usual place exactly in the row that expects the
		// other location, so the result is not right by accident.
		EXPECT_EQ(deskbar.Contains(BPoint(85, 104)), entry.location.x == 145) << entry.deskbar;
		EXPECT_EQ(VUtility::StandardWindowLocation(), entry.location) << entry.deskbar;
		ServerTesting::Stop();
	}
}


TEST(VUtilityTest, FrontAndActiveWindowsComeFromTheApplicationsList)
{
	ASSERT_EQ(ServerTesting::Start("800x600x32"), B_OK);
	{
		BApplication application("application/x-vnd.test-vutility");
		EXPECT_EQ(VUtility::FrontWindow(), nullptr);
		EXPECT_EQ(VUtility::ActiveWindow(), nullptr);

		BWindow* back = new BWindow(BRect(100, 100, 200, 200), "back", B_TITLED_WINDOW, 0);
		BWindow* front = new BWindow(BRect(150, 150, 250, 250), "front", B_TITLED_WINDOW, 0);
		// Hidden windows are neither in front nor active.
		EXPECT_EQ(VUtility::FrontWindow(), nullptr);
		EXPECT_EQ(VUtility::ActiveWindow(), nullptr);

		back->Show();
		front->Show();
		front->Activate();
		// Show and Activate only send requests; the answers below are meaningful once the server
		// has worked through them.
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		EXPECT_EQ(VUtility::FrontWindow(), front);
		EXPECT_EQ(VUtility::ActiveWindow(), front);

		back->Activate();
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		EXPECT_EQ(VUtility::FrontWindow(), back);
		EXPECT_EQ(VUtility::ActiveWindow(), back);

		// A floating window that takes no focus is in front of the active one.
		BWindow* floating = new BWindow(BRect(300, 300, 350, 350), "floating",
			B_FLOATING_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, B_AVOID_FOCUS);
		floating->Show();
		ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
		EXPECT_EQ(VUtility::FrontWindow(), floating);
		EXPECT_EQ(VUtility::ActiveWindow(), back);

		// Quit needs the window locked and also deletes it, so the windows are neither unlocked
		// nor deleted afterwards. They have to go before the application's scope ends.
		for (BWindow* window : { back, front, floating }) {
			if (window->Lock())
				window->Quit();
		}
	}
	ServerTesting::Stop();
}


TEST(VUtilityTest, TargetsReachEveryItemAtEveryDepth)
{
	ASSERT_EQ(ServerTesting::Start("800x600x32"), B_OK);
	{
		BApplication application("application/x-vnd.test-vutility-targets");
		BLooper* looper = new BLooper("target looper");
		BHandler* handler = new BHandler("target");
		// The handler has to belong to a looper before it can serve as a message target.
		looper->AddHandler(handler);
		looper->Run();

		BMenu top("top");
		BMenu* middle = new BMenu("middle");
		BMenu* bottom = new BMenu("bottom");
		bottom->AddItem(new BMenuItem("deepest", new BMessage('deep')));
		middle->AddItem(new BMenuItem(bottom));
		middle->AddItem(new BMenuItem("middle item", new BMessage('midl')));
		top.AddItem(new BMenuItem("first", new BMessage('frst')));
		top.AddItem(new BMenuItem(middle));
		top.AddItem(new BMenuItem("last", new BMessage('last')));

		std::vector<BMenuItem*> items;
		// Collects depth first, and an item that opens a submenu is listed as well as that
		// submenu's contents. That gives the six items asserted below: four plain ones and the two
		// that open "middle" and "bottom".
		std::function<void(BMenu&)> collect = [&](BMenu& menu) {
			for (int32 i = 0; menu.ItemAt(i) != nullptr; i++) {
				items.push_back(menu.ItemAt(i));
				if (menu.ItemAt(i)->Submenu() != nullptr)
					collect(*menu.ItemAt(i)->Submenu());
			}
		};
		collect(top);
		ASSERT_EQ(items.size(), 6u);

		VUtility::SetTargetForItems(top, handler);
		for (BMenuItem* item : items)
			EXPECT_EQ(item->Target(), handler) << item->Label();

		// The second pass uses the messenger overload over the same items, so it also shows that
		// targets set earlier are replaced.
		BMessenger messenger(be_app);
		VUtility::SetTargetForItems(top, messenger);
		for (BMenuItem* item : items)
			EXPECT_EQ(item->Messenger(), messenger) << item->Label();

		// Quit has to be called with the looper locked, and it ends the looper's thread and
		// deletes the object.
		looper->Lock();
		looper->Quit();
	}
	ServerTesting::Stop();
}
