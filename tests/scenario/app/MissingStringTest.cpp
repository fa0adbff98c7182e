// The program run with resources that lack one of its strings.

#include <gtest/gtest.h>

#include <Alert.h>
#include <Button.h>

#include "MediaServer.h"
#include "ProgramRun.h"
#include "ServerTesting.h"


// A stopped media server brings up the alert, where a button whose string is missing must still
// work: pressing it ends the program with 0.
TEST(MissingStringTest, AStringMissingFromTheResourcesShowsQuestionMarks)
{
	ASSERT_EQ(ServerTesting::Start("1024x768x32"), B_OK);
	BPrivate::MediaServer::ResetForTesting("stopped");
	{
		// Scoped so that the run is over before the media server is reset and the screen stopped.
		ProgramRun program;
		program.Start();
		BAlert* alert = dynamic_cast<BAlert*>(program.WaitForWindow(""));
		ASSERT_NE(alert, nullptr);
		ASSERT_TRUE(alert->Lock());
		EXPECT_STREQ(alert->ButtonAt(0)->Label(), "??");
		EXPECT_STREQ(alert->ButtonAt(1)->Label(), "Start Media Server");
		BButton* quit = alert->ButtonAt(0);
		BRect frame = quit->ConvertToScreen(quit->Bounds());
		// Unlocked before the click, as the alert's own thread needs the lock to handle it.
		alert->Unlock();
		ServerTesting::Click(
			BPoint(floorf((frame.left + frame.right) / 2), floorf((frame.top + frame.bottom) / 2)));
		EXPECT_EQ(program.Wait(), 0);
	}
	BPrivate::MediaServer::ResetForTesting("running");
	ServerTesting::Stop();
}
