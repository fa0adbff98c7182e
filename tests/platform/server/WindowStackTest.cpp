#include "WindowStack.h"

#include <gtest/gtest.h>

#include <Window.h>


namespace {

// Three shown windows on workspace 0, front to back 3, 2, 1, and 3 active
// as showing left it.
class WindowStackTest : public testing::Test {
protected:
	void SetUp() override
	{
		for (int32 token = 1; token <= 3; token++)
			Add(token, 0);
	}

	void Add(int32 token, uint32 flags, int32 feel = B_NORMAL_WINDOW_FEEL, uint32 workspaces = 0)
	{
		ServerWindowSetup setup;
		setup.frame = BRect(10, 10, 109, 109);
		setup.flags = flags;
		setup.feel = feel;
		setup.workspaces = workspaces;
		ASSERT_EQ(B_OK, WindowStack::AddWindow(fLayout, token, setup, BMessenger()));
		ASSERT_EQ(B_OK, WindowStack::ShowWindow(fLayout, token));
	}

	int32 Active()
	{
		for (const ServerWindow& window : fLayout.windows) {
			if (window.active)
				return window.token;
		}
		return -1;
	}

	int32 Front() { return fLayout.windows.front().token; }

	ServerWindow* Window(int32 token) { return WindowStack::Find(fLayout, token); }

	Layout fLayout;
};


// A shown window comes to the front; it takes the focus only when it may.
TEST_F(WindowStackTest, ShowingActivatesWindowsThatTakeFocus)
{
	EXPECT_EQ(3, Front());
	EXPECT_EQ(3, Active());
	struct {
		const char* name;
		uint32 flags;
		int32 feel;
		uint32 workspaces;
		int32 active;
	} const kCases[] = {
		{ "normal", 0, B_NORMAL_WINDOW_FEEL, 0, 4 },
		{ "avoids focus", B_AVOID_FOCUS, B_NORMAL_WINDOW_FEEL, 0, 3 },
		{ "menu", 0, kMenuWindowFeel, 0, 3 },
		{ "another workspace", 0, B_NORMAL_WINDOW_FEEL, 1u << 1, 3 },
	};
	for (const auto& window : kCases) {
		SCOPED_TRACE(window.name);
		fLayout = Layout();
		SetUp();
		Add(4, window.flags, window.feel, window.workspaces);
		EXPECT_EQ(4, Front());
		EXPECT_EQ(window.active, Active());
	}
}


// Whatever takes the active window away passes the focus to the frontmost
// window left that takes it.
TEST_F(WindowStackTest, LosingTheActiveWindowActivatesTheNextOne)
{
	Window(2)->flags = B_AVOID_FOCUS;
	EXPECT_EQ(B_OK, WindowStack::HideWindow(fLayout, Window(3)));
	EXPECT_EQ(1, Active());
	EXPECT_EQ(B_OK, WindowStack::ShowWindow(fLayout, 3));
	EXPECT_EQ(B_OK, WindowStack::Minimize(fLayout, Window(3), true));
	EXPECT_EQ(1, Active());
	EXPECT_EQ(B_OK, WindowStack::Minimize(fLayout, Window(3), false));
	EXPECT_EQ(B_OK, WindowStack::Activate(fLayout, 3, true));
	EXPECT_EQ(B_OK, WindowStack::SetWorkspaces(fLayout, Window(3), 1u << 2));
	EXPECT_EQ(1, Active());
	EXPECT_EQ(B_OK, WindowStack::Activate(fLayout, 1, false));
	EXPECT_EQ(-1, Active());
	EXPECT_EQ(B_OK, WindowStack::Activate(fLayout, 1, true));
	EXPECT_EQ(B_OK, WindowStack::RemoveWindow(fLayout, 1));
	EXPECT_EQ(-1, Active());
	EXPECT_EQ(B_BAD_VALUE, WindowStack::RemoveWindow(fLayout, 1));
	EXPECT_EQ(B_BAD_VALUE, WindowStack::Activate(fLayout, 1, true));
	EXPECT_EQ(B_BAD_VALUE, WindowStack::ShowWindow(fLayout, 1));
}


// Activating brings a window forward unless it avoids the front, and
// focuses it unless it avoids focus; a hidden window stays as it is.
TEST_F(WindowStackTest, ActivatingHonoursTheAvoidFlags)
{
	Window(1)->flags = B_AVOID_FRONT;
	EXPECT_EQ(B_OK, WindowStack::Activate(fLayout, 1, true));
	EXPECT_EQ(3, Front());
	EXPECT_EQ(1, Active());

	Window(2)->flags = B_AVOID_FOCUS;
	EXPECT_EQ(B_OK, WindowStack::Activate(fLayout, 2, true));
	EXPECT_EQ(2, Front());
	EXPECT_EQ(1, Active());

	EXPECT_EQ(B_OK, WindowStack::HideWindow(fLayout, Window(3)));
	EXPECT_EQ(B_OK, WindowStack::Activate(fLayout, 3, true));
	EXPECT_EQ(2, Front());
	EXPECT_EQ(1, Active());
}


// Workspaces 0 means the current one; switching activates the frontmost
// window of the new one, and switching to the current one changes nothing.
TEST_F(WindowStackTest, WorkspacesFollowTheCurrentOne)
{
	EXPECT_EQ(B_OK, WindowStack::ActivateWorkspace(fLayout, 1));
	EXPECT_EQ(-1, Active());
	EXPECT_EQ(B_OK, WindowStack::SetWorkspaces(fLayout, Window(1), 0));
	EXPECT_EQ(1u << 1, Window(1)->workspaces);
	EXPECT_EQ(B_OK, WindowStack::ActivateWorkspace(fLayout, 0));
	EXPECT_EQ(3, Active());
	WindowStack::SetActive(fLayout, 2);
	EXPECT_EQ(B_OK, WindowStack::ActivateWorkspace(fLayout, 0));
	EXPECT_EQ(2, Active());
	EXPECT_EQ(B_OK, WindowStack::ActivateWorkspace(fLayout, 1));
	EXPECT_EQ(1, Active());
}


// Another program asked for this one: its frontmost window that can take
// the focus on this workspace takes it, and comes back when minimized.
TEST_F(WindowStackTest, ActivatingTheApplicationFocusesItsFrontWindow)
{
	struct {
		const char* name;
		uint32 flags;
		int32 feel;
		uint32 workspaces;
		bool hidden;
		bool minimized;
		int32 active;
	} const kCases[] = {
		{ "normal", 0, B_NORMAL_WINDOW_FEEL, 0, false, false, 4 },
		{ "minimized", 0, B_NORMAL_WINDOW_FEEL, 0, false, true, 4 },
		{ "hidden", 0, B_NORMAL_WINDOW_FEEL, 0, true, false, 3 },
		{ "avoids focus", B_AVOID_FOCUS, B_NORMAL_WINDOW_FEEL, 0, false, false, 3 },
		{ "menu", 0, kMenuWindowFeel, 0, false, false, 3 },
		{ "another workspace", 0, B_NORMAL_WINDOW_FEEL, 1u << 1, false, false, 3 },
	};
	for (const auto& window : kCases) {
		SCOPED_TRACE(window.name);
		fLayout = Layout();
		SetUp();
		Add(4, window.flags, window.feel, window.workspaces);
		if (window.hidden)
			EXPECT_EQ(B_OK, WindowStack::HideWindow(fLayout, Window(4)));
		if (window.minimized)
			EXPECT_EQ(B_OK, WindowStack::Minimize(fLayout, Window(4), true));
		WindowStack::SetActive(fLayout, 1);
		EXPECT_EQ(B_OK, WindowStack::ActivateApplication(fLayout));
		EXPECT_EQ(window.active, Active());
		EXPECT_FALSE(Window(4)->minimized);
	}

	// Nothing that can take the focus: nothing changes.
	fLayout = Layout();
	Add(1, B_AVOID_FOCUS);
	EXPECT_EQ(B_OK, WindowStack::ActivateApplication(fLayout));
	EXPECT_EQ(-1, Active());
}

} // namespace


// However far the pointer drags a tab, even off the screen, at least 32
// pixels of the tab with its whole height, and 32 by 32 of the content,
// stay on the screen, on the window's alignment grid.
TEST_F(WindowStackTest, ADraggedTabStaysOnTheScreen)
{
	const clipping_rect screen = { 0, 0, 1023, 767 };
	ServerWindow* window = Window(1);
	window->title = "Vix2";
	window->alignment.horizontal = 4;
	window->alignment.width = 4;
	WindowStack::UpdateDecorator(*window);
	const struct {
		BPoint where;
		bool moved;
	} kCases[] = {
		{ BPoint(300, 200), false },
		{ BPoint(1188, 194), true },
		{ BPoint(5000, 5000), true },
		{ BPoint(-5000, 300), true },
		{ BPoint(400, -5000), true },
		{ BPoint(-3000, 3000), true },
		{ BPoint(1021, 767), true },
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(testing::Message() << entry.where.x << "," << entry.where.y);
		BPoint destination = WindowStack::DragDestination(*window, entry.where, screen);
		EXPECT_EQ(destination != entry.where, entry.moved);
		EXPECT_EQ(int32(destination.x) % 4, 0);

		ServerWindow moved = *window;
		WindowStack::MoveWindowTo(&moved, destination);
		WindowStack::UpdateDecorator(moved);
		BRect tab = moved.decorator.TabFrame();
		ASSERT_TRUE(tab.IsValid());
		BRect shown = tab & BRect(0, 0, 1023, 767);
		ASSERT_TRUE(shown.IsValid());
		EXPECT_GE(shown.Width() + 1, WindowStack::kKeptTabWidth);
		EXPECT_EQ(shown.Height(), tab.Height());
		BRect content = moved.frame & BRect(0, 0, 1023, 767);
		ASSERT_TRUE(content.IsValid());
		EXPECT_GE(content.Width() + 1, WindowStack::kKeptTabWidth);
		EXPECT_GE(content.Height() + 1, WindowStack::kKeptTabWidth);
	}
}
