/*
 * Checks a slider and a tab view inside one shown window, with keys and mouse input sent through
 * the server and the results read from fRecorder or from the views. Each test adds its view and
 * works out screen positions before the window is shown. Afterwards the views are read under the
 * window's lock, since its thread may use them too.
 */
#include <gtest/gtest.h>

#include <Message.h>
#include <Slider.h>
#include <TabView.h>
#include <Window.h>

#include "ScreenFixture.h"

namespace {

class SliderTabTest : public ScreenTest {
protected:
	void SetUp() override
	{
		ScreenTest::SetUp();
		fWindow = new BWindow(BRect(100, 100, 500, 400), "Controls", B_TITLED_WINDOW, 0);
	}

	void TearDown() override
	{
		// The window owns the views, so quitting it, which needs the lock, deletes them as well.
		if (fWindow->Lock())
			fWindow->Quit();
		ScreenTest::TearDown();
	}

	BWindow* fWindow = nullptr;
};

}


TEST_F(SliderTabTest, SliderKeysAndDragsStayInsideTheLimits)
{
	BSlider* slider = new BSlider(
		BRect(10, 10, 210, 60), "Brightness", "Brightness", new BMessage('done'), 0, 100);
	slider->SetModificationMessage(new BMessage('modi'));
	slider->SetKeyIncrementValue(10);
	slider->SetTarget(fRecorder);
	slider->SetValue(95);
	fWindow->AddChild(slider);
	slider->MakeFocus(true);
	BRect bar = fWindow->ConvertToScreen(slider->ConvertToParent(slider->BarFrame()));
	Shown(fWindow);

	// Right arrow: 95 plus the increment of 10 would be 105, so the value stops at 100.
	ServerTesting::Type("\x1d");
	BMessage done;
	ASSERT_TRUE(fRecorder->WaitFor('done', &done));
	int32 value = -1;
	EXPECT_EQ(done.FindInt32("be:value", &value), B_OK);
	EXPECT_EQ(value, 100) << "clamped at the maximum";

	float y = floorf((bar.top + bar.bottom) / 2);
	ServerTesting::MouseDown(BPoint(bar.left + 1, y));
	// From the left end to the middle with the button held, which brings the value to about 50.
	ServerTesting::MouseMove(BPoint((bar.left + bar.right) / 2, y), 1);
	ServerTesting::MouseUp(BPoint((bar.left + bar.right) / 2, y));
	Idle();
	fRecorder->Drain();
	EXPECT_GE(fRecorder->Count('modi'), 2) << "every change while dragging";
	// One from the key press above and one from this release.
	EXPECT_EQ(fRecorder->Count('done'), 2) << "one invocation at the release";
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_NEAR(slider->Value(), 50, 1);
	EXPECT_EQ(slider->ValueForPoint(BPoint(-100, 0)), 0);
	EXPECT_EQ(slider->ValueForPoint(BPoint(10000, 0)), 100);
	fWindow->Unlock();
}


TEST_F(SliderTabTest, TabsShowOnePageAtATimeAndAClickSelects)
{
	BTabView* tabs = new BTabView(fWindow->Bounds(), "tabs");
	BView* first = new BView(BRect(0, 0, 100, 100), "Video", B_FOLLOW_NONE, B_WILL_DRAW);
	BView* second = new BView(BRect(0, 0, 100, 100), "Audio", B_FOLLOW_NONE, B_WILL_DRAW);
	tabs->AddTab(first);
	BTab* audio = new BTab();
	audio->SetLabel("Sound");
	tabs->AddTab(second, audio);
	fWindow->AddChild(tabs);
	EXPECT_EQ(tabs->CountTabs(), 2);
	EXPECT_STREQ(tabs->TabAt(0)->Label(), "Video") << "labelled with the view's name";
	EXPECT_EQ(tabs->TabAt(1), audio);
	EXPECT_EQ(tabs->Selection(), 0);
	// Asked from tabs, because the window is not shown yet and would count as hidden itself.
	EXPECT_FALSE(first->IsHidden(tabs));
	EXPECT_TRUE(second->IsHidden(tabs));
	BRect tab = fWindow->ConvertToScreen(tabs->ConvertToParent(tabs->TabFrame(1)));
	Shown(fWindow);

	ServerTesting::Click(
		BPoint(floorf((tab.left + tab.right) / 2), floorf((tab.top + tab.bottom) / 2)));
	Idle();
	ASSERT_TRUE(fWindow->Lock());
	EXPECT_EQ(tabs->Selection(), 1);
	EXPECT_TRUE(audio->IsSelected());
	EXPECT_TRUE(first->IsHidden());
	EXPECT_FALSE(second->IsHidden());
	tabs->Select(0);
	EXPECT_FALSE(first->IsHidden());
	EXPECT_TRUE(second->IsHidden());
	// Only tabs 0 and 1 exist, so tab 0 stays selected.
	tabs->Select(7);
	EXPECT_EQ(tabs->Selection(), 0) << "no such tab";
	fWindow->Unlock();
}
