/*
 * Turns a frame into a length-prefixed byte buffer and back, with a BMessage envelope as the
 * serialized form. Write picks the envelope's fields by kind; Read takes the body without its
 * prefix, resets the object and checks the fields that kind needs. Both use the same field names,
 * so a name changed in one must change in the other.
 */
#include "MessageFrame.h"

#include <string.h>

#include "FrameReader.h"


namespace BPrivate {


namespace {

const char* const kMessageField = "message";

}


MessageFrame::MessageFrame()
	: kind(kSend),
	  targetPort(-1),
	  targetToken(-1),
	  serial(0),
	  replyPort(-1),
	  replyToken(-1),
	  replyTeam(-1),
	  status(B_OK)
{
}


status_t
MessageFrame::Write(std::vector<char>* bytes) const
{
	BMessage envelope(kind);
	status_t status = B_OK;
	switch (kind) {
		case kSend:
			envelope.AddInt32("port", targetPort);
			envelope.AddInt32("token", targetToken);
			break;
		case kReply:
			break;
		case kFailure:
			envelope.AddInt32("status", this->status);
			break;
		default:
			return B_BAD_VALUE;
	}
	envelope.AddInt64("serial", serial);
	// A negative team means no reply handler was named, so all three fields are left out together.
	if (replyTeam >= 0) {
		envelope.AddInt32("reply port", replyPort);
		envelope.AddInt32("reply token", replyToken);
		envelope.AddInt32("reply team", replyTeam);
	}
	if (kind != kFailure)
		status = envelope.AddMessage(kMessageField, &message);
	if (status != B_OK)
		return status;

	ssize_t size = envelope.FlattenedSize();
	if (size <= 0 || size_t(size) > FrameReader::kMaxFrameSize)
		return B_BAD_VALUE;
	// The prefix counts the body alone: a 100-byte envelope gives a prefix of 100 and a buffer of
	// kLengthSize + 100 bytes.
	bytes->resize(FrameReader::kLengthSize + size);
	uint32 length = uint32(size);
	memcpy(bytes->data(), &length, sizeof(length));
	return envelope.Flatten(bytes->data() + FrameReader::kLengthSize, size);
}


status_t
MessageFrame::Read(const char* body, size_t size)
{
	BMessage envelope;
	if (envelope.Unflatten(body, ssize_t(size)) != B_OK)
		return B_BAD_DATA;
	*this = MessageFrame();
	kind = envelope.what;

	// Zero passes here for the sake of kSend, where it means no reply is awaited; the other kinds
	// reject it below.
	bool valid = envelope.FindInt64("serial", &serial) == B_OK && serial >= 0;
	switch (kind) {
		case kSend:
			valid = valid && envelope.FindInt32("port", &targetPort) == B_OK
				&& envelope.FindInt32("token", &targetToken) == B_OK;
			break;
		case kReply:
			valid = valid && serial > 0;
			break;
		case kFailure:
			valid = valid && serial > 0 && envelope.FindInt32("status", &status) == B_OK
				&& status < B_OK;
			break;
		default:
			valid = false;
			break;
	}
	if (valid && envelope.HasInt32("reply team")) {
		valid = envelope.FindInt32("reply team", &replyTeam) == B_OK && replyTeam >= 0
			&& envelope.FindInt32("reply port", &replyPort) == B_OK
			&& envelope.FindInt32("reply token", &replyToken) == B_OK;
	}
	if (valid && kind != kFailure)
		valid = envelope.FindMessage(kMessageField, &message) == B_OK;
	// A failed check leaves the fields read so far in place, so their values count only after
	// B_OK.
	return valid ? B_OK : B_BAD_DATA;
}


}
