#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <Application.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Roster.h>

#include "MessageTransport.h"
#include "RemoteConnection.h"
#include "RemoteTest.h"
#include "WaitUntil.h"


using BPrivate::RemoteConnection;


namespace {

// Differs from kPeerSignature, so a messenger made from the peer's signature cannot resolve to
// this process.
const char* const kTestSignature = "application/x-vnd.vix2-remote-test";


int32
Int32Of(const BMessage& message, const char* name, int32 otherwise)
{
	// Read only when the lookup succeeds. Callers pass a default that differs from what they
	// expect, such as -1 for a team, so a missing field fails the check.
	int32 value;
	return message.FindInt32(name, &value) == B_OK ? value : otherwise;
}


bool
BoolOf(const BMessage& message, const char* name, bool otherwise)
{
	bool value;
	return message.FindBool(name, &value) == B_OK ? value : otherwise;
}


BRect
RectOf(const BMessage& message, const char* name, BRect otherwise)
{
	BRect value;
	return message.FindRect(name, &value) == B_OK ? value : otherwise;
}


// A looper of this process that the peer calls back or answers.
class Callee : public BLooper {
public:
	Callee()
		: BLooper("callee"),
		  fReplyCount(create_sem(0, "callee replies"))
	{
	}

	// Runs as part of Quit(), which destroys the looper, so the semaphore lives as long as
	// messages can be handled.
	~Callee() override { delete_sem(fReplyCount); }

	void MessageReceived(BMessage* message) override
	{
		// The peer's 'call' handler sends this while the test thread is still blocked in
		// SendMessage. The team lets the test see which process answered.
		if (message->what == 'ping') {
			BMessage pong('pong');
			pong.AddInt32("team", getpid());
			message->SendReply(&pong);
		} else if (message->what == 'pong') {
			{
				// Held only while the queue changes; the semaphore is released after the lock is
				// gone, so a woken reader does not run straight into it.
				std::lock_guard<std::mutex> lock(fLock);
				fReplies.push_back(*message);
			}
			// Released after the push, so each unit stands for a queued reply and front() in
			// TakeReply() has one to return.
			release_sem(fReplyCount);
		} else
			BLooper::MessageReceived(message);
	}

	// The next reply that came, or false when none comes in time.
	bool TakeReply(BMessage* reply)
	{
		// The wait happens outside fLock, otherwise the looper thread could not queue the reply
		// being waited for.
		if (acquire_sem_etc(fReplyCount, 1, B_RELATIVE_TIMEOUT, PeerProcess::kPatience) != B_OK)
			return false;
		std::lock_guard<std::mutex> lock(fLock);
		*reply = fReplies.front();
		fReplies.pop_front();
		return true;
	}

private:
	sem_id fReplyCount;
	std::mutex fLock;
	// Filled by the looper's thread and emptied by the test's thread, in order of arrival.
	std::deque<BMessage> fReplies;
};


class RemoteMessagingTest : public RemoteTest {
protected:
	void SetUp() override
	{
		// The private runtime folder has to be in place first, because the application registers
		// itself there when it is constructed.
		RemoteTest::SetUp();
		// This process must be reachable for replies sent to its handlers.
		fApplication = std::make_unique<BApplication>(kTestSignature);
		ASSERT_EQ(fApplication->InitCheck(), B_OK);
		fCallee = new Callee;
		// Starts the looper's own thread. The application's loop is not run, so Callee is what
		// handles messages in this process.
		fCallee->Run();
	}

	void TearDown() override
	{
		// Quit() must be called with the looper locked. It also deletes the looper, so there is no
		// delete for fCallee.
		fCallee->Lock();
		fCallee->Quit();
		// The application goes before the runtime folder, since its destructor unregisters it
		// there.
		fApplication.reset();
		RemoteTest::TearDown();
	}

	// Shows that the peer still serves others after a fault. A failing ASSERT_EQ leaves only this
	// helper, and the calling test goes on.
	void ExpectPeerAnswers(const char* signature = kPeerSignature)
	{
		BMessenger peer(signature);
		BMessage reply;
		ASSERT_EQ(peer.SendMessage('ping', &reply), B_OK);
		EXPECT_EQ(reply.what, uint32('pong'));
	}

	std::unique_ptr<BApplication> fApplication;
	// Not owned: the looper deletes itself when TearDown() quits it.
	Callee* fCallee = nullptr;
};

}


TEST_F(RemoteMessagingTest, ARequestIsAnsweredAcrossProcessesWithEveryKindOfField)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	status_t status;
	BMessenger messenger(kPeerSignature, -1, &status);
	ASSERT_EQ(status, B_OK);
	EXPECT_EQ(messenger.Team(), peer.Pid());
	EXPECT_FALSE(messenger.IsTargetLocal());
	EXPECT_TRUE(messenger.IsValid());
	EXPECT_EQ(BMessenger(nullptr, peer.Pid()), messenger);

	BMessage reply;
	ASSERT_EQ(messenger.SendMessage('ping', &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('pong'));
	EXPECT_TRUE(reply.IsReply());
	int32 team = -1;
	EXPECT_EQ(reply.FindInt32("team", &team), B_OK);
	EXPECT_EQ(team, peer.Pid());
	EXPECT_TRUE(BoolOf(reply, "remote", false));
	EXPECT_TRUE(reply.IsSourceRemote());

	BMessage inner('innr');
	inner.AddString("text", "inside");
	BMessage echo('echo');
	echo.AddInt8("int8", -8);
	echo.AddInt16("int16", -16);
	echo.AddInt32("int32", -32);
	echo.AddInt64("int64", -64);
	echo.AddUInt32("uint32", 32);
	echo.AddFloat("float", 1.5f);
	echo.AddDouble("double", 2.25);
	echo.AddBool("bool", true);
	echo.AddString("string", "caf\xc3\xa9");
	echo.AddString("string", "");
	echo.AddRect("rect", BRect(1, 2, 3, 4));
	echo.AddPoint("point", BPoint(5, 6));
	echo.AddMessage("message", &inner);
	echo.AddMessenger("messenger", BMessenger(fCallee));
	const char raw[] = { 0, 1, 2, 3 };
	echo.AddData("raw", B_RAW_TYPE, raw, sizeof(raw), false);
	ASSERT_EQ(messenger.SendMessage(&echo, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32('ech!'));
	reply.what = echo.what;
	std::vector<char> sent(echo.FlattenedSize());
	std::vector<char> received(reply.FlattenedSize());
	echo.Flatten(sent.data(), sent.size());
	reply.Flatten(received.data(), received.size());
	EXPECT_EQ(sent, received);
}


TEST_F(RemoteMessagingTest, RepliesFindTheirWayBackInBothDirections)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	BMessenger messenger(kPeerSignature);

	// The peer calls this process while this process waits for its reply.
	BMessage call('call');
	call.AddMessenger("caller", BMessenger(fCallee));
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(&call, &reply), B_OK);
	BMessage answer;
	ASSERT_EQ(reply.FindMessage("answer", &answer), B_OK);
	EXPECT_EQ(answer.what, uint32('pong'));
	EXPECT_EQ(Int32Of(answer, "team", -1), getpid());

	// A message handled without an answer tells the waiting sender so; an
	// answer that no frame holds, that it failed.
	ASSERT_EQ(messenger.SendMessage('drop', &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_NO_REPLY));
	BMessage big('big!');
	EXPECT_EQ(messenger.SendMessage(&big, &reply, B_INFINITE_TIMEOUT, 10000000), B_BAD_VALUE);

	// An asynchronous message whose reply goes to a handler here.
	BMessage ping('ping');
	ASSERT_EQ(messenger.SendMessage(&ping, fCallee), B_OK);
	BMessage pong;
	ASSERT_TRUE(fCallee->TakeReply(&pong));
	EXPECT_EQ(Int32Of(pong, "team", -1), peer.Pid());
	EXPECT_TRUE(pong.IsSourceRemote());
}


TEST_F(RemoteMessagingTest, ATargetThatNeverAnswersTimesOut)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	BMessenger messenger(kPeerSignature);
	BMessage mute('mute');
	BMessage reply;
	EXPECT_EQ(messenger.SendMessage(&mute, &reply, B_INFINITE_TIMEOUT, 200000), B_TIMED_OUT);
	// The connection is as good as before.
	ExpectPeerAnswers();

	// A target that goes while a sender waits for it fails the wait at once.
	status_t waited = B_OK;
	std::thread sender([&] {
		BMessage held('mute');
		BMessage lost;
		waited = messenger.SendMessage(&held, &lost, B_INFINITE_TIMEOUT, 20000000);
	});
	// Answered after it, so the peer holds the first.
	ExpectPeerAnswers();
	bigtime_t killed = system_time();
	peer.Kill(SIGKILL);
	sender.join();
	EXPECT_EQ(waited, B_BAD_PORT_ID);
	EXPECT_LT(system_time() - killed, bigtime_t(10000000));
}


TEST_F(RemoteMessagingTest, AMessageToAProgramOrLooperThatHasGoneFails)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer, REMOTE_PEER, "--window"));
	BMessenger application(kPeerSignature);

	// A looper that has gone in a program that runs on.
	BMessage get(B_GET_PROPERTY);
	// Specifiers work as a stack: the one added last is resolved first, so this asks window 0 for
	// its messenger.
	get.AddSpecifier("Messenger");
	get.AddSpecifier("Window", int32(0));
	BMessage reply;
	ASSERT_EQ(application.SendMessage(&get, &reply), B_OK);
	BMessenger window;
	ASSERT_EQ(reply.FindMessenger("result", &window), B_OK);
	EXPECT_EQ(window.Team(), peer.Pid());
	ASSERT_EQ(window.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	// The window answers before its thread has ended.
	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Window");
	WaitUntil([&] {
		// The default of -1 keeps a reply without a result from passing as a count of zero.
		return application.SendMessage(&count, &reply) == B_OK && Int32Of(reply, "result", -1) == 0;
	});
	// The program still runs, so this error concerns the looper alone.
	EXPECT_EQ(window.SendMessage('ping', &reply), B_BAD_PORT_ID);

	// A program that has gone.
	ASSERT_EQ(application.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	// Waiting for the exit makes sure the process has ended before the next sends.
	EXPECT_EQ(peer.Wait(), 0);
	EXPECT_EQ(application.SendMessage('ping', &reply), B_BAD_PORT_ID);
	EXPECT_EQ(application.SendMessage('ping'), B_BAD_PORT_ID);
	EXPECT_FALSE(application.IsValid());
}


TEST_F(RemoteMessagingTest, ScriptingReachesTheWindowsOfAnotherProgram)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer, REMOTE_PEER, "--window"));
	BMessenger application(kPeerSignature);
	BMessage reply;

	BMessage count(B_COUNT_PROPERTIES);
	count.AddSpecifier("Window");
	ASSERT_EQ(application.SendMessage(&count, &reply), B_OK);
	EXPECT_EQ(Int32Of(reply, "result", -1), 1);

	BMessage get(B_GET_PROPERTY);
	get.AddSpecifier("Frame");
	get.AddSpecifier("Window", int32(0));
	ASSERT_EQ(application.SendMessage(&get, &reply), B_OK);
	// The frame the peer gave its window. Both edges are included, so it covers 200 by 100 pixels.
	EXPECT_EQ(RectOf(reply, "result", BRect()), BRect(50, 60, 249, 159));

	BMessage set(B_SET_PROPERTY);
	set.AddSpecifier("Frame");
	// Addressed by title here and by index in the other requests, so both kinds of specifier are
	// used.
	set.AddSpecifier("Window", "Peer");
	set.AddRect("data", BRect(100, 110, 419, 349));
	ASSERT_EQ(application.SendMessage(&set, &reply), B_OK);
	EXPECT_EQ(Int32Of(reply, "error", B_ERROR), B_OK);
	// The same request as before, now expected to return the new frame.
	ASSERT_EQ(application.SendMessage(&get, &reply), B_OK);
	EXPECT_EQ(RectOf(reply, "result", BRect()), BRect(100, 110, 419, 349));

	BMessage missing(B_GET_PROPERTY);
	missing.AddSpecifier("Frame");
	missing.AddSpecifier("Window", int32(5));
	ASSERT_EQ(application.SendMessage(&missing, &reply), B_OK);
	EXPECT_EQ(reply.what, uint32(B_MESSAGE_NOT_UNDERSTOOD));
	// Only index 0 exists. With B_OK as the default, a reply without an error code would fail
	// here.
	EXPECT_EQ(Int32Of(reply, "error", B_OK), B_BAD_INDEX);
}


TEST_F(RemoteMessagingTest, ABadPeerCostsOnlyItsOwnConnection)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));

	struct Case {
		const char* name;
		std::string bytes;
		bool hangUp;
		const char* complaint;
	};
	const Case kCases[] = {
		{ "a frame claiming 4 GiB", std::string("\xff\xff\xff\xff", 4), false,
			"a frame of 4294967295 bytes" },
		{ "an empty frame", std::string(4, '\0'), false, "a frame of 0 bytes" },
		{ "a body that is no message", std::string("\x08\0\0\0garbage!", 12), false,
			"a malformed frame" },
		{ "a peer that goes mid-frame", std::string("\x40\0\0\0V2MF", 8), true,
			"went away in the middle of a frame" },
		{ "a peer that stalls mid-frame", std::string("\x40\0\0\0V2MF", 8), false,
			"stopped in the middle of a frame" },
	};
	int complaints = 0;
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.name);
		int connection = ConnectTo(peer.Pid());
		ASSERT_GE(connection, 0);
		ASSERT_EQ(send(connection, test.bytes.data(), test.bytes.size(), MSG_NOSIGNAL),
			ssize_t(test.bytes.size()));
		if (test.hangUp)
			close(connection);
		EXPECT_TRUE(peer.WaitForError(test.complaint)) << peer.ErrorOutput();
		if (!test.hangUp) {
			char byte;
			EXPECT_EQ(recv(connection, &byte, 1, 0), 0) << "the peer must hang up";
			close(connection);
		}
		complaints++;
		size_t lines = 0;
		for (size_t at = 0; (at = peer.ErrorOutput().find("dropped", at)) != std::string::npos;
			 at++)
			lines++;
		EXPECT_EQ(lines, size_t(complaints)) << "one line for each";
		ExpectPeerAnswers();
	}
}


TEST_F(RemoteMessagingTest, AConnectionFromAnotherUserIsRefused)
{
	if (getuid() != 0)
		GTEST_SKIP() << "connecting as another user needs root";
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	std::string socketPath = fFolder + "/" + std::to_string(peer.Pid()) + ".sock";

	// Past what the file system already keeps out, so that only the check
	// of the peer's credentials is left to refuse it.
	ASSERT_EQ(chmod(fBase.c_str(), 0711), 0);
	// Mode 0711 lets other users pass through the folder without listing it; the socket itself
	// needs write permission for a connect.
	ASSERT_EQ(chmod(fFolder.c_str(), 0711), 0);
	ASSERT_EQ(chmod(socketPath.c_str(), 0777), 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
	BMessage ping('ping');
	std::vector<char> frame;
	pid_t child = fork();
	if (child == 0) {
		// The group goes first, because a process that has given up root may no longer change it.
		// The child leaves through _exit, so it runs none of the test program's cleanup, and its
		// code tells which step failed.
		if (setgid(65534) != 0 || setuid(65534) != 0)
			_exit(2);
		int connection = socket(AF_UNIX, SOCK_STREAM, 0);
		if (connect(connection, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)) != 0)
			_exit(3);
		// Refused: the peer hangs up without a word. Let in, it would wait
		// for a frame and say nothing either, until this gives up.
		struct timeval patience = { 10, 0 };
		setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
		char byte;
		// A closed connection gives 0 and success; a timeout gives -1 and exit code 4.
		_exit(recv(connection, &byte, 1, 0) == 0 ? 0 : 4);
	}
	int status = -1;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	chmod(fBase.c_str(), 0700);
	chmod(fFolder.c_str(), 0700);
	chmod(socketPath.c_str(), 0600);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	EXPECT_TRUE(peer.WaitForError("refused a connection from uid 65534")) << peer.ErrorOutput();
	ExpectPeerAnswers();
}


TEST_F(RemoteMessagingTest, ASocketUnderATeamsNameThatAnotherProcessHoldsIsRefused)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	BMessenger messenger(kPeerSignature);
	ASSERT_TRUE(messenger.IsValid());

	// The peer's socket is taken over by one that this process listens on.
	std::string path = fFolder + "/" + std::to_string(peer.Pid()) + ".sock";
	ASSERT_EQ(unlink(path.c_str()), 0);
	int impostor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ASSERT_GE(impostor, 0);
	struct sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
	ASSERT_EQ(bind(impostor, reinterpret_cast<struct sockaddr*>(&address), sizeof(address)), 0);
	ASSERT_EQ(listen(impostor, 4), 0);

	EXPECT_EQ(messenger.SendMessage('ping'), B_NOT_ALLOWED);
	// It was let connect, then hung up on without a byte.
	int connection = accept4(impostor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
	ASSERT_GE(connection, 0);
	char byte;
	EXPECT_EQ(recv(connection, &byte, 1, MSG_DONTWAIT), 0) << "nothing is delivered";
	close(connection);
	close(impostor);
}


// Sending never waits for the peer: the frame is queued, and a peer that
// leaves it half taken in loses the connection after its time.
TEST_F(RemoteMessagingTest, ASenderNeverWaitsForAPeerThatTakesNothingIn)
{
	PeerProcess peer;
	ASSERT_TRUE(StartPeer(peer));
	BMessenger messenger(kPeerSignature);
	ExpectPeerAnswers();
	BPrivate::MessageTransport& transport = BPrivate::MessageTransport::Default();
	size_t connections = transport.CountConnections();

	// Bigger than what the socket holds, so that it stays half sent.
	BMessage big('blob');
	std::vector<char> bytes(2 * 1024 * 1024, 'x');
	big.AddData("bytes", B_RAW_TYPE, bytes.data(), bytes.size());
	peer.Kill(SIGSTOP);
	bigtime_t start = system_time();
	EXPECT_EQ(messenger.SendMessage(&big), B_OK);
	// The queue holds that much already: a sender that gives room a tenth
	// of a second gets none.
	EXPECT_EQ(messenger.SendMessage(&big, (BHandler*)nullptr, 100000), B_TIMED_OUT);
	EXPECT_LT(system_time() - start, bigtime_t(RemoteConnection::kPeerTimeout));

	WaitUntil([&] { return transport.CountConnections() < connections; });
	EXPECT_GE(system_time() - start, RemoteConnection::kPeerTimeout - 500000);
	peer.Kill(SIGCONT);

	// The half frame costs the peer that connection; a new one works.
	EXPECT_TRUE(peer.WaitForError("went away in the middle of a frame")) << peer.ErrorOutput();
	ExpectPeerAnswers();
}


TEST_F(RemoteMessagingTest, ABroadcastReachesEveryRunningApplication)
{
	PeerProcess first;
	PeerProcess second;
	ASSERT_TRUE(StartPeer(first));
	ASSERT_TRUE(StartPeer(second));

	BMessage ping('ping');
	ASSERT_EQ(be_roster->Broadcast(&ping, BMessenger(fCallee)), B_OK);
	// A set, because the two answers may come in either order. Two answers from the same peer
	// would leave one element and fail the comparison.
	std::set<int32> answered;
	// This process's own application, whose loop does not run, answers
	// nothing.
	for (int i = 0; i < 2; i++) {
		BMessage pong;
		ASSERT_TRUE(fCallee->TakeReply(&pong));
		answered.insert(Int32Of(pong, "team", -1));
	}
	EXPECT_EQ(answered, (std::set<int32> { first.Pid(), second.Pid() }));
}
