#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include <Button.h>
#include <InterfaceDefs.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <View.h>
#include <Window.h>

#include "CoveringHostWindow.h"
#include "Look.h"
#include "SdlDisplay.h"
#include "ServerTesting.h"
#include "VirtualDisplay.h"


namespace {

// Counts the choices that reach it.
class ChoiceCounter : public BLooper {
public:
	ChoiceCounter()
		: BLooper("choices"),
		  fChosen(create_sem(0, "chosen"))
	{
	}

	~ChoiceCounter() override { delete_sem(fChosen); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'push' || message->what == 'pick') {
			fLast = message->what;
			release_sem(fChosen);
			return;
		}
		BLooper::MessageReceived(message);
	}

	// The code of the next choice, or 0 when none comes in time.
	uint32 WaitForChoice()
	{
		if (acquire_sem_etc(fChosen, 1, B_RELATIVE_TIMEOUT, 10000000) != B_OK)
			return 0;
		return fLast;
	}

private:
	sem_id fChosen;
	std::atomic<uint32> fLast { 0 };
};


void
Click(WindowServer* server, BPoint where)
{
	display_event event;
	event.type = B_DISPLAY_MOUSE_DOWN;
	event.where = where;
	event.buttons = B_PRIMARY_MOUSE_BUTTON;
	server->DisplayEvent(event);
	event.type = B_DISPLAY_MOUSE_UP;
	event.buttons = 0;
	server->DisplayEvent(event);
}


class TextView : public BView {
public:
	TextView(BRect frame)
		: BView(frame, "text", B_FOLLOW_ALL, B_WILL_DRAW)
	{
		SetViewColor(kPanelColor);
	}

	void Draw(BRect) override
	{
		SetHighColor(0, 0, 0);
		DrawString("Live video appears here", BPoint(12, 24));
		SetHighColor(255, 0, 0);
		FillRect(BRect(12, 40, 51, 79));
	}
};


TEST(SdlScenarioTest, WindowsOnTheHostScreen)
{
	std::string server = VirtualDisplay::FindServer();
	if (server.empty())
		GTEST_SKIP() << "Xvfb is not installed";
	VirtualDisplay display;
	std::string name = display.Start(server);
	ASSERT_FALSE(name.empty());
	setenv("DISPLAY", name.c_str(), 1);
	unsetenv("WAYLAND_DISPLAY");

	ServerSettings settings;
	settings.display = "sdl";
	settings.screen = "800x600x32";
	settings.clock = "12:00";
	settings.showCursor = true;
	ASSERT_EQ(B_OK, ServerTesting::Start(settings));
	std::shared_ptr<WindowServer> windowServer = ServerTesting::Server();
	ASSERT_STREQ("sdl", windowServer->Backend()->Name());
	SdlDisplay* sdl = static_cast<SdlDisplay*>(windowServer->Backend());

	BWindow* window = new BWindow(BRect(85, 104, 404, 263), "Vix2", B_TITLED_WINDOW, 0);
	window->AddChild(new TextView(window->Bounds()));
	window->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	// The window's drawing reaches the host window.
	EXPECT_EQ(make_color(255, 0, 0), ServerTesting::PixelAt(85 + 30, 104 + 60));
	EXPECT_EQ(B_OK, sdl->WaitForPresentedColor(85 + 30, 104 + 60, make_color(255, 0, 0), 10000000));
	int32 width;
	int32 height;
	sdl->GetHostWindowSize(&width, &height);
	EXPECT_EQ(800, width);
	EXPECT_EQ(600, height);
	const char* shot = getenv("VIX2_SCENARIO_SHOT");
	if (shot != nullptr) {
		EXPECT_EQ(B_OK, ServerTesting::WriteScreenShot(shot));
	}

	// A mode change resizes the host window and shows the new screen: the
	// Deskbar, in its corner of the smaller screen, where the larger one
	// showed the desktop.
	ASSERT_EQ(B_OK, set_screen_space(0, B_32_BIT_640x480, false));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	BRect deskbar = windowServer->DeskbarFrame();
	int32 panelX = (int32)deskbar.left + 4;
	int32 panelY = (int32)deskbar.top + 4;
	rgb_color panelColor = ServerTesting::PixelAt(panelX, panelY);
	EXPECT_NE(kDesktopColor, panelColor);
	EXPECT_EQ(B_OK, sdl->WaitForPresentedColor(panelX, panelY, panelColor, 10000000));
	sdl->GetHostWindowSize(&width, &height);
	EXPECT_EQ(640, width);
	EXPECT_EQ(480, height);

	// Host input drives the server: a click on the tab's title activates,
	// a drag moves the window.
	display_event down;
	down.type = B_DISPLAY_MOUSE_DOWN;
	down.where = BPoint(120, 104 - kBorderWidth - 8);
	down.buttons = B_PRIMARY_MOUSE_BUTTON;
	windowServer->DisplayEvent(down);
	display_event move = down;
	move.type = B_DISPLAY_MOUSE_MOVED;
	move.where += BPoint(20, 10);
	windowServer->DisplayEvent(move);
	display_event up = move;
	up.type = B_DISPLAY_MOUSE_UP;
	up.buttons = 0;
	windowServer->DisplayEvent(up);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(BPoint(105, 114), window->Frame().LeftTop());

	// The pointer is laid over the host picture, not drawn into the screen.
	display_event pointer;
	pointer.type = B_DISPLAY_MOUSE_MOVED;
	pointer.where = BPoint(300, 400);
	windowServer->DisplayEvent(pointer);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	EXPECT_EQ(B_OK, sdl->WaitForPresentedColor(301, 403, make_color(255, 255, 255), 10000000));
	EXPECT_EQ(kDesktopColor, ServerTesting::PixelAt(301, 403));

	// Controls work the same on the host screen: a button pressed with the
	// mouse, then an item chosen from a pop-up menu.
	ChoiceCounter* counter = new ChoiceCounter();
	counter->Run();
	BWindow* panel = new BWindow(BRect(400, 100, 599, 199), "Panel", B_TITLED_WINDOW, 0);
	BButton* button = new BButton(BRect(20, 20, 120, 50), "press", "Press", new BMessage('push'));
	panel->AddChild(button);
	button->SetTarget(counter);
	panel->Show();
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	Click(windowServer.get(), BPoint(450, 135));
	EXPECT_EQ(uint32('push'), counter->WaitForChoice());
	// And from the keyboard: Enter presses the default button.
	ASSERT_TRUE(panel->Lock());
	button->MakeDefault(true);
	panel->Unlock();
	ServerTesting::Type("\n");
	EXPECT_EQ(uint32('push'), counter->WaitForChoice());

	BPopUpMenu* menu = new BPopUpMenu("menu", false, false);
	BMenuItem* item = new BMenuItem("First", new BMessage('pick'));
	item->SetTarget(counter);
	menu->AddItem(item);
	menu->AddItem(new BMenuItem("Second", new BMessage('none')));
	menu->SetAsyncAutoDestruct(true);
	menu->Go(BPoint(200, 300), true, false, BRect(195, 295, 205, 305), true);
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	Click(windowServer.get(), BPoint(230, 308));
	EXPECT_EQ(uint32('pick'), counter->WaitForChoice());

	// Another program asks for this one (a second launch): the host window
	// comes in front of a host window that covered it.
	CoveringHostWindow cover(name);
	ASSERT_TRUE(cover.IsOpen());
	EXPECT_TRUE(cover.IsOnTop());
	windowServer->ActivateApplication();
	bigtime_t deadline = system_time() + 10000000;
	while (cover.IsOnTop() && system_time() < deadline)
		snooze(10000);
	EXPECT_FALSE(cover.IsOnTop());

	if (panel->Lock())
		panel->Quit();
	if (counter->Lock())
		counter->Quit();
	if (window->Lock())
		window->Quit();
	windowServer.reset();
	ServerTesting::Stop();
}

}
