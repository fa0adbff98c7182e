/*
 * Runs a command-line scripting tool as a separate process against a live peer application and
 * checks its exit code and printed text. The fixture starts a fresh peer with a window for each
 * test and waits until it reports ready; the tests then pass the tool its command as separate
 * words. One test walks a table of good and bad command lines, one changes the window and quits
 * the peer, and one sends values of many types and reads them back from the printed reply.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PeerProcess.h"
#include "PrivateRuntimeFolder.h"


namespace {

const char* const kPeerSignature = "application/x-vnd.vix2-script-test-peer";


typedef PeerProcess::Result ToolRun;


class ScriptToolTest : public testing::Test {
protected:
	void SetUp() override
	{
		// A failed assertion here keeps the test body from running, so no test talks to a peer
		// that isn't up. The wait for "ready" must follow the start, or the first command could
		// arrive too early.
		ASSERT_TRUE(fRuntime.IsValid());
		ASSERT_TRUE(fPeer.Start({ REMOTE_PEER, kPeerSignature, "--window" }));
		ASSERT_TRUE(fPeer.WaitForLine("ready"));
	}

	// Puts the tool's path before the words. Each element is one argument, so "BRect(1, 2, 3)"
	// stays whole in spite of its spaces.
	ToolRun Run(const std::vector<std::string>& words)
	{
		std::vector<std::string> arguments = { SCRIPT_TOOL };
		arguments.insert(arguments.end(), words.begin(), words.end());
		return PeerProcess::Run(arguments);
	}

	// Declared before fPeer so that it is built first and destroyed last, after the peer object.
	PrivateRuntimeFolder fRuntime;
	PeerProcess fPeer;
};

}


TEST_F(ScriptToolTest, AnswersArePrintedAndErrorsAreExitCodes)
{
	struct Case {
		std::vector<std::string> words;
		// In the table, 0 goes with an answer, 1 with a well-formed request that fails (index 3,
		// no such application), and 2 with a command line the tool rejects.
		int exitCode;
		const char* printed;
	};
	// The rows share one peer, so none may move or end its window; the "quit" rows all expect to
	// be refused.
	const Case kCases[] = {
		{ { "remote_peer", "get", "Frame", "of", "Window", "0" }, 0,
			"\"result\" (B_RECT_TYPE) : BRect(50, 60, 249, 159)" },
		// By signature, by title, from the end.
		{ { kPeerSignature, "get", "Title", "of", "Window", "\"Peer\"" }, 0, "\"Peer\"" },
		{ { "Remote_Peer", "get", "Frame", "of", "Window", "-1" }, 0, "BRect(50, 60, 249, 159)" },
		{ { "remote_peer", "get", "Suites", "of", "Window", "0" }, 0, "suite/vnd.Be-window" },
		{ { "remote_peer", "get", "Suites", "of", "Window", "0" }, 0,
			"Frame            B_GET_PROPERTY B_SET_PROPERTY" },
		{ { "remote_peer", "get", "Frame", "of", "Window", "3" }, 1, "Index out of range" },
		{ { "nobody-runs-this", "get", "Frame" }, 1, "no running application" },
		{ { "remote_peer", "get", "Frame", "0", "Window", "0" }, 2, "\"of\" expected" },
		{ { "remote_peer", "get", "Frame", "of" }, 2, "a property is missing" },
		{ { "remote_peer", "frobnicate" }, 2, "unknown command" },
		{ { "remote_peer" }, 2, "usage" },
		{ { "-t", "0.5", "remote_peer", "get", "Title", "of", "Window", "0" }, 0, "\"Peer\"" },
		{ { "-t", "nan", "remote_peer", "quit" }, 2, "usage" },
		{ { "-t", "1e300", "remote_peer", "quit" }, 2, "usage" },
		{ { "-t", "-1", "remote_peer", "quit" }, 2, "usage" },
		{ { "-t", "", "remote_peer", "quit" }, 2, "usage" },
		// A value that names its type must fit it, never be cut down or
		// sent as text.
		{ { "remote_peer", "echo", "with", "a=int8(300)" }, 2, "\"int8(300)\" is not int8" },
		{ { "remote_peer", "echo", "with", "a=int8(-129)" }, 2, "is not int8" },
		{ { "remote_peer", "echo", "with", "a=int16(70000)" }, 2, "is not int16" },
		{ { "remote_peer", "echo", "with", "a=int32(2147483648)" }, 2, "is not int32" },
		{ { "remote_peer", "echo", "with", "a=int64(9223372036854775808)" }, 2, "is not int64" },
		{ { "remote_peer", "echo", "with", "a=int32(12abc)" }, 2, "is not int32" },
		{ { "remote_peer", "echo", "with", "a=float(1e39)" }, 2, "is not float" },
		{ { "remote_peer", "echo", "with", "a=double(1e400)" }, 2, "is not double" },
		{ { "remote_peer", "echo", "with", "a=bool(yes)" }, 2, "is not bool" },
		{ { "remote_peer", "set", "Frame", "of", "Window", "0", "to", "BRect(1, 2, 3)" }, 2,
			"is not BRect" },
	};
	for (const Case& test : kCases) {
		std::string line;
		for (const std::string& word : test.words)
			line += word + " ";
		SCOPED_TRACE(line);
		ToolRun run = Run(test.words);
		EXPECT_EQ(run.exitCode, test.exitCode) << run.error;
		// Output and errors are searched as one text, so a row doesn't fix which stream carries
		// its message.
		EXPECT_NE((run.output + run.error).find(test.printed), std::string::npos)
			<< run.output << run.error;
	}
}


TEST_F(ScriptToolTest, SetChangesTheWindowAndQuitEndsTheProgram)
{
	ToolRun set = Run(
		{ "remote_peer", "set", "Frame", "of", "Window", "0", "to", "BRect(100, 110, 419, 349)" });
	EXPECT_EQ(set.exitCode, 0) << set.error;
	// A second run of the tool asks again, so the new frame must have been kept by the peer.
	ToolRun get = Run({ "remote_peer", "get", "Frame", "of", "Window", "0" });
	EXPECT_NE(get.output.find("BRect(100, 110, 419, 349)"), std::string::npos) << get.output;

	ToolRun quit = Run({ "remote_peer", "quit" });
	EXPECT_EQ(quit.exitCode, 0) << quit.error;
	EXPECT_NE(quit.output.find("\"result\" (B_BOOL_TYPE) : true"), std::string::npos);
	// The tool's own success isn't enough: the peer process must also end, with exit code 0.
	EXPECT_EQ(fPeer.Wait(), 0);
}


TEST_F(ScriptToolTest, EveryKindOfValueTravelsAndIsPrintedWithItsType)
{
	// Untyped words get their type from their form: 42 becomes int32, 1.5 float, hello a string.
	// Naming the type overrides that, so string(12) stays text. The last three sit on the limits
	// of their types.
	ToolRun run = Run(
		{ "remote_peer", "echo", "with", "a=int8(-3)", "and", "b=int16(300)", "and", "c=42", "and",
			"d=int64(-5000000000)", "and", "e=1.5", "and", "f=double(2.25)", "and", "g=true", "and",
			"h=BPoint(3, 4)", "and", "i=BRect(1, 2, 3, 4)", "and", "j=hello", "and", "k=string(12)",
			"and", "l=int8(127)", "and", "m=int16(-32768)", "and", "n=int32(0x7fffffff)" });
	ASSERT_EQ(run.exitCode, 0) << run.error;
	const char* const kLines[] = {
		"Reply BMessage('ech!')",
		"\"a\" (B_INT8_TYPE) : -3",
		"\"b\" (B_INT16_TYPE) : 300",
		"\"c\" (B_INT32_TYPE) : 42 (0x0000002a)",
		"\"d\" (B_INT64_TYPE) : -5000000000",
		"\"e\" (B_FLOAT_TYPE) : 1.5",
		"\"f\" (B_DOUBLE_TYPE) : 2.25",
		"\"g\" (B_BOOL_TYPE) : true",
		"\"h\" (B_POINT_TYPE) : BPoint(3, 4)",
		"\"i\" (B_RECT_TYPE) : BRect(1, 2, 3, 4)",
		"\"j\" (B_STRING_TYPE) : \"hello\"",
		"\"k\" (B_STRING_TYPE) : \"12\"",
		"\"l\" (B_INT8_TYPE) : 127",
		"\"m\" (B_INT16_TYPE) : -32768",
		"\"n\" (B_INT32_TYPE) : 2147483647",
	};
	// Each line is looked up on its own, so neither order nor extra output is checked.
	for (const char* line : kLines)
		EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
}
