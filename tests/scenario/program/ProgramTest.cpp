#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Resources.h>

#include "HostDesktop.h"
#include "ProgramProcess.h"
#include "VirtualDisplay.h"
#include "WaitUntil.h"


namespace {

size_t
CountEntries(const std::string& folder, const std::string& suffix)
{
	size_t count = 0;
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
		const std::string name = entry.path().filename().string();
		if (name.size() > suffix.size()
			&& name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
			count++;
	}
	return count;
}


// Sanitizer builds start slowly and end slowly; the watchdog's minute is
// longer still, so that a program that hangs fails here first.
const bigtime_t kTimeout = 30000000;


TEST(ProgramTest, RefusesAnUnknownSettingWithOneLine)
{
	struct Case {
		const char* setting;
		const char* line;
	};
	const Case cases[] = {
		{ "VIX2_DISPLAY=nonsense",
			"vix2: VIX2_DISPLAY: unknown value \"nonsense\" (accepts sdl, headless)\n" },
		{ "VIX2_MEDIA_SERVER=off",
			"vix2: VIX2_MEDIA_SERVER: unknown value \"off\" (accepts running, stopped, broken)\n" },
		{ "VIX2_DESKBAR=bottom",
			"vix2: VIX2_DESKBAR: unknown value \"bottom\" (accepts top-right, top-left)\n" },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.setting);
		ProgramProcess program;
		ASSERT_TRUE(program.Start({ test.setting }));
		EXPECT_EQ(2, program.WaitForExit(kTimeout));
		// The whole stream is compared, so an extra line from the program fails the case too.
		EXPECT_EQ(test.line, program.ErrorOutput());
	}
}


TEST(ProgramTest, ReportsAndReplacesWhatItCannotUse)
{
	ProgramProcess program;
	ASSERT_TRUE(
		program.Start({ "VIX2_DISPLAY=headless", "VIX2_MODES=", "VIX2_VIDEO_INPUT=Nowhere" }));
	ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
	// Waited for, because the message may come after the program counts as running. The one about
	// modes is looked up after the exit, when the stream is complete.
	EXPECT_TRUE(
		program.WaitForError("VIX2_VIDEO_INPUT: no video input is named \"Nowhere\"", kTimeout));
	kill(program.Pid(), SIGTERM);
	// A program ended by the signal itself would give 128 + 15 = 143, so 0 shows that it caught
	// SIGTERM and quit.
	EXPECT_EQ(0, program.WaitForExit(kTimeout));
	EXPECT_NE(std::string::npos, program.ErrorOutput().find("VIX2_MODES: no modes listed"));
	EXPECT_FALSE(program.ReportsFault()) << program.ErrorOutput();
}


TEST(ProgramTest, SignalsWithoutAShotPathOrToQuit)
{
	for (int signal : { SIGTERM, SIGINT, SIGHUP }) {
		SCOPED_TRACE(signal);
		ProgramProcess program;
		ASSERT_TRUE(program.Start({ "VIX2_DISPLAY=headless" }));
		ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
		kill(program.Pid(), SIGUSR1);
		EXPECT_TRUE(program.WaitForError("SIGUSR1 ignored: set VIX2_SHOT", kTimeout));
		kill(program.Pid(), signal);
		EXPECT_EQ(0, program.WaitForExit(kTimeout));
		EXPECT_FALSE(program.ReportsFault()) << program.ErrorOutput();
	}
}


// The terminal goes: the lines written to its error stream are lost, the
// program is not, and the hang-up quits it as SIGTERM does, its roster entry
// removed.
TEST(ProgramTest, AGoneErrorStreamAndAHangUp)
{
	// The test's own, which the program inherits.
	std::string roster = std::string(getenv("XDG_RUNTIME_DIR")) + "/vix2";
	ProgramProcess program;
	ASSERT_TRUE(program.Start({ "VIX2_DISPLAY=headless", "VIX2_VIDEO_INPUT=Nowhere" }, true));
	ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
	// Each writes a line.
	for (int i = 0; i < 3; i++)
		kill(program.Pid(), SIGUSR1);
	WaitUntil([&] { return CountEntries(roster, ".app") == 1; });
	kill(program.Pid(), SIGHUP);
	EXPECT_EQ(0, program.WaitForExit(kTimeout));
	EXPECT_EQ(CountEntries(roster, ".app"), 0u);
}


// The sources are listed in time that grows with the list, not with its
// square: a streams list of a hundred thousand lines opens the source
// window as at once as an empty one, where it once took half a minute.
TEST(ProgramTest, AHundredThousandStreamsAreOfferedAtOnce)
{
	char folder[] = "/tmp/vix2-streams-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(folder));
	std::string config = folder;
	ASSERT_EQ(0, mkdir((config + "/vix2").c_str(), 0700));
	{
		std::ofstream streams(config + "/vix2/streams");
		for (int i = 0; i < 100000; i++)
			streams << "Camera " << i << " rtsp://192.0.2.7:554/stream" << i << "\n";
	}
	ProgramProcess program;
	ASSERT_TRUE(program.Start({ "VIX2_DISPLAY=headless", "XDG_CONFIG_HOME=" + config }));
	ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
	// Far more than the list takes even under a sanitizer, far less than
	// the square of it took.
	EXPECT_TRUE(program.WaitForWindow("Select Node", 10000000));
	kill(program.Pid(), SIGTERM);
	EXPECT_EQ(0, program.WaitForExit(kTimeout));
	std::error_code ignored;
	std::filesystem::remove_all(config, ignored);
}


// A screenshot never replaces what is not the program's: a FIFO at the
// path stays a FIFO (nothing opens it, so nothing waits for a reader).
TEST(ProgramTest, ShotRefusesAFifoAndGoesOn)
{
	char folder[] = "/tmp/vix2-shot-XXXXXX";
	ASSERT_NE(nullptr, mkdtemp(folder));
	std::string path = std::string(folder) + "/shot.png";
	ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
	ProgramProcess program;
	ASSERT_TRUE(program.Start({ "VIX2_DISPLAY=headless", "VIX2_SHOT=" + path }));
	ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
	// The screen shooter starts a little after the window server does.
	std::string refusal
		= "VIX2_SHOT: \"" + path + "\" is a FIFO, not a regular file; it is left as it is";
	bigtime_t deadline = system_time() + kTimeout;
	do
		kill(program.Pid(), SIGUSR1);
	while (!program.WaitForError(refusal, 200000) && system_time() < deadline);
	EXPECT_TRUE(program.WaitForError(refusal, 0)) << program.ErrorOutput();
	struct stat info;
	ASSERT_EQ(0, lstat(path.c_str(), &info));
	EXPECT_TRUE(S_ISFIFO(info.st_mode));
	kill(program.Pid(), SIGTERM);
	EXPECT_EQ(0, program.WaitForExit(kTimeout));
	EXPECT_FALSE(program.ReportsFault()) << program.ErrorOutput();
	unlink(path.c_str());
	rmdir(folder);
}


// The program on a virtual X server, its host window found as other
// clients find it.
class HostWindowTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		std::string server = VirtualDisplay::FindServer();
		fXdotool = VirtualDisplay::FindProgram("xdotool");
		if (server.empty() || fXdotool.empty())
			GTEST_SKIP() << "Xvfb or xdotool is not installed";
		fName = fDisplay.Start(server);
		ASSERT_FALSE(fName.empty());
		ASSERT_TRUE(fProgram.Start({ "DISPLAY=" + fName, "VIX2_DISPLAY=sdl" }));
		ASSERT_TRUE(fProgram.WaitUntilRunning(kTimeout));
		fWindow = HostDesktop::FindMappedWindow(fName, "Vix2", kTimeout);
		ASSERT_NE(0UL, fWindow) << fProgram.ErrorOutput();
	}

	// xdotool with a command on the host window; its exit code.
	int Xdotool(const char* command) { return HostDesktop::Xdotool(fName, command, fWindow); }

	void ExpectOrdinaryQuit()
	{
		EXPECT_EQ(0, fProgram.WaitForExit(kTimeout)) << fProgram.ErrorOutput();
		EXPECT_FALSE(fProgram.ReportsFault()) << fProgram.ErrorOutput();
	}

	// Declared before fProgram and so destroyed after it: the display object outlives the
	// program's.
	VirtualDisplay fDisplay;
	ProgramProcess fProgram;
	std::string fName;
	std::string fXdotool;
	unsigned long fWindow = 0;
};


// A desktop's task bar knows the host window as the program's: by the
// class its desktop entry names and by the program's own icon.
TEST_F(HostWindowTest, CarriesTheProgramsClassAndIcon)
{
	std::string windowClass;
	int32 width = 0;
	int32 height = 0;
	std::vector<uint32> icon;
	ASSERT_TRUE(HostDesktop::GetIdentity(fName, fWindow, &windowClass, &width, &height, &icon));

	std::ifstream entry(DESKTOP_ENTRY);
	std::string line;
	std::string entryClass;
	while (std::getline(entry, line)) {
		if (line.rfind("StartupWMClass=", 0) == 0)
			entryClass = line.substr(strlen("StartupWMClass="));
	}
	EXPECT_EQ(windowClass, entryClass);

	BResources resources(VIX2_PROGRAM);
	size_t size = 0;
	const uint8* large
		= static_cast<const uint8*>(resources.LoadResource('ICON', "BEOS:L:STD_ICON", &size));
	ASSERT_NE(large, nullptr);
	ASSERT_EQ(size, 32u * 32u);
	ASSERT_EQ(width, 32);
	ASSERT_EQ(height, 32);
	const color_map* palette = system_colors();
	for (int32 i = 0; i < 32 * 32; i++) {
		const rgb_color& color = palette->color_list[large[i]];
		uint32 wanted = large[i] == B_TRANSPARENT_MAGIC_CMAP8
			? 0
			: 0xff000000 | (uint32)color.red << 16 | (uint32)color.green << 8 | color.blue;
		ASSERT_EQ(icon[i], wanted) << "pixel " << i;
	}
}


TEST_F(HostWindowTest, ClosedByTheHostDesktop)
{
	ASSERT_TRUE(HostDesktop::SendCloseRequest(fName, fWindow));
	ExpectOrdinaryQuit();
}


TEST_F(HostWindowTest, DestroyedByAnotherClient)
{
	ASSERT_EQ(0, Xdotool("windowclose"));
	ExpectOrdinaryQuit();
}


TEST_F(HostWindowTest, ConnectionKilled)
{
	ASSERT_EQ(0, Xdotool("windowkill"));
	ExpectOrdinaryQuit();
}


TEST_F(HostWindowTest, DisplayServerGone)
{
	// Xlib's default handler for a lost connection exits with code 1, so the 0 expected next needs
	// the program's own way out.
	fDisplay.Kill();
	ExpectOrdinaryQuit();
}


// SDL's own settings for how the host window is drawn: through a renderer
// it names, or with the window's surface sent through SDL's OpenGL. Either
// way SDL makes the host window again once it has made it, which is not the
// window going away: the picture shows, and the watch still knows the
// window, so that closing it quits as ever. A renderer SDL does not have is
// said in one line, and the window's own surface shows the picture.
TEST(HostRendererTest, TheScreenShowsThroughTheRendererSdlIsAskedFor)
{
	std::string server = VirtualDisplay::FindServer();
	std::string xdotool = VirtualDisplay::FindProgram("xdotool");
	if (server.empty() || xdotool.empty())
		GTEST_SKIP() << "Xvfb or xdotool is not installed";
	struct Case {
		const char* setting;
		const char* refusal;
	};
	const Case kCases[] = {
		{ "SDL_RENDER_DRIVER=opengl", nullptr },
		{ "SDL_FRAMEBUFFER_ACCELERATION=1", nullptr },
		{ "SDL_RENDER_DRIVER=nonsense",
			"vix2: SDL_RENDER_DRIVER: SDL cannot show the screen through \"nonsense\" here" },
	};
	for (const Case& test : kCases) {
		const char* setting = test.setting;
		SCOPED_TRACE(setting);
		VirtualDisplay display;
		std::string name = display.Start(server);
		ASSERT_FALSE(name.empty());
		ProgramProcess program;
		ASSERT_TRUE(program.Start({ "DISPLAY=" + name, "VIX2_DISPLAY=sdl", setting }));
		ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
		unsigned long window = HostDesktop::FindMappedWindow(name, "Vix2", kTimeout);
		ASSERT_NE(0UL, window) << program.ErrorOutput();

		// The desktop's blue below the source window, and the Deskbar's
		// grey in its corner.
		uint8 desktop[3] = {};
		uint8 deskbar[3] = {};
		bigtime_t deadline = system_time() + kTimeout;
		WaitUntil([&] {
			HostDesktop::ReadPixel(name, window, 500, 600, &desktop[0], &desktop[1], &desktop[2]);
			HostDesktop::ReadPixel(name, window, 1000, 75, &deskbar[0], &deskbar[1], &deskbar[2]);
			return (desktop[0] == 51 && desktop[1] == 102 && desktop[2] == 152
					   && deskbar[0] == deskbar[1] && deskbar[0] > 150)
				|| system_time() > deadline;
		});
		EXPECT_EQ(desktop[0], 51);
		EXPECT_EQ(desktop[1], 102);
		EXPECT_EQ(desktop[2], 152);
		EXPECT_EQ(deskbar[0], deskbar[1]);
		EXPECT_GT(deskbar[0], 150);
		EXPECT_EQ(program.ErrorOutput().find("went away"), std::string::npos)
			<< program.ErrorOutput();
		if (test.refusal == nullptr) {
			EXPECT_EQ(program.ErrorOutput().find("cannot show"), std::string::npos)
				<< program.ErrorOutput();
		} else {
			// Once, not at every screen change.
			const std::string& errors = program.ErrorOutput();
			EXPECT_NE(errors.find(test.refusal), std::string::npos) << errors;
			EXPECT_EQ(errors.find(test.refusal), errors.rfind(test.refusal)) << errors;
		}

		EXPECT_EQ(0, HostDesktop::Xdotool(name, "windowclose", window));
		EXPECT_EQ(0, program.WaitForExit(kTimeout)) << program.ErrorOutput();
		EXPECT_FALSE(program.ReportsFault()) << program.ErrorOutput();
	}
}

} // namespace
