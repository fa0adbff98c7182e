#ifndef _INVOKER_H
#define _INVOKER_H

#include <Messenger.h>

class BHandler;
class BLooper;
class BMessage;

// Something that sends a message to a target when it is used: the base of
// controls and menu items. The invoker owns its message.
class BInvoker {
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();

	// Takes the message (null for none), deleting the one it had.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	uint32 Command() const;

	// A handler with a null looper means the handler's own looper; a null
	// handler with a looper means that looper's preferred handler.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const;

	// Sends message, or a copy of the invoker's own when it is null, to the
	// target. B_BAD_VALUE without a message, B_BAD_PORT_ID without a target.
	virtual status_t Invoke(BMessage* message = nullptr);

	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

private:
	BMessage* fMessage;
	BMessenger fMessenger;
};

#endif
