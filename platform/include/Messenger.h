#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <OS.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

// An address of a handler in a looper, held as the looper's port and the
// handler's token so that it stays safe to use after either is gone: sends
// then fail with B_BAD_PORT_ID (looper gone) or are dropped at delivery
// (handler gone).
class BMessenger {
public:
	BMessenger();
	// The application looper of the running application with this
	// signature, in this process or another of the same user; with a team,
	// the application of that team (whose signature, when given, must
	// match).
	BMessenger(const char* signature, team_id team = -1, status_t* result = nullptr);
	// A handler (its looper is taken from it), or with a null handler the
	// looper's preferred handler.
	BMessenger(
		const BHandler* handler, const BLooper* looper = nullptr, status_t* result = nullptr);
	BMessenger(const BMessenger& other) = default;
	~BMessenger();

	BMessenger& operator=(const BMessenger& other) = default;

	status_t SetTo(const BHandler* handler, const BLooper* looper = nullptr);

	bool IsTargetLocal() const;
	// The handler, or null for a preferred-handler messenger; *looper gets
	// the looper in either case.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Asynchronous: the target's queue has no limit, so a send within this
	// process never waits; to another process the timeout bounds the wait
	// for the peer to take the message in.
	status_t SendMessage(uint32 command, BHandler* replyTo = nullptr) const;
	status_t SendMessage(BMessage* message, BHandler* replyTo = nullptr,
		bigtime_t timeout = B_INFINITE_TIMEOUT) const;
	status_t SendMessage(
		BMessage* message, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT) const;

	// Synchronous: waits for the reply. A target that deletes the message
	// without answering gives a reply of B_NO_REPLY; asking the looper whose
	// thread is calling gives B_MESSAGE_TO_SELF instead of a deadlock.
	status_t SendMessage(uint32 command, BMessage* reply) const;
	status_t SendMessage(BMessage* message, BMessage* reply,
		bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
		bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

	bool IsValid() const;
	team_id Team() const;

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }
	bool operator<(const BMessenger& other) const;

private:
	friend class BHandler;
	friend class BLooper;
	friend class BMessage;

	// A team of -1 is this one.
	BMessenger(port_id port, int32 token, team_id team = -1);
	bool _IsRemote() const;
	// Takes ownership of a message whose reply address is set already.
	status_t _Deliver(BMessage* message) const;
	status_t _SendAsync(
		const BMessage* message, const BMessenger& replyTo, bigtime_t timeout) const;

	port_id fPort;
	int32 fHandlerToken;
	team_id fTeam;
};

// Tokens that stand for no handler and for a looper's preferred handler.
enum { B_NULL_TOKEN = -1, B_PREFERRED_TOKEN = -2 };

#endif
