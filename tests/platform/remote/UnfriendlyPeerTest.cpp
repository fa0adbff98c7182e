// Programs of the same user that connect to a running application and
// misbehave as an unfriendly one would: each must cost its own connection
// at most, and the application goes on answering everyone else.

#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Roster.h>

#include "FrameBudget.h"
#include "FrameReader.h"
#include "MessageFrame.h"
#include "MessageTransport.h"
#include "RemoteConnection.h"
#include "RemoteTest.h"
#include "WaitUntil.h"

using BPrivate::FrameBudget;
using BPrivate::FrameReader;
using BPrivate::MessageFrame;
using BPrivate::MessageTransport;
using BPrivate::RemoteConnection;


namespace {

const size_t kMebibyte = 1024 * 1024;

// The thread sanitizer keeps several bytes of its own for each byte the
// program touches, until that memory goes.
#if defined(__SANITIZE_THREAD__)
const size_t kTouchedCost = 6;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
const size_t kTouchedCost = 6;
#else
const size_t kTouchedCost = 1;
#endif
#else
const size_t kTouchedCost = 1;
#endif


size_t
Occurrences(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}


// The resident memory of a process, in bytes.
size_t
ResidentMemory(pid_t pid)
{
	std::ifstream status("/proc/" + std::to_string(pid) + "/status");
	std::string line;
	while (std::getline(status, line)) {
		if (line.rfind("VmRSS:", 0) == 0)
			return size_t(std::stoul(line.substr(6))) * 1024;
	}
	return 0;
}


// Whether condition comes to hold within the patience a peer is given.
template <typename Condition>
bool
Eventually(Condition condition)
{
	bigtime_t deadline = system_time() + PeerProcess::kPatience;
	bool met = false;
	WaitUntil([&] {
		met = condition();
		return met || system_time() > deadline;
	});
	return met;
}


class UnfriendlyPeerTest : public RemoteTest {
protected:
	void SetUp() override
	{
		RemoteTest::SetUp();
		ASSERT_TRUE(StartPeer(fPeer));
		app_info info;
		ASSERT_EQ(be_roster->GetAppInfo(kPeerSignature, &info), B_OK);
		fPeerPort = info.port;
		// This process's own connection to the peer, which it keeps.
		ExpectAnswerWithin(bigtime_t(PeerProcess::kPatience));
	}

	void TearDown() override
	{
		MessageTransport::Default().Shutdown();
		RemoteTest::TearDown();
	}

	// A raw connection to the peer's socket, or -1.
	int Connect() { return ConnectTo(fPeer.Pid()); }

	// A 'ping' for the peer's application that waits for its answer.
	std::vector<char> PingFrame(int64 serial)
	{
		MessageFrame frame;
		frame.targetPort = fPeerPort;
		frame.targetToken = B_PREFERRED_TOKEN;
		frame.serial = serial;
		frame.message.what = 'ping';
		std::vector<char> bytes;
		EXPECT_EQ(frame.Write(&bytes), B_OK);
		return bytes;
	}

	void ExpectAnswerWithin(bigtime_t timeout)
	{
		BMessage ping('ping');
		BMessage reply;
		ASSERT_EQ(BMessenger(kPeerSignature).SendMessage(&ping, &reply, timeout, timeout), B_OK);
		EXPECT_EQ(reply.what, uint32('pong'));
	}

	// What the peer has written to its error stream by now.
	const std::string& PeerErrors()
	{
		fPeer.WaitForError("\x01", 2000);
		return fPeer.ErrorOutput();
	}

	int32 PeerConnections()
	{
		BMessage reply;
		EXPECT_EQ(BMessenger(kPeerSignature).SendMessage('cnt?', &reply), B_OK);
		int32 count = -1;
		reply.FindInt32("connections", &count);
		return count;
	}

	PeerProcess fPeer;
	port_id fPeerPort = -1;
};


// A peer asks and asks and never reads an answer: the answers it leaves
// unread fill its own queue only, everyone else is answered throughout, and
// after its time the peer loses its connection.
TEST_F(UnfriendlyPeerTest, APeerThatNeverReadsCostsOnlyItsOwnConnection)
{
	int greedy = Connect();
	ASSERT_GE(greedy, 0);
	int small = 4096;
	setsockopt(greedy, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
	std::vector<char> requests;
	for (int64 serial = 1; serial <= 3000; serial++) {
		std::vector<char> frame = PingFrame(serial);
		requests.insert(requests.end(), frame.begin(), frame.end());
	}
	ASSERT_EQ(
		send(greedy, requests.data(), requests.size(), MSG_NOSIGNAL), ssize_t(requests.size()));

	const char* kComplaint = "its queue full for 5 s";
	bigtime_t start = system_time();
	while (fPeer.ErrorOutput().find(kComplaint) == std::string::npos) {
		ExpectAnswerWithin(1000000);
		ASSERT_LT(system_time() - start, bigtime_t(PeerProcess::kPatience)) << fPeer.ErrorOutput();
		fPeer.WaitForError(kComplaint, 100000);
	}
	EXPECT_EQ(Occurrences(fPeer.ErrorOutput(), "dropped"), 1u) << fPeer.ErrorOutput();
	ExpectAnswerWithin(1000000);
	close(greedy);
}


// Many peers each send much of a long frame and stop: all their unfinished
// frames together stay within one budget, the connections whose bytes
// would pass it go, and the memory comes back when they close.
TEST_F(UnfriendlyPeerTest, StalledHalfFramesAreBoundedTogetherAndGiveTheirMemoryBack)
{
	const size_t kStalled = 200;
	const size_t kSent = kMebibyte;
	size_t before = ResidentMemory(fPeer.Pid());
	ASSERT_GT(before, 0u);

	std::vector<char> part(FrameReader::kLengthSize + kSent, 'x');
	uint32 length = FrameReader::kMaxFrameSize;
	memcpy(part.data(), &length, sizeof(length));
	std::vector<int> stalled;
	for (size_t i = 0; i < kStalled; i++) {
		int connection = Connect();
		ASSERT_GE(connection, 0);
		struct timeval patience = { 10, 0 };
		setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
		// The peer takes it all in, or drops the connection on the way.
		send(connection, part.data(), part.size(), MSG_NOSIGNAL);
		stalled.push_back(connection);
	}

	// Each connection is either let go or holds its part of the budget,
	// which takes only so many of them.
	size_t budget = FrameBudget::kDefaultLimit;
	size_t kept = 0;
	ASSERT_TRUE(Eventually([&] {
		kept = size_t(PeerConnections() - 1);
		return Occurrences(PeerErrors(), "past 16 MiB") + kept == kStalled;
	})) << PeerErrors();
	EXPECT_LE(kept, budget / kSent);
	EXPECT_GE(kept, budget / kSent - 1);
	size_t during = ResidentMemory(fPeer.Pid());
	EXPECT_LT(during, before + kTouchedCost * budget + 8 * kMebibyte)
		<< "before " << before << ", with the stalled frames " << during;

	for (int connection : stalled)
		close(connection);
	ASSERT_TRUE(Eventually([&] { return PeerConnections() == 1; }));
	size_t after = ResidentMemory(fPeer.Pid());
	EXPECT_LT(after, before + 4 * kMebibyte)
		<< "before " << before << ", with the stalled frames " << during << ", after " << after;
	ExpectAnswerWithin(1000000);
}


// A peer that sends a byte now and then, each gap well within the time a
// peer may pause, still has to finish its frame in time from its first
// byte on.
TEST_F(UnfriendlyPeerTest, AFrameThatTricklesInIsDroppedAtItsDeadline)
{
	int slow = Connect();
	ASSERT_GE(slow, 0);
	// Longer than it could trickle in before the peer's patience is out
	// three times over.
	std::vector<char> frame(1000, 'x');
	uint32 length = uint32(frame.size() - FrameReader::kLengthSize);
	memcpy(frame.data(), &length, sizeof(length));
	bigtime_t start = system_time();
	bool dropped = false;
	for (size_t sent = 0; sent < frame.size() && !dropped
		 && system_time() - start < 3 * RemoteConnection::kPeerTimeout;
		 sent++) {
		if (send(slow, &frame[sent], 1, MSG_NOSIGNAL) != 1)
			break;
		struct pollfd hangUp = { slow, POLLIN, 0 };
		dropped = poll(&hangUp, 1, 1000) > 0;
	}
	bigtime_t took = system_time() - start;
	char byte;
	ASSERT_TRUE(dropped) << "still connected after " << took << " µs";
	EXPECT_EQ(recv(slow, &byte, 1, 0), 0) << "the peer must hang up";
	// At the frame's deadline, not a gap's nor a later one.
	EXPECT_GE(took, RemoteConnection::kPeerTimeout - 500000);
	EXPECT_LT(took, RemoteConnection::kPeerTimeout + 2000000);
	EXPECT_TRUE(fPeer.WaitForError("stopped in the middle of a frame")) << fPeer.ErrorOutput();
	close(slow);
	ExpectAnswerWithin(1000000);
}


// Connections from other programs are bounded; each refused one says so,
// and a connection that closes makes room at once.
TEST_F(UnfriendlyPeerTest, ConnectionsAreBoundedAndForgottenWhenTheyClose)
{
	const size_t kTried = MessageTransport::kMaxIncoming + 44;
	std::vector<int> connections;
	for (size_t i = 0; i < kTried; i++) {
		int connection = Connect();
		ASSERT_GE(connection, 0);
		connections.push_back(connection);
	}
	// This process's own connection is one of those let in.
	size_t refused = kTried - (MessageTransport::kMaxIncoming - 1);
	ASSERT_TRUE(
		Eventually([&] { return Occurrences(PeerErrors(), "refused a connection") >= refused; }));
	EXPECT_EQ(PeerConnections(), int32(MessageTransport::kMaxIncoming));
	ExpectAnswerWithin(1000000);

	for (int connection : connections)
		close(connection);
	ASSERT_TRUE(Eventually([&] { return PeerConnections() == 1; }));
	connections.clear();
	for (size_t i = 0; i + 1 < MessageTransport::kMaxIncoming; i++)
		connections.push_back(Connect());
	ASSERT_TRUE(
		Eventually([&] { return PeerConnections() == int32(MessageTransport::kMaxIncoming); }));
	EXPECT_EQ(Occurrences(PeerErrors(), "refused a connection"), refused);
	for (int connection : connections)
		close(connection);
}

}
