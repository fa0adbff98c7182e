// The video view's scripting suite, reached as a script reaches it: through
// the video window's "View" specifier.

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>
#include <View.h>

#include "ProgramTest.h"
#include "ServerTesting.h"
#include "Vix2Window.h"


namespace {

// SetUp starts the program before each test, so VideoWindow() can be asked from the first line of
// a test on.
class ScriptingSuiteTest : public ProgramTest {
protected:
	void SetUp() override
	{
		ProgramTest::SetUp();
		Start();
	}

	// Asks the window's first view, the video view.
	BMessage AskView(uint32 command, const char* property)
	{
		// Specifiers are a stack: the one added last is resolved first. The window takes "View" 0
		// off and passes the message to that view, for which the property is left. Added the other
		// way round, the window would look up the property on itself.
		BMessage message(command);
		message.AddSpecifier(property);
		message.AddSpecifier("View", (int32)0);
		BMessage reply;
		// Sending with a reply blocks until the answer is there. A failed send only marks the test
		// as failed, and the caller then goes on with an empty reply.
		EXPECT_EQ(BMessenger(VideoWindow()).SendMessage(&message, &reply), B_OK);
		return reply;
	}
};

}


TEST_F(ScriptingSuiteTest, TheViewsSuiteComesFirstThenThePlatformsViewSuite)
{
	BMessage reply = AskView(B_GET_PROPERTY, "Suites");
	ASSERT_EQ(reply.what, (uint32)B_REPLY);
	std::vector<std::string> suites;
	const char* suite;
	for (int32 i = 0; reply.FindString("suites", i, &suite) == B_OK; i++)
		suites.push_back(suite);
	ASSERT_GE(suites.size(), 2u);
	EXPECT_EQ(suites[0], "suite/vnd.Marrowdale-Vix2View");
	EXPECT_NE(std::find(suites.begin(), suites.end(), "suite/vnd.Be-view"), suites.end());

	BPropertyInfo info;
	ASSERT_EQ(reply.FindFlat("messages", 0, &info), B_OK);
	ASSERT_EQ(info.CountProperties(), 1);
	const property_info& popUp = info.Properties()[0];
	EXPECT_STREQ(popUp.name, "PopUpMenu");
	EXPECT_EQ(popUp.commands[0], (uint32)B_GET_PROPERTY);
	EXPECT_EQ(popUp.commands[1], (uint32)B_SET_PROPERTY);
	// A zero ends the list of commands, so this shows that get and set are the whole list.
	EXPECT_EQ(popUp.commands[2], 0u);
	const uint32 forms[]
		= { B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER, 0 };
	// The fifth entry compared is the closing zero, so a further specifier form would fail as well
	// as a missing one.
	for (int i = 0; i < 5; i++)
		EXPECT_EQ(popUp.specifiers[i], forms[i]) << i;
	EXPECT_EQ(popUp.usage, nullptr);
	EXPECT_EQ(popUp.types[0], 0u);
	// One table per suite.
	int32 tables = 0;
	type_code type;
	reply.GetInfo("messages", &type, &tables);
	EXPECT_EQ(tables, (int32)suites.size());
}


TEST_F(ScriptingSuiteTest, EveryPropertyGoesToThePlatformsViewHandling)
{
	// Published, but answered by no one.
	for (uint32 command : { (uint32)B_GET_PROPERTY, (uint32)B_SET_PROPERTY }) {
		BMessage reply = AskView(command, "PopUpMenu");
		EXPECT_EQ(reply.what, (uint32)B_MESSAGE_NOT_UNDERSTOOD);
		// Starts as B_OK so that a reply without the field also fails the comparison below.
		int32 error = B_OK;
		EXPECT_EQ(reply.FindInt32("error", &error), B_OK);
		EXPECT_EQ(error, B_BAD_SCRIPT_SYNTAX);
		const char* text = nullptr;
		EXPECT_EQ(reply.FindString("message", &text), B_OK);
	}

	// A property of every view is answered for the video view itself.
	BMessage frame = AskView(B_GET_PROPERTY, "Frame");
	BRect rect;
	ASSERT_EQ(frame.FindRect("result", &rect), B_OK);
	EXPECT_EQ(rect, BRect(0, 0, 639, 479));

	// Even a child's specifier: the video view does not hand it on to a
	// view of its own, as a plain view would.
	ASSERT_TRUE(VideoWindow()->Lock());
	// The window runs in its own thread, so its views may only be changed while it is locked. The
	// parent view owns the child from here on.
	VideoWindow()->ChildAt(0)->AddChild(new BView(BRect(10, 20, 49, 59), "child", 0, 0));
	VideoWindow()->Unlock();
	// Resolved from the last specifier back: the window takes one "View" 0, and the video view is
	// left with the other and "Frame". A view that handed it on would have the child answer with
	// its frame, 10, 20, 49, 59.
	BMessage childFrame(B_GET_PROPERTY);
	childFrame.AddSpecifier("Frame");
	childFrame.AddSpecifier("View", (int32)0);
	childFrame.AddSpecifier("View", (int32)0);
	BMessage reply;
	ASSERT_EQ(BMessenger(VideoWindow()).SendMessage(&childFrame, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_MESSAGE_NOT_UNDERSTOOD);
	EXPECT_FALSE(reply.HasRect("result"));
	ExpectLivePicture("after scripting");
}


TEST_F(ScriptingSuiteTest, TheApplicationsRequestsAreDroppedWhenTheyReachTheView)
{
	// With the view as target, the messages go to it directly and need no specifier.
	BMessenger view(VideoWindow()->ChildAt(0), VideoWindow());
	for (uint32 what : { (uint32)B_ABOUT_REQUESTED, (uint32)B_QUIT_REQUESTED }) {
		SCOPED_TRACE(what);
		BMessage reply;
		ASSERT_EQ(view.SendMessage(what, &reply), B_OK);
		// B_NO_REPLY is what a waiting sender gets when the message is deleted unanswered; a
		// handler that refused it would send B_MESSAGE_NOT_UNDERSTOOD, as above.
		EXPECT_EQ(reply.what, (uint32)B_NO_REPLY) << "not answered, not handed on";
	}
	// An about box or a quit would follow later, so the checks wait until the server is idle.
	ASSERT_EQ(ServerTesting::WaitForIdle(), B_OK);
	EXPECT_FALSE(fRun.HasEnded());
	EXPECT_EQ(fRun.FindWindow(""), nullptr) << "no about box";
	ExpectLivePicture("still running");
}
