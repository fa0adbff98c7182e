#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostDesktop.h"
#include "ProgramProcess.h"
#include "VirtualDisplay.h"

extern char** environ;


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
	int Xdotool(const char* command)
	{
		std::string display = "DISPLAY=" + fName;
		std::string window = std::to_string(fWindow);
		const char* arguments[] = { "xdotool", command, window.c_str(), nullptr };
		return _Run(arguments, display);
	}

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

private:
	int _Run(const char* const* arguments, const std::string& display)
	{
		std::vector<std::string> environment;
		for (char** entry = environ; *entry != nullptr; entry++)
			environment.push_back(*entry);
		environment.push_back(display);
		std::vector<char*> pointers;
		for (std::string& entry : environment)
			pointers.push_back(entry.data());
		pointers.push_back(nullptr);
		pid_t pid;
		if (posix_spawn(&pid, fXdotool.c_str(), nullptr, nullptr,
				const_cast<char* const*>(arguments), pointers.data())
			!= 0) {
			return -1;
		}
		int status = 0;
		waitpid(pid, &status, 0);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}
};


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
