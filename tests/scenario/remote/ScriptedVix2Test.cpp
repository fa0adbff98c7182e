#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <List.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>
#include <Resources.h>
#include <Roster.h>

#include "MessageFrame.h"
#include "OtherAccount.h"
#include "PeerProcess.h"
#include "PngReader.h"
#include "PrivateRuntimeFolder.h"
#include "SanitizedBuild.h"
#include "WaitUntil.h"


using BPrivate::MessageFrame;


namespace {

const char* const kSignature = "application/x-vnd.marrowdale-vix2";
const char* const kVideoWindow = "Vix2";
// The desktop behind the windows.
const uint8 kDesktop[3] = { 51, 102, 152 };


typedef PeerProcess::Result ToolRun;


// The screen as vix2 wrote it on SIGUSR1.
struct Screen {
	bool Read(const std::string& path) { return ReadPng(path, &rgb, &width, &height); }

	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> rgb;

	// Three bytes a pixel, row after row: in a picture 1024 wide, the point (2, 10) starts at byte
	// (10 * 1024 + 2) * 3 = 30726. The point must lie inside a picture that has been read.
	bool IsDesktopAt(int32 x, int32 y) const
	{
		const uint8* pixel = &rgb[(size_t(y) * width + x) * 3];
		return memcmp(pixel, kDesktop, 3) == 0;
	}

	// Whether a square picture in the system palette shows with its top
	// left corner at (left, top), wherever it is not transparent.
	bool ShowsAt(int32 left, int32 top, const uint8* pixels, int32 side) const
	{
		const color_map* palette = system_colors();
		for (int32 y = 0; y < side; y++) {
			for (int32 x = 0; x < side; x++) {
				uint8 index = pixels[y * side + x];
				if (index == B_TRANSPARENT_MAGIC_CMAP8)
					continue;
				const rgb_color& color = palette->color_list[index];
				const uint8* pixel = &rgb[(size_t(top + y) * width + left + x) * 3];
				if (pixel[0] != color.red || pixel[1] != color.green || pixel[2] != color.blue)
					return false;
			}
		}
		return true;
	}
};


// Without a rectangle in the message this gives the default BRect, which is invalid, so a wait for
// a certain size or place goes on.
BRect
RectOf(const BMessage& message)
{
	BRect rect;
	return message.FindRect("result", &rect) == B_OK ? rect : BRect();
}


class ScriptedVix2Test : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fRuntime.IsValid());
		fShotPath = fRuntime.Base() + "/screen.png";
		ASSERT_TRUE(Start(fProgram));
		fWindow = VideoWindowFrame();
	}

	// The program is still running and quits cleanly: a sanitizer's report
	// at any time during the test would have ended it with another code.
	void TearDown() override
	{
		if (fProgram.Pid() <= 0)
			return;
		// Without a signature the team id alone picks the target, so the request reaches this
		// test's program even if another one has the same signature.
		BMessenger program(static_cast<const char*>(nullptr), fProgram.Pid());
		EXPECT_EQ(program.SendMessage(B_QUIT_REQUESTED), B_OK);
		EXPECT_EQ(fProgram.Wait(), 0) << fProgram.ErrorOutput();
	}

	bool Start(PeerProcess& program)
	{
		return program.Start(
			{ VIX2_PROGRAM }, { "VIX2_DISPLAY=headless", "VIX2_SHOT=" + fShotPath, "VIX2_SCREEN" });
	}

	// The program runs and its source selection window is confirmed, so that
	// the video window opens with the default input.
	BRect VideoWindowFrame()
	{
		// Specifiers are resolved from the last one added: first the window "Select Node", then
		// its title.
		BMessage title(B_GET_PROPERTY);
		title.AddSpecifier("Title");
		title.AddSpecifier("Window", "Select Node");
		BMessage reply;
		// The messenger is made anew on each try, because one made before the program was running
		// would stay without a target.
		WaitUntil([&] {
			return BMessenger(kSignature).SendMessage(&title, &reply) == B_OK
				&& reply.what == B_REPLY;
		});
		// The message code is four characters long, so both spaces after "ok" belong to it.
		EXPECT_EQ(Run({ "Vix2", "'ok  '", "of", "Window", "\"Select Node\"" }).exitCode, 0);
		// Any frame will do: the reply alone shows that the video window exists.
		return WaitForFrame([](BRect) { return true; });
	}

	// Waits until the video window's frame passes the test.
	template <typename Test> BRect WaitForFrame(Test test)
	{
		BMessage get(B_GET_PROPERTY);
		get.AddSpecifier("Frame");
		get.AddSpecifier("Window", kVideoWindow);
		BMessage reply;
		WaitUntil([&] {
			return BMessenger(kSignature).SendMessage(&get, &reply) == B_OK && reply.what == B_REPLY
				&& test(RectOf(reply));
		});
		// The last reply received, which is the one that passed if the wait succeeded.
		return RectOf(reply);
	}

	ToolRun Run(const std::vector<std::string>& words)
	{
		std::vector<std::string> arguments = { SCRIPT_TOOL };
		arguments.insert(arguments.end(), words.begin(), words.end());
		return PeerProcess::Run(arguments);
	}

	// Asks the program for a picture of its screen and reads it.
	Screen Shot()
	{
		// Without this the wait below could be satisfied by the picture from an earlier call.
		unlink(fShotPath.c_str());
		fProgram.Kill(SIGUSR1);
		Screen screen;
		// The picture is renamed into place whole.
		WaitUntil([&] { return screen.Read(fShotPath); });
		return screen;
	}

	// The screen once it shows what the test looks for: the server answers
	// a change before it has repainted what the change uncovered.
	template <typename Test> Screen ShotShowing(Test test)
	{
		Screen screen;
		// Each try takes a new picture, so this wait has the shorter one of Shot() inside it.
		WaitUntil([&] {
			screen = Shot();
			return test(screen);
		});
		return screen;
	}

	// Declared before fProgram and so destroyed after it, since the program writes its pictures
	// into this folder.
	PrivateRuntimeFolder fRuntime;
	std::string fShotPath;
	PeerProcess fProgram;
	BRect fWindow;
};

}


TEST_F(ScriptedVix2Test, TheViewsSuitesAndTheWindowsFrameAreReadAndSetFromTheShell)
{
	ToolRun suites = Run({ "Vix2", "get", "Suites", "of", "View", "0", "of", "Window", "0" });
	EXPECT_EQ(suites.exitCode, 0) << suites.error;
	for (const char* line :
		{ "\"suites\"[0] (B_STRING_TYPE) : \"suite/vnd.Marrowdale-Vix2View\"", "suite/vnd.Be-view",
			"PopUpMenu        B_GET_PROPERTY B_SET_PROPERTY                DIRECT INDEX "
			"REVERSE_INDEX NAME" }) {
		EXPECT_NE(suites.output.find(line), std::string::npos) << line << "\n" << suites.output;
	}

	ToolRun get = Run({ "Vix2", "get", "Frame", "of", "Window", kVideoWindow });
	EXPECT_EQ(get.exitCode, 0) << get.error;
	char frame[96];
	// %g leaves out trailing zeros, so a left edge of 200.0 is written "200", the form the tool's
	// output is searched for.
	snprintf(frame, sizeof(frame), "BRect(%g, %g, %g, %g)", fWindow.left, fWindow.top,
		fWindow.right, fWindow.bottom);
	EXPECT_NE(get.output.find(frame), std::string::npos) << get.output;

	// Both edges belong to a BRect: 519 - 200 = 319 is a width of 320 pixels, and 359 - 120 = 239
	// a height of 240.
	ToolRun set
		= Run({ "Vix2", "set", "Frame", "of", "Window", "0", "to", "BRect(200, 120, 519, 359)" });
	EXPECT_EQ(set.exitCode, 0) << set.error;
	// The name is in small letters here, and the tool has to find the program by it just the same.
	get = Run({ "vix2", "get", "Frame", "of", "Window", "0" });
	EXPECT_NE(get.output.find("BRect(200, 120, 519, 359)"), std::string::npos) << get.output;
}


TEST_F(ScriptedVix2Test, APresetSizeSentAsSizeShowsOnTheScreen)
{
	ToolRun size = Run(
		{ "Vix2", "size", "of", "Window", "0", "with", "width=319.0", "and", "height=239.0" });
	EXPECT_EQ(size.exitCode, 0) << size.error;
	BRect resized = WaitForFrame([](BRect frame) { return frame.Width() == 319; });
	EXPECT_EQ(resized.Height(), 239);
	// About the same centre.
	EXPECT_NEAR((resized.left + resized.right) / 2, (fWindow.left + fWindow.right) / 2, 4);
	EXPECT_NEAR((resized.top + resized.bottom) / 2, (fWindow.top + fWindow.bottom) / 2, 1);

	// The picture in the smaller window, and where the larger picture was,
	// the desktop again.
	BRect before = fWindow;
	// The last two points lie 20 inside the old left and right edges, so they show the desktop
	// only once the window has shrunk on both sides and the uncovered parts are repainted.
	ShotShowing([resized, before](const Screen& screen) {
		return !screen.IsDesktopAt(int32(resized.left) + 40, int32(resized.top) + 40)
			&& screen.IsDesktopAt(int32(before.left) + 20, int32(before.top) + 40)
			&& screen.IsDesktopAt(int32(before.right) - 20, int32(before.bottom) - 20);
	});
}


TEST_F(ScriptedVix2Test, FullScreenGoesOnAndOff)
{
	EXPECT_EQ(Run({ "Vix2", "B_ZOOM", "of", "Window", "0" }).exitCode, 0);
	WaitForFrame([](BRect frame) { return frame == BRect(0, 0, 639, 479); });
	// The size is tested first, which keeps the point (637, 477) inside the picture while an
	// older, different mode may still be showing. The two points are near opposite corners, so the
	// window has to fill the screen.
	ShotShowing([](const Screen& full) {
		return full.width == 640 && full.height == 480 && !full.IsDesktopAt(2, 2)
			&& !full.IsDesktopAt(637, 477);
	});

	// The same message again switches back, and the frame has to be exactly the one from before.
	EXPECT_EQ(Run({ "Vix2", "B_ZOOM", "of", "Window", "0" }).exitCode, 0);
	BRect frame = fWindow;
	WaitForFrame([frame](BRect now) { return now == frame; });
	ShotShowing([](const Screen& windowed) {
		return windowed.width == 1024 && windowed.IsDesktopAt(2, int32(windowed.height) - 2);
	});
}


// The Deskbar lists the program with its own mini icon, read from the
// resources of its executable.
TEST_F(ScriptedVix2Test, TheDeskbarShowsTheProgramsIcon)
{
	BResources resources(VIX2_PROGRAM);
	size_t size = 0;
	const uint8* icon
		= static_cast<const uint8*>(resources.LoadResource('MICN', "BEOS:M:STD_ICON", &size));
	ASSERT_NE(icon, nullptr);
	ASSERT_EQ(size, 16u * 16u);

	// The Deskbar sits in the top right corner, its entries below the menu
	// button.
	Screen screen = Shot();
	bool found = false;
	for (int32 top = 0; top < 120 && !found; top++) {
		for (int32 left = screen.width - 160; left <= screen.width - 16 && !found; left++)
			found = screen.ShowsAt(left, top, icon, 16);
	}
	EXPECT_TRUE(found);
}


TEST_F(ScriptedVix2Test, QuitEndsTheProgramWithExitCodeZero)
{
	ToolRun quit = Run({ "Vix2", "quit" });
	EXPECT_EQ(quit.exitCode, 0) << quit.error;
	// The exit is awaited before the roster is asked, so that the program can no longer be running
	// then.
	EXPECT_EQ(fProgram.Wait(), 0);
	EXPECT_FALSE(be_roster->IsRunning(kSignature));
}


TEST_F(ScriptedVix2Test, ASecondVix2ReturnsOneAndBringsTheFirstToTheFront)
{
	// Minimized first, so that its return to the screen can only be seen after the second launch.
	EXPECT_EQ(Run({ "Vix2", "B_MINIMIZE", "of", "Window", "0" }).exitCode, 0);
	BPoint inside(fWindow.left + 40, fWindow.top + 40);
	WaitUntil([&] { return Shot().IsDesktopAt(int32(inside.x), int32(inside.y)); });

	PeerProcess second;
	ASSERT_TRUE(Start(second));
	EXPECT_EQ(second.Wait(), 1) << second.ErrorOutput();
	WaitUntil([&] { return !Shot().IsDesktopAt(int32(inside.x), int32(inside.y)); });

	BList teams;
	be_roster->GetAppList(kSignature, &teams);
	// The second program has ended, so only the first is still registered.
	EXPECT_EQ(teams.CountItems(), 1);
}


// A program that asks the video window for its frame again and again and
// never reads an answer fills its own queue only: the window answers
// everyone else within a second throughout, and that program loses its
// connection with one line.
TEST_F(ScriptedVix2Test, AProgramThatNeverReadsCostsOnlyItsOwnConnection)
{
	app_info info;
	ASSERT_EQ(be_roster->GetAppInfo(kSignature, &info), B_OK);
	int greedy = fRuntime.Connect(fProgram.Pid());
	ASSERT_GE(greedy, 0);
	int small = 4096;
	setsockopt(greedy, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	std::vector<char> requests;
	for (int64 serial = 1; serial <= 3000; serial++) {
		MessageFrame frame;
		frame.targetPort = info.port;
		frame.targetToken = B_PREFERRED_TOKEN;
		frame.serial = serial;
		frame.message.what = B_GET_PROPERTY;
		frame.message.AddSpecifier("Frame");
		frame.message.AddSpecifier("Window", kVideoWindow);
		std::vector<char> bytes;
		ASSERT_EQ(frame.Write(&bytes), B_OK);
		requests.insert(requests.end(), bytes.begin(), bytes.end());
	}
	ASSERT_EQ(
		send(greedy, requests.data(), requests.size(), MSG_NOSIGNAL), ssize_t(requests.size()));

	const char* kComplaint = "its queue full for 5 s";
	BMessage get(B_GET_PROPERTY);
	get.AddSpecifier("Frame");
	get.AddSpecifier("Window", kVideoWindow);
	bigtime_t start = system_time();
	while (!fProgram.WaitForError(kComplaint, 100000)) {
		BMessage reply;
		ASSERT_EQ(BMessenger(kSignature).SendMessage(&get, &reply, 1000000, 1000000), B_OK);
		EXPECT_EQ(RectOf(reply), fWindow);
		ASSERT_LT(system_time() - start, bigtime_t(PeerProcess::kPatience))
			<< fProgram.ErrorOutput();
	}
	EXPECT_EQ(fProgram.ErrorOutput().find("dropped"), fProgram.ErrorOutput().rfind("dropped"))
		<< fProgram.ErrorOutput();
	BMessage reply;
	EXPECT_EQ(BMessenger(kSignature).SendMessage(&get, &reply, 1000000, 1000000), B_OK);
	close(greedy);
}


TEST_F(ScriptedVix2Test, AnotherUsersVix2RunsBesideThisOne)
{
	if (getuid() != 0)
		GTEST_SKIP() << "switching to another user needs root";
	OtherAccount other;
	ASSERT_TRUE(other.IsAvailable());
	const uid_t kOther = other.Id();
	std::vector<std::string> kTheirs = other.Environment();
	kTheirs.insert(kTheirs.end(), { "VIX2_DISPLAY=headless", "VIX2_SHOT" });
	PeerProcess theirs;
	ASSERT_TRUE(theirs.Start({ VIX2_PROGRAM }, kTheirs, kOther));

	// Their own scripting tool finds theirs; this user's still sees one.
	ToolRun title;
	WaitUntil([&] {
		PeerProcess tool;
		tool.Start({ SCRIPT_TOOL, "Vix2", "get", "Title", "of", "Window", "0" }, kTheirs, kOther);
		title = { tool.Wait(), tool.Output(), tool.ErrorOutput() };
		return title.exitCode == 0;
	});
	EXPECT_NE(title.output.find("\"Select Node\""), std::string::npos) << title.output;
	BList teams;
	be_roster->GetAppList(kSignature, &teams);
	EXPECT_EQ(teams.CountItems(), 1);
	EXPECT_TRUE(be_roster->IsRunning(kSignature));
	theirs.Kill(SIGTERM);
}


// Without a runtime folder from the environment, the user's own folder is
// in the home, where no other user can put anything: whatever another user
// makes of the name the folder once had in /tmp, single launch and scripting
// still find the running vix2.
TEST_F(ScriptedVix2Test, APlantedRuntimeFolderInTmpTakesNothingAway)
{
	if (getuid() != 0)
		GTEST_SKIP() << "two other accounts need root";
	OtherAccount user(1);
	OtherAccount planter(2);
	ASSERT_TRUE(user.IsAvailable() && planter.IsAvailable());
	std::vector<std::string> environment = user.Environment();
	environment.insert(environment.end(), { "VIX2_DISPLAY=headless", "VIX2_SHOT" });
	std::string planted = "/tmp/vix2-" + std::to_string(user.Id());

	struct Plant {
		const char* kind;
		int (*make)(const std::string& path, const std::string& theirs);
	};
	const Plant kPlants[] = {
		{ "a folder open to all",
			[](const std::string& path, const std::string&) {
				return mkdir(path.c_str(), 0777) == 0 ? chmod(path.c_str(), 0777) : -1;
			} },
		{ "a link to the planter's folder",
			[](const std::string& path, const std::string& theirs) {
				return symlink(theirs.c_str(), path.c_str());
			} },
		{ "a file",
			[](const std::string& path, const std::string&) {
				int file = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
				return file >= 0 ? close(file) : -1;
			} },
	};
	for (const Plant& plant : kPlants) {
		SCOPED_TRACE(plant.kind);
		ASSERT_EQ(plant.make(planted, planter.Home()), 0);
		ASSERT_EQ(lchown(planted.c_str(), planter.Id(), planter.Id()), 0);

		PeerProcess first;
		ASSERT_TRUE(first.Start({ VIX2_PROGRAM }, environment, user.Id()));
		ToolRun title;
		bigtime_t deadline = system_time() + PeerProcess::kPatience;
		WaitUntil([&] {
			PeerProcess tool;
			tool.Start({ SCRIPT_TOOL, "Vix2", "get", "Title", "of", "Window", "0" }, environment,
				user.Id());
			title = { tool.Wait(), tool.Output(), tool.ErrorOutput() };
			return title.exitCode == 0 || system_time() > deadline;
		});
		EXPECT_EQ(title.exitCode, 0) << title.error << first.ErrorOutput();
		EXPECT_NE(title.output.find("\"Select Node\""), std::string::npos) << title.output;
		PeerProcess second;
		ASSERT_TRUE(second.Start({ VIX2_PROGRAM }, environment, user.Id()));
		EXPECT_EQ(second.Wait(), 1) << second.ErrorOutput();

		first.Kill(SIGTERM);
		EXPECT_EQ(first.Wait(), 0) << first.ErrorOutput();
		EXPECT_EQ(first.ErrorOutput().find("runtime folder"), std::string::npos)
			<< first.ErrorOutput();
		std::error_code ignored;
		std::filesystem::remove_all(planted, ignored);
	}
}


// An alert of the program holds its application's thread while it is up.
bool
HasAlertUp(pid_t program)
{
	// Its window's thread is named after its title, which is empty.
	std::string folder = "/proc/" + std::to_string(program) + "/task";
	std::error_code ignored;
	for (const auto& task : std::filesystem::directory_iterator(folder, ignored)) {
		std::ifstream name(task.path() / "comm");
		std::string line;
		if (std::getline(name, line) && line.empty())
			return true;
	}
	return false;
}


// Whichever alert holds the application's thread, a quit signal or a
// scripted quit closes it the way out and ends the program through its
// ordinary quit at once, instead of waiting for the user.
TEST_F(ScriptedVix2Test, AQuitIsAQuitWhileAnAlertIsUp)
{
	ASSERT_EQ(Run({ "Vix2", "quit" }).exitCode, 0);
	ASSERT_EQ(fProgram.Wait(), 0);
	// Far more than it takes (a few milliseconds, and the scripting tool's
	// own start), far less than the user would; a sanitized program and
	// tool on a busy machine take several times as long.
	const bigtime_t kAtOnce = kSanitizedBuild ? 10000000 : 3000000;
	struct Case {
		const char* alert;
		const char* mediaServer;
		bool bySignal;
	};
	const Case kCases[] = {
		{ "the about box", "VIX2_MEDIA_SERVER=running", true },
		{ "the about box", "VIX2_MEDIA_SERVER=running", false },
		{ "the media server's alert", "VIX2_MEDIA_SERVER=stopped", true },
		{ "the media server's alert", "VIX2_MEDIA_SERVER=stopped", false },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(std::string(test.alert) + (test.bySignal ? ", SIGTERM" : ", scripted quit"));
		PeerProcess program;
		ASSERT_TRUE(program.Start({ VIX2_PROGRAM },
			{ "VIX2_DISPLAY=headless", "VIX2_SHOT", "VIX2_SCREEN", test.mediaServer }));
		if (strstr(test.mediaServer, "running") != nullptr) {
			WaitUntil([&] { return be_roster->IsRunning(kSignature); });
			ASSERT_EQ(BMessenger(kSignature).SendMessage(B_ABOUT_REQUESTED), B_OK);
		}
		WaitUntil([&] { return HasAlertUp(program.Pid()); });

		bigtime_t start = system_time();
		ToolRun quit;
		if (test.bySignal)
			program.Kill(SIGTERM);
		else
			quit = Run({ "Vix2", "quit" });
		EXPECT_EQ(program.Wait(kAtOnce), 0) << program.ErrorOutput();
		EXPECT_LT(system_time() - start, kAtOnce);
		if (!test.bySignal) {
			EXPECT_EQ(quit.exitCode, 0) << quit.output << quit.error;
		}
		EXPECT_FALSE(be_roster->IsRunning(kSignature));
	}
}
