#include <signal.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <GraphicsDefs.h>
#include <Resources.h>

#include "HostDesktop.h"
#include "ProgramProcess.h"
#include "VirtualDisplay.h"


namespace {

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
		EXPECT_EQ(test.line, program.ErrorOutput());
	}
}


TEST(ProgramTest, ReportsAndReplacesWhatItCannotUse)
{
	ProgramProcess program;
	ASSERT_TRUE(
		program.Start({ "VIX2_DISPLAY=headless", "VIX2_MODES=", "VIX2_VIDEO_INPUT=Nowhere" }));
	ASSERT_TRUE(program.WaitUntilRunning(kTimeout));
	EXPECT_TRUE(
		program.WaitForError("VIX2_VIDEO_INPUT: no video input is named \"Nowhere\"", kTimeout));
	kill(program.Pid(), SIGTERM);
	EXPECT_EQ(0, program.WaitForExit(kTimeout));
	EXPECT_NE(std::string::npos, program.ErrorOutput().find("VIX2_MODES: no modes listed"));
	EXPECT_FALSE(program.ReportsFault()) << program.ErrorOutput();
}


TEST(ProgramTest, SignalsWithoutAShotPathOrToQuit)
{
	for (int signal : { SIGTERM, SIGINT }) {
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
	fDisplay.Kill();
	ExpectOrdinaryQuit();
}

} // namespace
