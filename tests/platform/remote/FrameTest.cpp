#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>

#include "FrameBudget.h"
#include "FrameQueue.h"
#include "FrameReader.h"
#include "MessageFrame.h"
#include "RemoteConnection.h"
#include "ReplySlot.h"


using BPrivate::FrameBody;
using BPrivate::FrameBudget;
using BPrivate::FrameQueue;
using BPrivate::FrameReader;
using BPrivate::MessageFrame;
using BPrivate::RemoteConnection;
using BPrivate::ReplySlot;


namespace {

// Lays the length out as four bytes in the machine's own byte order.
std::vector<char>
LengthOf(uint32 length)
{
	std::vector<char> bytes(4);
	memcpy(bytes.data(), &length, 4);
	return bytes;
}


// Gives messages a form that can be compared byte by byte, and supplies frame bodies that
// MessageFrame would not write itself.
std::vector<char>
Flattened(const BMessage& message)
{
	std::vector<char> bytes(message.FlattenedSize());
	message.Flatten(bytes.data(), bytes.size());
	return bytes;
}


// The kind is left at its default, so the round trip test covers that one through this frame.
MessageFrame
SampleRequest()
{
	MessageFrame frame;
	frame.targetPort = 7;
	frame.targetToken = -2;
	frame.serial = 42;
	frame.replyPort = 3;
	frame.replyToken = 9;
	frame.replyTeam = 1234;
	frame.message.what = B_GET_PROPERTY;
	frame.message.AddSpecifier("Frame");
	frame.message.AddSpecifier("Window", int32(0));
	return frame;
}

}


TEST(FrameReaderTest, LengthsOutsideTheBoundAreRefusedBeforeAnythingIsSetAside)
{
	struct Case {
		uint32 length;
		status_t expected;
	};
	const Case kCases[] = {
		{ 0xffffffff, B_BAD_DATA },
		{ FrameReader::kMaxFrameSize + 1, B_BAD_DATA },
		{ 0, B_BAD_DATA },
		{ FrameReader::kMaxFrameSize, B_WOULD_BLOCK },
		{ 1, B_WOULD_BLOCK },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.length);
		FrameReader reader;
		std::vector<char> header = LengthOf(test.length);
		reader.Append(header.data(), header.size());
		FrameBody frame;
		EXPECT_EQ(reader.Next(&frame), test.expected);
		// A long frame's memory is taken as its bytes come, not before.
		EXPECT_LT(reader.MemoryInUse(), size_t(64));
		if (test.expected == B_BAD_DATA) {
			EXPECT_EQ(reader.RefusedLength(), test.length);
			// Nothing after a refused length is read as a frame.
			std::vector<char> more = LengthOf(1);
			more.push_back('x');
			reader.Append(more.data(), more.size());
			EXPECT_EQ(reader.Next(&frame), B_BAD_DATA);
		}
	}
}


TEST(FrameReaderTest, WhatCameWithARefusedLengthIsLetGo)
{
	FrameReader reader;
	std::vector<char> bytes = LengthOf(0xffffffff);
	bytes.resize(bytes.size() + 256 * 1024, 'x');
	EXPECT_EQ(reader.Append(bytes.data(), bytes.size()), B_BAD_DATA);
	FrameBody frame;
	EXPECT_EQ(reader.Next(&frame), B_BAD_DATA);
	EXPECT_EQ(reader.MemoryInUse(), size_t(0));
	EXPECT_EQ(reader.Append(bytes.data(), bytes.size()), B_BAD_DATA)
		<< "nothing is taken in after it";
	EXPECT_EQ(reader.MemoryInUse(), size_t(0));
}


TEST(FrameReaderTest, FramesComeOutWholeHoweverTheBytesArrive)
{
	std::vector<char> first;
	std::vector<char> second;
	MessageFrame request = SampleRequest();
	ASSERT_EQ(request.Write(&first), B_OK);
	request.serial = 43;
	ASSERT_EQ(request.Write(&second), B_OK);
	std::vector<char> stream = first;
	stream.insert(stream.end(), second.begin(), second.end());

	// One byte at a time.
	FrameReader trickle;
	std::vector<std::vector<char>> frames;
	FrameBody frame;
	for (char byte : stream) {
		EXPECT_EQ(trickle.Append(&byte, 1), B_OK);
		while (trickle.Next(&frame) == B_OK)
			frames.emplace_back(frame.Data(), frame.Data() + frame.Size());
	}
	ASSERT_EQ(frames.size(), 2u);
	EXPECT_FALSE(trickle.IsInFrame());

	// All at once.
	FrameReader flood;
	flood.Append(stream.data(), stream.size());
	ASSERT_EQ(flood.Next(&frame), B_OK);
	EXPECT_EQ(std::vector<char>(frame.Data(), frame.Data() + frame.Size()), frames[0]);
	ASSERT_EQ(flood.Next(&frame), B_OK);
	EXPECT_EQ(std::vector<char>(frame.Data(), frame.Data() + frame.Size()), frames[1]);
	EXPECT_EQ(flood.Next(&frame), B_WOULD_BLOCK);

	MessageFrame read;
	ASSERT_EQ(read.Read(frames[1].data(), frames[1].size()), B_OK);
	EXPECT_EQ(read.serial, 43);
}


// The unfinished frames of all readers share one budget: the reader whose
// bytes would pass it breaks and gives back what it held; a frame that
// comes whole gives back its share.
TEST(FrameReaderTest, UnfinishedFramesTogetherStayWithinTheirBudget)
{
	const size_t kPage = size_t(sysconf(_SC_PAGESIZE));
	FrameBudget budget(1024 * 1024);
	std::vector<char> chunk(256 * 1024, 'x');
	std::vector<char> header = LengthOf(FrameReader::kMaxFrameSize);

	FrameReader first(FrameReader::kMaxFrameSize, &budget);
	ASSERT_EQ(first.Append(header.data(), header.size()), B_OK);
	EXPECT_EQ(budget.InUse(), 0u) << "announcing a length costs nothing";
	for (int i = 0; i < 3; i++)
		ASSERT_EQ(first.Append(chunk.data(), chunk.size()), B_OK);
	EXPECT_EQ(budget.InUse(), 3 * chunk.size());
	EXPECT_EQ(first.MemoryInUse(), 3 * chunk.size());

	FrameReader second(FrameReader::kMaxFrameSize, &budget);
	ASSERT_EQ(second.Append(header.data(), header.size()), B_OK);
	ASSERT_EQ(second.Append(chunk.data(), 1), B_OK);
	EXPECT_EQ(budget.InUse(), 3 * chunk.size() + kPage);
	EXPECT_EQ(second.Append(chunk.data(), chunk.size()), B_NO_MEMORY);
	EXPECT_EQ(budget.InUse(), 3 * chunk.size());
	EXPECT_EQ(second.MemoryInUse(), 0u);
	FrameBody frame;
	EXPECT_EQ(second.Next(&frame), B_NO_MEMORY);
	EXPECT_EQ(second.Append(header.data(), header.size()), B_NO_MEMORY)
		<< "a broken stream takes nothing more";

	// A short frame beside them is not charged at all.
	FrameReader third(FrameReader::kMaxFrameSize, &budget);
	std::vector<char> small = LengthOf(3);
	for (char letter : std::string("abc"))
		small.push_back(letter);
	ASSERT_EQ(third.Append(small.data(), small.size()), B_OK);
	ASSERT_EQ(third.Next(&frame), B_OK);
	EXPECT_EQ(std::string(frame.Data(), frame.Size()), "abc");
	EXPECT_EQ(budget.InUse(), 3 * chunk.size());

	first.Reset();
	EXPECT_EQ(budget.InUse(), 0u);
	{
		FrameReader last(FrameReader::kMaxFrameSize, &budget);
		ASSERT_EQ(last.Append(header.data(), header.size()), B_OK);
		ASSERT_EQ(last.Append(chunk.data(), chunk.size()), B_OK);
	}
	EXPECT_EQ(budget.InUse(), 0u) << "a reader that goes gives back what it held";
}


// Frames go out in order as the socket takes them; a queue that is full
// (by frames or by bytes) refuses more, and both a full queue and a frame
// half taken in start the peer's deadline.
TEST(FrameQueueTest, BoundedAndWrittenInOrderAsThePeerReads)
{
	const bigtime_t kPatience = 5000000;
	struct Case {
		size_t frameSize;
		size_t bound;
	};
	const Case kCases[] = {
		{ 100, FrameQueue::kMaxFrames },
		{ 20000, (FrameQueue::kMaxBytes + 19999) / 20000 },
	};
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.frameSize);
		int sockets[2];
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sockets), 0);
		// Far less than the queue holds, so that a long frame stays half
		// written.
		int small = 8192;
		setsockopt(sockets[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
		FrameQueue queue;
		EXPECT_EQ(queue.Deadline(kPatience), B_INFINITE_TIMEOUT);
		size_t pushed = 0;
		while (queue.Push(std::vector<char>(test.frameSize, char(pushed)), 10))
			pushed++;
		EXPECT_EQ(pushed, test.bound);
		EXPECT_TRUE(queue.IsFull());
		EXPECT_EQ(queue.Deadline(kPatience), 10 + kPatience);

		// The peer takes nothing in: what the socket holds goes. Short frames
		// go whole, and room is made; a long one is cut off half-way, and
		// the queue stays full.
		bool longFrames = test.frameSize > 10000;
		EXPECT_EQ(queue.WriteTo(sockets[0], 20), B_WOULD_BLOCK);
		EXPECT_EQ(queue.IsMidFrame(), longFrames);
		EXPECT_EQ(queue.IsFull(), longFrames);
		EXPECT_EQ(queue.Deadline(kPatience), longFrames ? 10 + kPatience : B_INFINITE_TIMEOUT);

		// It reads everything: every byte arrives once, in order.
		std::vector<char> received;
		while (true) {
			char buffer[65536];
			ssize_t got = recv(sockets[1], buffer, sizeof(buffer), 0);
			if (got > 0)
				received.insert(received.end(), buffer, buffer + got);
			status_t status = queue.WriteTo(sockets[0], 30);
			if (status == B_OK && got <= 0)
				break;
			ASSERT_TRUE(status == B_OK || status == B_WOULD_BLOCK);
		}
		ASSERT_EQ(received.size(), pushed * test.frameSize);
		for (size_t i = 0; i < received.size(); i++)
			ASSERT_EQ(received[i], char(i / test.frameSize)) << i;
		EXPECT_TRUE(queue.IsEmpty());
		EXPECT_EQ(queue.Deadline(kPatience), B_INFINITE_TIMEOUT);
		close(sockets[0]);
		close(sockets[1]);
	}

	// A frame half taken in has a deadline of its own; an empty queue takes
	// a frame over its byte bound; a broken socket is told apart from a
	// full one.
	int sockets[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sockets), 0);
	int small = 8192;
	setsockopt(sockets[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
	FrameQueue queue;
	EXPECT_TRUE(queue.Push(std::vector<char>(100000), 10));
	EXPECT_FALSE(queue.IsFull());
	EXPECT_EQ(queue.WriteTo(sockets[0], 20), B_WOULD_BLOCK);
	EXPECT_TRUE(queue.IsMidFrame());
	EXPECT_EQ(queue.Deadline(kPatience), 20 + kPatience);
	queue.Clear();
	EXPECT_TRUE(queue.Push(std::vector<char>(FrameQueue::kMaxBytes + 1), 40));
	EXPECT_FALSE(queue.Push(std::vector<char>(1), 40));
	close(sockets[1]);
	EXPECT_EQ(queue.WriteTo(sockets[0], 50), B_IO_ERROR);
	close(sockets[0]);
}


TEST(MessageFrameTest, EveryKindOfFrameIsReadBackAsItWasWritten)
{
	MessageFrame reply;
	reply.kind = MessageFrame::kReply;
	reply.serial = 5;
	reply.message.what = B_REPLY;
	reply.message.AddRect("result", BRect(1, 2, 3, 4));
	MessageFrame failure;
	failure.kind = MessageFrame::kFailure;
	failure.serial = 6;
	failure.status = B_BAD_PORT_ID;

	for (const MessageFrame& written : { SampleRequest(), reply, failure }) {
		std::vector<char> bytes;
		ASSERT_EQ(written.Write(&bytes), B_OK);
		FrameReader reader;
		reader.Append(bytes.data(), bytes.size());
		FrameBody body;
		ASSERT_EQ(reader.Next(&body), B_OK);
		MessageFrame read;
		ASSERT_EQ(read.Read(body.Data(), body.Size()), B_OK);
		EXPECT_EQ(read.kind, written.kind);
		EXPECT_EQ(read.targetPort, written.targetPort);
		EXPECT_EQ(read.targetToken, written.targetToken);
		EXPECT_EQ(read.serial, written.serial);
		EXPECT_EQ(read.replyPort, written.replyPort);
		EXPECT_EQ(read.replyToken, written.replyToken);
		EXPECT_EQ(read.replyTeam, written.replyTeam);
		EXPECT_EQ(read.status, written.status);
		EXPECT_EQ(Flattened(read.message), Flattened(written.message));
	}
}


TEST(MessageFrameTest, EnvelopesThatBreakTheRulesAreRefused)
{
	BMessage carried('ping');
	auto envelope = [&carried](uint32 kind) {
		BMessage message(kind);
		message.AddInt64("serial", 1);
		message.AddInt32("port", 3);
		message.AddInt32("token", -2);
		message.AddMessage("message", &carried);
		return message;
	};
	struct Case {
		const char* name;
		BMessage envelope;
	};
	std::vector<Case> cases;
	cases.push_back({ "an unknown kind", envelope('what') });
	BMessage noPort = envelope('send');
	noPort.RemoveName("port");
	cases.push_back({ "a message without its port", noPort });
	BMessage negative = envelope('send');
	negative.ReplaceInt64("serial", -1);
	cases.push_back({ "a negative serial", negative });
	BMessage unnumbered = envelope('rply');
	unnumbered.ReplaceInt64("serial", 0);
	cases.push_back({ "a reply to nothing", unnumbered });
	BMessage success = envelope('fail');
	success.AddInt32("status", B_OK);
	cases.push_back({ "a failure that is none", success });
	BMessage empty = envelope('send');
	empty.RemoveName("message");
	cases.push_back({ "nothing carried", empty });
	BMessage notMessage = envelope('send');
	notMessage.RemoveName("message");
	notMessage.AddString("message", "ping");
	cases.push_back({ "a carried message that is no message", notMessage });
	BMessage halfAddress = envelope('send');
	halfAddress.AddInt32("reply team", 4);
	cases.push_back({ "half a reply address", halfAddress });
	BMessage noTeam = envelope('send');
	noTeam.AddInt32("reply port", 5);
	noTeam.AddInt32("reply token", -2);
	noTeam.AddInt32("reply team", -1);
	cases.push_back({ "a reply address in no team", noTeam });

	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		std::vector<char> body = Flattened(test.envelope);
		MessageFrame frame;
		EXPECT_EQ(frame.Read(body.data(), body.size()), B_BAD_DATA);
	}
	const char garbage[] = "V2MF but not really";
	MessageFrame frame;
	EXPECT_EQ(frame.Read(garbage, sizeof(garbage)), B_BAD_DATA);
}


TEST(MessageFrameTest, AMessageTooBigForAFrameIsNotWritten)
{
	MessageFrame frame = SampleRequest();
	std::vector<char> bytes(FrameReader::kMaxFrameSize, 'x');
	frame.message.AddData("bytes", B_RAW_TYPE, bytes.data(), bytes.size());
	std::vector<char> written;
	EXPECT_EQ(frame.Write(&written), B_BAD_VALUE);
}


// One end of a socket pair as a connection, the other as its peer.
class RemoteConnectionTest : public testing::Test {
protected:
	void SetUp() override
	{
		int sockets[2];
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sockets), 0);
		fPeer = sockets[1];
		fConnection = std::make_shared<RemoteConnection>(sockets[0], 1, &fBudget, [] {});
	}

	void TearDown() override
	{
		fConnection.reset();
		close(fPeer);
	}

	// Reads what has come, counting the frames.
	void Read()
	{
		fConnection->ReadAvailable([this](RemoteConnection&, MessageFrame&) { fHandled++; });
	}

	void Send(const char* data, size_t size)
	{
		ASSERT_EQ(send(fPeer, data, size, 0), ssize_t(size));
	}

	FrameBudget fBudget;
	std::shared_ptr<RemoteConnection> fConnection;
	int fPeer = -1;
	size_t fHandled = 0;
};


// A frame's time runs from its own first byte, also when that came in the
// same read as the end of the frame before.
TEST_F(RemoteConnectionTest, AFrameBegunWhereTheLastEndedIsTimedFromThen)
{
	std::vector<char> frame;
	ASSERT_EQ(SampleRequest().Write(&frame), B_OK);
	size_t half = frame.size() / 2;

	Send(frame.data(), half);
	Read();
	bigtime_t firstBegun = fConnection->Deadline() - RemoteConnection::kPeerTimeout;
	snooze(50000);
	// The first frame's end and the second's start in one read.
	std::vector<char> joined(frame.begin() + half, frame.end());
	joined.insert(joined.end(), frame.begin(), frame.begin() + half);
	Send(joined.data(), joined.size());
	Read();
	EXPECT_EQ(fHandled, 1u);
	EXPECT_GE(fConnection->Deadline(), firstBegun + 50000 + RemoteConnection::kPeerTimeout);

	// Whole, it has no deadline.
	Send(frame.data() + half, frame.size() - half);
	Read();
	EXPECT_EQ(fHandled, 2u);
	EXPECT_EQ(fConnection->Deadline(), B_INFINITE_TIMEOUT);
	EXPECT_TRUE(fConnection->IsOpen());
}


// A peer that sends faster than its frames are read is read a share at a
// time, so that the transport's thread goes on to the other connections.
TEST_F(RemoteConnectionTest, AReadTakesAShareAndLeavesTheRestForTheNext)
{
	int room = 4 * 1024 * 1024;
	setsockopt(fPeer, SOL_SOCKET, SO_SNDBUF, &room, sizeof(room));
	std::vector<char> frame;
	ASSERT_EQ(SampleRequest().Write(&frame), B_OK);
	std::vector<char> flood;
	while (flood.size() < 1024 * 1024)
		flood.insert(flood.end(), frame.begin(), frame.end());
	Send(flood.data(), flood.size());
	size_t sent = flood.size() / frame.size();

	Read();
	EXPECT_GT(fHandled, 0u);
	EXPECT_LT(fHandled, sent / 2);
	for (int32 reads = 0; reads < 100 && fHandled < sent; reads++)
		Read();
	EXPECT_EQ(fHandled, sent);
	EXPECT_TRUE(fConnection->IsOpen());
}


// A connection that is closed (the application shuts its transport down)
// fails every reply still awaited on it at once, and sends no more.
TEST_F(RemoteConnectionTest, ClosingFailsTheRepliesAwaitedOnItAtOnce)
{
	auto slot = std::make_shared<ReplySlot>();
	fConnection->AddWaiter(slot);
	fConnection->Close();
	BMessage reply;
	bigtime_t start = system_time();
	EXPECT_EQ(slot->Wait(2000000, &reply), B_BAD_PORT_ID);
	EXPECT_LT(system_time() - start, bigtime_t(1000000));
	EXPECT_EQ(fConnection->Send(SampleRequest()), B_BAD_PORT_ID);
}
