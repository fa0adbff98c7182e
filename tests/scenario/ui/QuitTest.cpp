// Quitting from the menu or with command-Q ends the program as main()
// ends it, with the display mode it found put back on the screen it used.

#include <string.h>

#include <memory>

#include <Accelerant.h>
#include <Screen.h>

#include "ProgramTest.h"
#include "ServerTesting.h"
#include "Vix2Window.h"
#include "WaitUntil.h"


namespace {

class QuitTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
		BScreen(B_MAIN_SCREEN_ID).GetMode(&fMode);
		// The server goes with the application; kept, it still tells the
		// mode the program left it in. A new one would start in its own.
		fServer = ServerTesting::Server();
		ASSERT_NE(fServer, nullptr);
	}

	void TearDown() override
	{
		ProgramTest::TearDown();
		fServer.reset();
	}

	void ExpectEnded()
	{
		EXPECT_EQ(WaitForExit(), 0);
		display_mode mode = fServer->CurrentMode();
		EXPECT_EQ(mode.virtual_width, fMode.virtual_width);
		EXPECT_EQ(mode.virtual_height, fMode.virtual_height);
		EXPECT_EQ(memcmp(&mode, &fMode, sizeof(mode)), 0) << "the display mode is restored";
	}

	display_mode fMode;
	std::shared_ptr<WindowServer> fServer;
};

}


TEST_F(QuitTest, QuitFromTheMenuInFullScreen)
{
	ServerTesting::Type("f", B_COMMAND_KEY);
	WaitForFullScreen(true);
	Choose("Quit", false);
	ExpectEnded();
}


TEST_F(QuitTest, CommandQ)
{
	ServerTesting::Type("q", B_COMMAND_KEY);
	ExpectEnded();
}
