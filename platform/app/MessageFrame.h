#ifndef VIX2_APP_MESSAGE_FRAME_H
#define VIX2_APP_MESSAGE_FRAME_H

#include <vector>

#include <Message.h>
#include <OS.h>

namespace BPrivate {

// What one frame between two applications carries: a message and where it
// goes, a reply to a message that was sent and waited for, or the news that
// such a message could not be delivered. The frame's body is an envelope
// message in the checked flattened form, the carried message a field of it.
class MessageFrame {
public:
	enum { kSend = 'send', kReply = 'rply', kFailure = 'fail' };

	MessageFrame();

	// The length-prefixed frame, or B_BAD_VALUE when it would be over the
	// frame bound.
	status_t Write(std::vector<char>* bytes) const;
	// One frame's body as FrameReader cut it out; B_BAD_DATA for anything
	// malformed or incomplete.
	status_t Read(const char* body, size_t size);

	uint32 kind;
	// kSend: the looper's port and the handler's token in the receiving
	// process.
	port_id targetPort;
	int32 targetToken;
	// kSend: nonzero when the sender waits for the reply; kReply and
	// kFailure: the number of the message answered.
	int64 serial;
	// kSend and kReply: where further replies go, when the sender named a
	// handler for them.
	port_id replyPort;
	int32 replyToken;
	team_id replyTeam;
	// kFailure: why the message was not delivered.
	status_t status;
	BMessage message;
};

}

#endif
