#ifndef _HANDLER_H
#define _HANDLER_H

#include <atomic>

#include <OS.h>
#include <SupportDefs.h>

class BLooper;
class BMessage;

// Something that messages can be delivered to: it belongs to at most one
// looper, whose thread calls its MessageReceived.
class BHandler {
public:
	explicit BHandler(const char* name = nullptr);
	virtual ~BHandler();

	// Answers the scripting basics ("Suites", "Messenger", "InternalName"
	// and B_GET_SUPPORTED_SUITES); any other scripting message, resolved to
	// this handler, tells a waiting sender B_MESSAGE_NOT_UNDERSTOOD. Other
	// messages pass to the next handler, and at the end of the chain a
	// waiting sender is told B_MESSAGE_NOT_UNDERSTOOD.
	virtual void MessageReceived(BMessage* message);

	BLooper* Looper() const;

	void SetName(const char* name);
	const char* Name() const;

	virtual void SetNextHandler(BHandler* handler);
	BHandler* NextHandler() const;

	// Lock the handler's looper, and fail if the handler has none or left it
	// while this thread was waiting.
	bool LockLooper();
	status_t LockLooperWithTimeout(bigtime_t timeout);
	void UnlockLooper();

	// Scripting: the handler that a message's current specifier addresses.
	// This handler's own properties resolve to itself; anything else is
	// answered with B_MESSAGE_NOT_UNDERSTOOD and null is returned.
	virtual BHandler* ResolveSpecifier(
		BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property);
	// Adds "suite/vnd.Be-handler" and its property table ("messages").
	virtual status_t GetSupportedSuites(BMessage* data);

	BHandler(const BHandler&) = delete;
	BHandler& operator=(const BHandler&) = delete;

private:
	friend class BApplication;
	friend class BLooper;
	friend class BMessenger;

	void _SetLooper(BLooper* looper);
	int32 _Token() const { return fToken; }
	bool _AnswerScripting(BMessage* message);

	int32 fToken;
	char* fName;
	std::atomic<BLooper*> fLooper;
	BHandler* fNextHandler;
};

#endif
