/*
 * Exercises menus as a data model: items are added, looked up, marked, disabled and removed by
 * plain calls, and the answers are compared with the pointers the test kept. No menu is opened
 * here. Only the last test stands on ScreenTest, because it invokes an item and needs a running
 * looper, fRecorder, to receive the message.
 */
#include <gtest/gtest.h>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>

#include "ScreenFixture.h"

namespace {

// The menu item takes over the message and a menu takes over the items added to it, so a test
// deletes only what was refused, taken out or is meant to go early.
BMenuItem*
Item(const char* label, uint32 what)
{
	return new BMenuItem(label, new BMessage(what));
}

}


TEST(MenuModelTest, ItemsAreKeptInOrderAndFoundByCommandLabelAndIndex)
{
	BMenu menu("menu");
	BMenuItem* first = Item("First", 'frst');
	BMenuItem* third = Item("Third", 'thrd');
	ASSERT_TRUE(menu.AddItem(first));
	ASSERT_TRUE(menu.AddItem(third));
	BMenuItem* second = Item("Second", 'scnd');
	// Index 1 puts it between the two, giving First, Second, Third.
	ASSERT_TRUE(menu.AddItem(second, 1));
	EXPECT_FALSE(menu.AddItem(second)) << "an item is in one menu only";
	BMenuItem* far = Item("Far", 'far ');
	EXPECT_FALSE(menu.AddItem(far, 9)) << "index past the end";
	// A refused item still belongs to the caller.
	delete far;
	ASSERT_TRUE(menu.AddSeparatorItem());

	BMenu* submenu = new BMenu("More");
	BMenuItem* deep = Item("Deep", 'deep');
	submenu->AddItem(deep);
	ASSERT_TRUE(menu.AddItem(submenu));

	// First 0, Second 1, Third 2, the separator 3 and the submenu's item 4; index 5 is one past
	// the end and gives null.
	EXPECT_EQ(menu.CountItems(), 5);
	EXPECT_EQ(menu.ItemAt(0), first);
	EXPECT_EQ(menu.ItemAt(1), second);
	EXPECT_EQ(menu.ItemAt(2), third);
	EXPECT_EQ(menu.ItemAt(5), nullptr);
	EXPECT_EQ(menu.IndexOf(third), 2);
	EXPECT_EQ(menu.IndexOf(submenu), 4);
	EXPECT_EQ(menu.FindItem('scnd'), second);
	EXPECT_EQ(menu.FindItem("Third"), third);
	EXPECT_EQ(menu.FindItem('deep'), deep) << "submenus are searched";
	EXPECT_EQ(menu.FindItem("Deep"), deep);
	EXPECT_EQ(menu.FindItem('none'), nullptr);
	EXPECT_EQ(submenu->Supermenu(), &menu);
	EXPECT_EQ(menu.ItemAt(4)->Submenu(), submenu);
	EXPECT_STREQ(menu.ItemAt(4)->Label(), "More");

	EXPECT_TRUE(menu.RemoveItem(second));
	EXPECT_EQ(second->Menu(), nullptr);
	EXPECT_EQ(menu.IndexOf(third), 1);
	delete second;
	// Deleting an item still in a menu takes it out.
	delete first;
	// Five items less Second and First leave Third, the separator and More.
	EXPECT_EQ(menu.CountItems(), 3);
	EXPECT_EQ(menu.ItemAt(0), third);
}


TEST(MenuModelTest, RadioModeKeepsOneMarkAndTheSuperitemShowsIt)
{
	BMenu bar("bar", B_ITEMS_IN_ROW);
	BPopUpMenu* popUp = new BPopUpMenu("Node");
	EXPECT_TRUE(popUp->IsRadioMode());
	EXPECT_TRUE(popUp->IsLabelFromMarked());
	BMenuItem* one = Item("One", 'one ');
	BMenuItem* two = Item("Two", 'two ');
	popUp->AddItem(one);
	popUp->AddItem(two);
	bar.AddItem(popUp);
	// The superitem exists only once the pop-up has been added to another menu.
	BMenuItem* superitem = popUp->Superitem();
	ASSERT_NE(superitem, nullptr);

	EXPECT_STREQ(superitem->Label(), "Node") << "nothing marked: the menu's name";
	one->SetMarked(true);
	EXPECT_STREQ(superitem->Label(), "One");
	two->SetMarked(true);
	EXPECT_FALSE(one->IsMarked());
	EXPECT_EQ(popUp->FindMarked(), two);
	EXPECT_STREQ(superitem->Label(), "Two");

	// The two flags turn off radio mode and the label taken from the marked item.
	BPopUpMenu plain("Menu", false, false);
	BMenuItem* a = Item("A", 'a   ');
	BMenuItem* b = Item("B", 'b   ');
	plain.AddItem(a);
	plain.AddItem(b);
	a->SetMarked(true);
	b->SetMarked(true);
	EXPECT_TRUE(a->IsMarked()) << "outside radio mode marks are independent";
	EXPECT_FALSE(plain.IsLabelFromMarked());
}


TEST(MenuModelTest, DisabledMenusDisableTheirItemsAndSeparatorsStayDisabled)
{
	BMenu menu("menu");
	BMenuItem* item = Item("Item", 'item');
	menu.AddItem(item);
	menu.AddSeparatorItem();
	EXPECT_TRUE(item->IsEnabled());
	EXPECT_FALSE(menu.ItemAt(1)->IsEnabled());
	menu.ItemAt(1)->SetEnabled(true);
	EXPECT_FALSE(menu.ItemAt(1)->IsEnabled());
	menu.SetEnabled(false);
	EXPECT_FALSE(item->IsEnabled());
	// Enabled again first, so that the next answer comes from the item's own state and not from
	// the menu's.
	menu.SetEnabled(true);
	item->SetEnabled(false);
	EXPECT_FALSE(item->IsEnabled());
}


TEST(MenuModelTest, ShortcutsCarryTheCommandKey)
{
	BMenuItem item("Full Screen", new BMessage('zoom'), 'F');
	uint32 modifiers = 0;
	EXPECT_EQ(item.Shortcut(&modifiers), 'F');
	EXPECT_EQ(modifiers, (uint32)B_COMMAND_KEY);
	BMenuItem plain("Plain", new BMessage('plan'));
	// modifiers still holds the command key from the call above, so the zero below shows that it
	// was overwritten.
	EXPECT_EQ(plain.Shortcut(&modifiers), 0);
	EXPECT_EQ(modifiers, 0u);
}


class MenuTargetTest : public ScreenTest { };


TEST_F(MenuTargetTest, SetTargetForItemsReachesEveryDepthAndInvokeAddsTheFields)
{
	BMenu menu("menu");
	menu.AddItem(Item("Top", 'top '));
	BMenu* submenu = new BMenu("Sub");
	BMenu* subsubmenu = new BMenu("SubSub");
	subsubmenu->AddItem(Item("Bottom", 'botm'));
	submenu->AddItem(subsubmenu);
	menu.AddItem(submenu);

	menu.SetTargetForItems(fRecorder);
	EXPECT_EQ(menu.ItemAt(0)->Target(), fRecorder);
	EXPECT_EQ(menu.ItemAt(1)->Target(), fRecorder) << "the submenu's own item";
	BMenuItem* bottom = menu.FindItem('botm');
	EXPECT_EQ(bottom->Target(), fRecorder);

	BMenu other("other");
	other.AddItem(Item("Other", 'othr'));
	other.SetTargetForItems(BMessenger(fRecorder));
	EXPECT_EQ(other.ItemAt(0)->Messenger(), BMessenger(fRecorder));

	ASSERT_EQ(bottom->Invoke(), B_OK);
	BMessage received;
	ASSERT_TRUE(fRecorder->WaitFor('botm', &received));
	void* source = nullptr;
	EXPECT_EQ(received.FindPointer("source", &source), B_OK);
	EXPECT_EQ(source, bottom);
	// A start value no index can have; the 0 that arrives is the place in the innermost menu, not
	// in the one searched.
	int32 index = -5;
	EXPECT_EQ(received.FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 0);
	EXPECT_TRUE(received.HasInt64("when"));

	bottom->SetEnabled(false);
	EXPECT_NE(bottom->Invoke(), B_OK) << "a disabled item sends nothing";
}
