#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>

#include "FrameReader.h"
#include "MessageFrame.h"


using BPrivate::FrameReader;
using BPrivate::MessageFrame;


namespace {

std::vector<char>
LengthOf(uint32 length)
{
	std::vector<char> bytes(4);
	memcpy(bytes.data(), &length, 4);
	return bytes;
}


std::vector<char>
Flattened(const BMessage& message)
{
	std::vector<char> bytes(message.FlattenedSize());
	message.Flatten(bytes.data(), bytes.size());
	return bytes;
}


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
		std::vector<char> frame;
		EXPECT_EQ(reader.Next(&frame), test.expected);
		EXPECT_LT(reader.BufferedCapacity(), size_t(64));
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
	reader.Append(bytes.data(), bytes.size());
	std::vector<char> frame;
	EXPECT_EQ(reader.Next(&frame), B_BAD_DATA);
	EXPECT_LT(reader.BufferedCapacity(), size_t(64));
	reader.Append(bytes.data(), bytes.size());
	EXPECT_LT(reader.BufferedCapacity(), size_t(64)) << "nothing is taken in after it";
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
	std::vector<char> frame;
	for (char byte : stream) {
		trickle.Append(&byte, 1);
		while (trickle.Next(&frame) == B_OK)
			frames.push_back(frame);
	}
	ASSERT_EQ(frames.size(), 2u);
	EXPECT_FALSE(trickle.IsInFrame());

	// All at once.
	FrameReader flood;
	flood.Append(stream.data(), stream.size());
	ASSERT_EQ(flood.Next(&frame), B_OK);
	EXPECT_EQ(frame, frames[0]);
	ASSERT_EQ(flood.Next(&frame), B_OK);
	EXPECT_EQ(frame, frames[1]);
	EXPECT_EQ(flood.Next(&frame), B_WOULD_BLOCK);

	MessageFrame read;
	ASSERT_EQ(read.Read(frames[1].data(), frames[1].size()), B_OK);
	EXPECT_EQ(read.serial, 43);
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
		std::vector<char> body;
		ASSERT_EQ(reader.Next(&body), B_OK);
		MessageFrame read;
		ASSERT_EQ(read.Read(body.data(), body.size()), B_OK);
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
