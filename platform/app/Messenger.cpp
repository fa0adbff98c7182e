/*
 * Names a target by port, handler token and team, and resolves it anew when it is used instead of
 * keeping a pointer to it. A port that belongs to another team leads to MessageTransport, a local
 * one to the LooperState registered for it. Asynchronous sends meet in _SendAsync(), which copies
 * the message for a local looper and hands the copy to _Deliver(). A send that wants its reply
 * posts a copy tied to a ReplySlot and blocks on that slot.
 */
#include <Messenger.h>

#include <string.h>
#include <unistd.h>

#include <new>

#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Roster.h>

#include "HandlerTable.h"
#include "LooperState.h"
#include "LooperTable.h"
#include "MessageTransport.h"
#include "ReplySlot.h"


using BPrivate::LooperState;
using BPrivate::LooperTable;
using BPrivate::ReplySlot;


BMessenger::BMessenger()
	: fPort(-1),
	  fHandlerToken(B_NULL_TOKEN),
	  fTeam(-1)
{
}


BMessenger::BMessenger(const char* signature, team_id team, status_t* result)
	: BMessenger()
{
	status_t status = B_BAD_VALUE;
	// The own application is reached through be_app without asking the roster, for instance with a
	// null signature and the own team. A signature that differs from be_app's goes on to the
	// roster even when team is the own one.
	bool ownTeam = team < 0 || team == getpid();
	if (signature == nullptr && team < 0)
		status = B_BAD_VALUE;
	else if (ownTeam && be_app != nullptr && be_app->Signature() != nullptr
		&& (signature == nullptr || strcasecmp(signature, be_app->Signature()) == 0))
		status = SetTo(be_app);
	else {
		app_info info;
		// A given team decides which application is meant, and signature then merely has to agree
		// with it. Without a team the roster looks the signature up.
		status = team >= 0 ? be_roster->GetRunningAppInfo(team, &info)
						   : be_roster->GetAppInfo(signature, &info);
		if (status == B_OK && signature != nullptr && strcasecmp(signature, info.signature) != 0)
			status = B_MISMATCHED_VALUES;
		if (status == B_OK)
			*this = BMessenger(info.port, B_PREFERRED_TOKEN, info.team);
	}
	// On failure the messenger is still unset, as the delegated constructor left it.
	if (result != nullptr)
		*result = status;
}


BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
	: BMessenger()
{
	status_t status = SetTo(handler, looper);
	if (result != nullptr)
		*result = status;
}


// A negative port forces the team to -1, and a valid port without a team gets this process's: port
// 7 with team -1 in process 400 becomes team 400. _IsRemote() depends on this, because it takes
// any team other than getpid() for a remote one.
BMessenger::BMessenger(port_id port, int32 token, team_id team)
	: fPort(port),
	  fHandlerToken(token),
	  fTeam(port < 0      ? -1
			  : team >= 0 ? team
						  : getpid())
{
}


BMessenger::~BMessenger()
{
}


// Resets the messenger first, so an error return leaves it unset instead of aimed at its former
// target.
status_t
BMessenger::SetTo(const BHandler* handler, const BLooper* looper)
{
	*this = BMessenger();
	if (handler != nullptr) {
		BLooper* handlerLooper = handler->Looper();
		if (handlerLooper == nullptr)
			return B_BAD_HANDLER;
		// The looper may be left out, but a given one must be the looper the handler is attached
		// to.
		if (looper != nullptr && looper != handlerLooper)
			return B_MISMATCHED_VALUES;
		*this = BMessenger(handlerLooper->_Port(), handler->_Token());
		return B_OK;
	}
	if (looper == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<LooperState> state = LooperTable::Find(looper);
	if (!state)
		return B_BAD_VALUE;
	*this = BMessenger(state->Port(), B_PREFERRED_TOKEN);
	return B_OK;
}


bool
BMessenger::IsTargetLocal() const
{
	return !_IsRemote() && IsValid();
}


bool
BMessenger::_IsRemote() const
{
	return fPort >= 0 && fTeam != getpid();
}


BHandler*
BMessenger::Target(BLooper** looper) const
{
	if (looper != nullptr)
		*looper = nullptr;
	if (_IsRemote())
		return nullptr;
	std::shared_ptr<LooperState> state = LooperTable::FindPort(fPort);
	if (!state || state->IsDead())
		return nullptr;
	// With the preferred token no particular handler is named, so null comes back while *looper is
	// set. A caller tells this from a missing target by looking at *looper.
	if (fHandlerToken == B_PREFERRED_TOKEN) {
		if (looper != nullptr)
			*looper = state->Looper();
		return nullptr;
	}
	BHandler* handler;
	BLooper* handlerLooper;
	// A handler that has since moved to another looper no longer matches the port, and counts as
	// not found.
	if (!BPrivate::HandlerTable::Find(fHandlerToken, &handler, &handlerLooper)
		|| handlerLooper != state->Looper())
		return nullptr;
	if (looper != nullptr)
		*looper = handlerLooper;
	return handler;
}


bool
BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}


status_t
BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	if (_IsRemote())
		return B_BAD_VALUE;
	// The shared pointer keeps the state alive while this thread waits for the lock.
	std::shared_ptr<LooperState> state = LooperTable::FindPort(fPort);
	if (!state)
		return B_BAD_PORT_ID;
	return state->Lock(timeout);
}


// #pragma mark - sending


status_t
BMessenger::_Deliver(BMessage* message) const
{
	// Takes over message: a remote send deletes it whatever the outcome, a local one when the post
	// fails, and after a successful post it belongs to the looper's side. The caller must not
	// touch it again.
	if (_IsRemote()) {
		const BMessage::ReplyAddress& replyTo = message->fReplyTo;
		// A local reply address carries team -1, which means nothing to another process, so the
		// own team replaces it: port 12 with team -1 in process 400 goes out as team 400. Without
		// a reply port the team stays -1.
		team_id replyTeam = replyTo.port < 0 ? -1 : replyTo.team >= 0 ? replyTo.team : getpid();
		// A reply is queued or lost, never waited for: the replier may be a
		// looper, and the peer's readiness is not its business.
		status_t status = BPrivate::MessageTransport::Default().Post(
			fTeam, fPort, fHandlerToken, *message, replyTo.port, replyTo.token, replyTeam, 0);
		delete message;
		return status;
	}
	std::shared_ptr<LooperState> state = LooperTable::FindPort(fPort);
	if (!state) {
		delete message;
		return B_BAD_PORT_ID;
	}
	message->fTargetToken = fHandlerToken;
	status_t status = state->Post(message);
	if (status != B_OK)
		delete message;
	return status;
}


status_t
BMessenger::_SendAsync(const BMessage* message, const BMessenger& replyTo, bigtime_t timeout) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	if (fPort < 0)
		return B_BAD_PORT_ID;
	if (_IsRemote()) {
		return BPrivate::MessageTransport::Default().Post(fTeam, fPort, fHandlerToken, *message,
			replyTo.fPort, replyTo.fHandlerToken, replyTo.fTeam, timeout);
	}
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == nullptr)
		return B_NO_MEMORY;
	BMessage::ReplyAddress address;
	address.port = replyTo.fPort;
	address.token = replyTo.fHandlerToken;
	address.team = replyTo._IsRemote() ? replyTo.fTeam : -1;
	copy->_SetDelivery(fHandlerToken, address, nullptr);
	return _Deliver(copy);
}


status_t
BMessenger::SendMessage(uint32 command, BHandler* replyTo) const
{
	BMessage message(command);
	return SendMessage(&message, replyTo);
}


status_t
BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const
{
	if (replyTo == nullptr)
		return _SendAsync(message, BMessenger(), timeout);
	// A handler without a looper makes an unset messenger here; the message is still sent, but
	// without a reply address.
	return _SendAsync(message, BMessenger(replyTo), timeout);
}


status_t
BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const
{
	return _SendAsync(message, replyTo, timeout);
}


status_t
BMessenger::SendMessage(uint32 command, BMessage* reply) const
{
	BMessage message(command);
	return SendMessage(&message, reply);
}


status_t
BMessenger::SendMessage(
	BMessage* message, BMessage* reply, bigtime_t deliveryTimeout, bigtime_t replyTimeout) const
{
	if (message == nullptr || reply == nullptr)
		return B_BAD_VALUE;
	if (_IsRemote()) {
		return BPrivate::MessageTransport::Default().Request(
			fTeam, fPort, fHandlerToken, *message, deliveryTimeout, replyTimeout, reply);
	}
	std::shared_ptr<LooperState> state = LooperTable::FindPort(fPort);
	if (!state || !state->IsOpen())
		return B_BAD_PORT_ID;
	// The looper's own thread would wait here for a reply that it alone could produce, and so
	// block for good.
	if (state->Thread() == find_thread(nullptr))
		return B_MESSAGE_TO_SELF;

	// Shared by the message and this call, so a reply that comes after the wait has timed out
	// still finds a living slot.
	auto slot = std::make_shared<ReplySlot>();
	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == nullptr)
		return B_NO_MEMORY;
	copy->_SetDelivery(fHandlerToken, BMessage::ReplyAddress(), slot);
	// _Deliver() is bypassed here, so the target token it would set must be set by hand.
	copy->fTargetToken = fHandlerToken;
	status_t status = state->Post(copy);
	if (status != B_OK) {
		delete copy;
		return status;
	}
	return slot->Wait(replyTimeout, reply);
}


// #pragma mark - comparing


bool
BMessenger::IsValid() const
{
	// For a remote target this tells whether the team runs, not whether the looper behind the port
	// still exists.
	if (_IsRemote()) {
		app_info info;
		return be_roster->GetRunningAppInfo(fTeam, &info) == B_OK;
	}
	std::shared_ptr<LooperState> state = LooperTable::FindPort(fPort);
	return state && state->IsOpen();
}


team_id
BMessenger::Team() const
{
	return fTeam;
}


bool
BMessenger::operator==(const BMessenger& other) const
{
	return fPort == other.fPort && fHandlerToken == other.fHandlerToken && fTeam == other.fTeam;
}


// Orders by team, then port, then token, the same fields operator==() compares, so two messengers
// of which neither is less are equal.
bool
BMessenger::operator<(const BMessenger& other) const
{
	if (fTeam != other.fTeam)
		return fTeam < other.fTeam;
	if (fPort != other.fPort)
		return fPort < other.fPort;
	return fHandlerToken < other.fHandlerToken;
}
