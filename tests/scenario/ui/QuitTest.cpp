// Quitting from the menu or with command-Q ends the program as main()
// ends it, with the display mode it found.

#include <string.h>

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
	}

	void ExpectEnded()
	{
		EXPECT_EQ(WaitForExit(), 0);
		display_mode mode;
		BScreen(B_MAIN_SCREEN_ID).GetMode(&mode);
		EXPECT_EQ(memcmp(&mode, &fMode, sizeof(mode)), 0) << "the display mode is restored";
	}

	display_mode fMode;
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
