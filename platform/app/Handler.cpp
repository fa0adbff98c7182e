/*
 * Gives an object an identity and a place in a looper, and answers the messages sent to it. For a
 * scripting message, BLooper first asks ResolveSpecifier who should answer; MessageReceived then
 * serves the built-in properties through _AnswerScripting, while unanswered messages without
 * specifiers travel along fNextHandler. The token taken from HandlerTable at construction stands
 * for the handler until the destructor gives it back. The looper is kept in the atomic fLooper as
 * well as in that table.
 */
#include <Handler.h>

#include <stdlib.h>
#include <string.h>

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>

#include "HandlerTable.h"
#include "ScriptingReplies.h"


namespace {

const char* const kHandlerSuite = "suite/vnd.Be-handler";

const property_info kHandlerProperties[] = {
	{ "Suites", { B_GET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Returns the suites and property tables of this handler.", 0, { B_STRING_TYPE }, {}, {} },
	{ "Messenger", { B_GET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Returns a messenger to this handler.", 0, { B_MESSENGER_TYPE }, {}, {} },
	{ "InternalName", { B_GET_PROPERTY }, { B_DIRECT_SPECIFIER },
		"Returns the name of this handler.", 0, { B_STRING_TYPE }, {}, {} },
	{}
};


void
ReplyNotUnderstood(BMessage* message)
{
	BPrivate::ReplyNotUnderstood(
		message, B_BAD_SCRIPT_SYNTAX, "Didn't understand the specifier(s)");
}

}


BHandler::BHandler(const char* name)
	: fToken(BPrivate::HandlerTable::Add(this)),
	  fName(name != nullptr ? strdup(name) : nullptr),
	  fLooper(nullptr),
	  fNextHandler(nullptr)
{
}


BHandler::~BHandler()
{
	// A handler deleted while it still belongs to a looper leaves it first;
	// as for every change of a looper's handlers, that looper is locked.
	BLooper* looper = fLooper.load();
	if (looper != nullptr && looper != this)
		looper->RemoveHandler(this);
	BPrivate::HandlerTable::Remove(fToken);
	free(fName);
}


void
BHandler::MessageReceived(BMessage* message)
{
	if (_AnswerScripting(message))
		return;
	// A scripting message was resolved to this handler: no other handler
	// may answer for it.
	if (message->HasSpecifiers()) {
		if (message->IsSourceWaiting())
			ReplyNotUnderstood(message);
		return;
	}
	if (fNextHandler != nullptr) {
		fNextHandler->MessageReceived(message);
		return;
	}
	if (message->IsSourceWaiting())
		ReplyNotUnderstood(message);
}


// Returns true once it has sent a reply, and false when the message is still to be handled, which
// lets MessageReceived go on.
bool
BHandler::_AnswerScripting(BMessage* message)
{
	BMessage reply(B_REPLY);
	if (message->what == B_GET_SUPPORTED_SUITES) {
		status_t status = GetSupportedSuites(&reply);
		reply.AddInt32("error", status);
		message->SendReply(&reply);
		return true;
	}
	if (message->what != B_GET_PROPERTY)
		return false;

	int32 index;
	BMessage specifier;
	int32 form;
	const char* property;
	if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK
		|| form != B_DIRECT_SPECIFIER || property == nullptr)
		return false;

	if (strcmp(property, "Suites") == 0) {
		status_t status = GetSupportedSuites(&reply);
		reply.AddInt32("error", status);
	} else if (strcmp(property, "Messenger") == 0) {
		reply.AddMessenger("result", BMessenger(this));
		reply.AddInt32("error", B_OK);
	} else if (strcmp(property, "InternalName") == 0) {
		// An unnamed handler answers with an empty string and still reports B_OK.
		reply.AddString("result", Name() != nullptr ? Name() : "");
		reply.AddInt32("error", B_OK);
	} else
		return false;
	message->SendReply(&reply);
	return true;
}


BLooper*
BHandler::Looper() const
{
	return fLooper.load();
}


// Both copies must change together: LockLooperWithTimeout reads fLooper, while BLooper finds the
// target of a queued message through the table.
void
BHandler::_SetLooper(BLooper* looper)
{
	fLooper.store(looper);
	BPrivate::HandlerTable::SetLooper(fToken, looper);
}


void
BHandler::SetName(const char* name)
{
	free(fName);
	fName = name != nullptr ? strdup(name) : nullptr;
}


const char*
BHandler::Name() const
{
	return fName;
}


void
BHandler::SetNextHandler(BHandler* handler)
{
	// A handler that followed itself would make MessageReceived recurse without end.
	if (handler == this)
		return;
	fNextHandler = handler;
}


BHandler*
BHandler::NextHandler() const
{
	return fNextHandler;
}


bool
BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}


status_t
BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	BLooper* looper = fLooper.load();
	if (looper == nullptr)
		return B_BAD_VALUE;
	// The looper may be deleted after the load above, so the static _LockLooper looks the pointer
	// up in a table before touching it.
	status_t status = BLooper::_LockLooper(looper, timeout);
	if (status != B_OK)
		return status;
	// The handler may have been moved or removed while this thread waited; the lock then belongs
	// to the wrong looper and is given back.
	if (fLooper.load() != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}


void
BHandler::UnlockLooper()
{
	BLooper* looper = fLooper.load();
	if (looper != nullptr)
		looper->Unlock();
}


// Keeps this handler as target when one of its own properties matches. Otherwise the sender is
// answered here, and the null result makes BLooper drop the message undispatched.
BHandler*
BHandler::ResolveSpecifier(
	BMessage* message, int32 index, BMessage* specifier, int32 what, const char* property)
{
	BPropertyInfo info(kHandlerProperties);
	if (info.FindMatch(message, index, specifier, what, property) >= 0)
		return this;
	ReplyNotUnderstood(message);
	return nullptr;
}


status_t
BHandler::GetSupportedSuites(BMessage* data)
{
	if (data == nullptr)
		return B_BAD_VALUE;
	return BPrivate::AddSuite(data, kHandlerSuite, kHandlerProperties);
}
