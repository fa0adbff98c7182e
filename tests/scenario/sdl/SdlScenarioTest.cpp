#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <View.h>
#include <Window.h>

#include "Look.h"
#include "SdlDisplay.h"
#include "ServerTesting.h"


namespace {

// A virtual X server of its own on a display number it picks itself, gone
// again at the end.
class VirtualDisplay {
public:
	VirtualDisplay()
	 : fPid(-1)
	{
	}

	~VirtualDisplay()
	{
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			int status;
			waitpid(fPid, &status, 0);
		}
	}

	static std::string FindServer()
	{
		const char* path = getenv("PATH");
		std::string paths = path != nullptr ? path : "/usr/bin:/bin";
		size_t start = 0;
		while (start <= paths.size()) {
			size_t end = paths.find(':', start);
			if (end == std::string::npos)
				end = paths.size();
			std::string candidate = paths.substr(start, end - start) + "/Xvfb";
			if (access(candidate.c_str(), X_OK) == 0)
				return candidate;
			start = end + 1;
		}
		return "";
	}

	// The display's name, or an empty string.
	std::string Start(const std::string& server)
	{
		int ready[2];
		if (pipe(ready) != 0)
			return "";
		fPid = fork();
		if (fPid == 0) {
			close(ready[0]);
			std::string fd = std::to_string(ready[1]);
			execl(server.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0",
			    "1280x1024x24", "-nolisten", "tcp", (char*)nullptr);
			_exit(127);
		}
		close(ready[1]);
		// Xvfb writes the number once it takes connections.
		std::string number;
		char byte;
		while (read(ready[0], &byte, 1) == 1 && byte != '\n')
			number += byte;
		close(ready[0]);
		return number.empty() ? "" : ":" + number;
	}

private:
	pid_t fPid;
};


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
	ASSERT_EQ(B_OK, sdl->WaitForFrame(sdl->CountFrames() + 2, 10000000));
	EXPECT_EQ(make_color(255, 0, 0), ServerTesting::PixelAt(85 + 30, 104 + 60));
	int32 width;
	int32 height;
	sdl->GetHostWindowSize(&width, &height);
	EXPECT_EQ(800, width);
	EXPECT_EQ(600, height);
	const char* shot = getenv("VIX2_SCENARIO_SHOT");
	if (shot != nullptr) {
		EXPECT_EQ(B_OK, ServerTesting::WriteScreenShot(shot));
	}

	// A mode change resizes the host window.
	ASSERT_EQ(B_OK, set_screen_space(0, B_32_BIT_640x480, false));
	ASSERT_EQ(B_OK, ServerTesting::WaitForIdle());
	int64 frame = sdl->CountFrames();
	ASSERT_EQ(B_OK, sdl->WaitForFrame(frame + 2, 10000000));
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

	if (window->Lock())
		window->Quit();
	windowServer.reset();
	ServerTesting::Stop();
}

}
