#include <Looper.h>

#include <unistd.h>

#include <algorithm>
#include <new>

#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>

#include "HandlerTable.h"
#include "LooperState.h"
#include "LooperTable.h"
#include "ScriptingReplies.h"


using BPrivate::LooperState;
using BPrivate::LooperTable;


// These calls are safe on a looper that is gone; the sanitizer's check of
// the dynamic type at member calls inside them would read the freed object.
#define VIX2_SAFE_ON_STALE __attribute__((no_sanitize("vptr")))


namespace {

// Delegation between handlers that never pops a specifier would go round
// for ever; a scripting message is given up after this many steps.
const int kMaxResolveSteps = 64;

}


BLooper::BLooper(const char* name, int32 priority, int32 /*portCapacity*/)
	: BHandler(name),
	  fState(std::make_shared<LooperState>(this, name)),
	  fPreferred(nullptr),
	  fCurrentMessage(nullptr),
	  fThread(-1),
	  fPriority(priority),
	  fRunning(false),
	  fTerminating(false)
{
	_SetLooper(this);
	fHandlers.push_back(this);
	LooperTable::Add(fState);
	// The constructing thread holds the looper until Run().
	fState->Locker().Lock();
}


BLooper::~BLooper()
{
	std::shared_ptr<LooperState> state = fState;

	// Anyone blocked in Lock() now learns that the looper is gone once the
	// lock is released below.
	state->MarkDead();
	LooperTable::Remove(state.get());
	BMessage* leftOver = state->Close();

	for (BHandler* handler : fHandlers) {
		if (handler == this)
			continue;
		handler->_SetLooper(nullptr);
		handler->SetNextHandler(nullptr);
	}
	fHandlers.clear();
	_SetLooper(nullptr);

	delete fCurrentMessage;
	fCurrentMessage = nullptr;

	state->UnlockFully();
	LooperState::DeleteList(leftOver);
}


// #pragma mark - posting


VIX2_SAFE_ON_STALE status_t
BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return _Post(&message, nullptr, nullptr);
}


VIX2_SAFE_ON_STALE status_t
BLooper::PostMessage(BMessage* message)
{
	return _Post(message, nullptr, nullptr);
}


VIX2_SAFE_ON_STALE status_t
BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo)
{
	BMessage message(command);
	return _Post(&message, handler, replyTo);
}


VIX2_SAFE_ON_STALE status_t
BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo)
{
	return _Post(message, handler, replyTo);
}


VIX2_SAFE_ON_STALE status_t
BLooper::_Post(const BMessage* message, BHandler* handler, BHandler* replyTo)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Found through the table, so that posting to a looper that is gone
	// fails cleanly.
	std::shared_ptr<LooperState> state = LooperTable::Find(this);
	if (!state || state->IsDead())
		return B_BAD_PORT_ID;
	if (handler != nullptr && handler->Looper() != this)
		return B_MISMATCHED_VALUES;

	BMessage::ReplyAddress replyAddress;
	if (replyTo != nullptr) {
		BMessenger messenger(replyTo);
		replyAddress.port = messenger.fPort;
		replyAddress.token = messenger.fHandlerToken;
	}

	BMessage* copy = new (std::nothrow) BMessage(*message);
	if (copy == nullptr)
		return B_NO_MEMORY;
	copy->_SetDelivery(
		handler != nullptr ? handler->_Token() : B_PREFERRED_TOKEN, replyAddress, nullptr);
	status_t status = state->Post(copy);
	if (status != B_OK)
		delete copy;
	return status;
}


// #pragma mark - dispatching


void
BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		bool quit = QuitRequested();
		if (message->IsSourceWaiting()) {
			BMessage reply(B_REPLY);
			reply.AddBool("result", quit);
			message->SendReply(&reply);
		}
		if (quit)
			Quit();
		return;
	}
	handler->MessageReceived(message);
}


void
BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}


BMessage*
BLooper::CurrentMessage() const
{
	return fCurrentMessage;
}


BMessage*
BLooper::DetachCurrentMessage()
{
	BMessage* message = fCurrentMessage;
	fCurrentMessage = nullptr;
	return message;
}


bool
BLooper::IsMessageWaiting() const
{
	return fState->HasMessages();
}


void
BLooper::LoopStarted()
{
}


BHandler*
BLooper::_TargetFor(const BMessage* message)
{
	if (message->fTargetToken == B_PREFERRED_TOKEN || message->fTargetToken == B_NULL_TOKEN)
		return fPreferred != nullptr ? fPreferred : this;
	BHandler* handler;
	BLooper* looper;
	// A handler that was deleted or moved to another looper since the
	// message was posted is not found, and the message is dropped.
	if (!BPrivate::HandlerTable::Find(message->fTargetToken, &handler, &looper) || looper != this)
		return nullptr;
	return handler;
}


BHandler*
BLooper::_ResolveSpecifier(BHandler* target, BMessage* message)
{
	for (int step = 0; step < kMaxResolveSteps; step++) {
		int32 index;
		BMessage specifier;
		int32 form;
		const char* property;
		if (message->GetCurrentSpecifier(&index, &specifier, &form, &property) != B_OK)
			return target;

		BHandler* next = target->ResolveSpecifier(message, index, &specifier, form, property);
		if (next == nullptr)
			return nullptr;
		if (next->Looper() != this) {
			// Whoever handed the message to another looper posted it there.
			return nullptr;
		}
		int32 newIndex = -1;
		message->GetCurrentSpecifier(&newIndex);
		if (next == target && newIndex == index)
			return target;
		target = next;
	}

	BPrivate::ReplyNotUnderstood(message, B_BAD_SCRIPT_SYNTAX, "Specifiers could not be resolved");
	return nullptr;
}


void
BLooper::_DispatchOne(BMessage* message)
{
	fCurrentMessage = message;
	message->fDelivered = true;

	BHandler* handler = _TargetFor(message);
	if (handler != nullptr && message->HasSpecifiers())
		handler = _ResolveSpecifier(handler, message);
	if (handler != nullptr)
		DispatchMessage(message, handler);

	delete fCurrentMessage;
	fCurrentMessage = nullptr;
}


void
BLooper::_Loop()
{
	std::shared_ptr<LooperState> state = fState;
	state->Locker().Lock();
	LoopStarted();
	if (fTerminating)
		return;
	state->Unlock();

	while (true) {
		BMessage* list = state->TakeAll();
		if (list == nullptr) {
			// Closed under the loop's feet: nothing more will come.
			state->Locker().Lock();
			return;
		}
		while (list != nullptr) {
			BMessage* message = list;
			list = message->fQueueNext;
			message->fQueueNext = nullptr;

			state->Locker().Lock();
			if (message->fQuitLoop) {
				delete message;
				fTerminating = true;
			} else
				_DispatchOne(message);
			if (fTerminating) {
				// What was posted after the quit is not handled; its
				// waiting senders get B_NO_REPLY.
				LooperState::DeleteList(list);
				return;
			}
			state->Unlock();
		}
	}
}


int32
BLooper::_ThreadEntry(void* data)
{
	BLooper* looper = static_cast<BLooper*>(data);
	looper->_Loop();
	// Still locked: the looper is refused to new senders, then destroyed;
	// the destructor releases the lock.
	LooperState::DeleteList(looper->fState->Close());
	delete looper;
	return B_OK;
}


// #pragma mark - running and quitting


thread_id
BLooper::Run()
{
	if (fRunning)
		return B_ALREADY_RUNNING;
	thread_id thread
		= spawn_thread(_ThreadEntry, Name() != nullptr ? Name() : "looper", fPriority, this);
	if (thread < 0)
		return thread;
	fThread = thread;
	fState->SetThread(thread);
	fRunning = true;
	status_t status = resume_thread(thread);
	if (status != B_OK)
		return status;
	// The thread starts with a Lock(); releasing the constructor's lock lets
	// it go.
	Unlock();
	return thread;
}


void
BLooper::Quit()
{
	if (!fRunning) {
		// Never ran: nothing else uses it.
		delete this;
		return;
	}
	thread_id thread = fThread;
	if (thread == find_thread(nullptr)) {
		fTerminating = true;
		return;
	}

	std::shared_ptr<LooperState> state = fState;
	BMessage* quit = new (std::nothrow) BMessage(B_QUIT_REQUESTED);
	if (quit != nullptr) {
		quit->fQuitLoop = true;
		if (state->Post(quit) != B_OK)
			delete quit;
	}
	// From here on the looper may be deleted at any moment.
	state->UnlockFully();
	status_t result;
	wait_for_thread(thread, &result);
}


bool
BLooper::QuitRequested()
{
	return true;
}


// #pragma mark - handlers


void
BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() != nullptr)
		return;
	try {
		fHandlers.push_back(handler);
	} catch (const std::bad_alloc&) {
		return;
	}
	handler->_SetLooper(this);
	if (handler->NextHandler() == nullptr)
		handler->SetNextHandler(this);
}


bool
BLooper::RemoveHandler(BHandler* handler)
{
	if (handler == nullptr || handler == this || handler->Looper() != this)
		return false;
	auto entry = std::find(fHandlers.begin(), fHandlers.end(), handler);
	if (entry == fHandlers.end())
		return false;
	fHandlers.erase(entry);
	handler->_SetLooper(nullptr);
	handler->SetNextHandler(nullptr);
	if (fPreferred == handler)
		fPreferred = nullptr;
	for (BHandler* other : fHandlers) {
		if (other->NextHandler() == handler)
			other->SetNextHandler(this);
	}
	return true;
}


int32
BLooper::CountHandlers() const
{
	return (int32)fHandlers.size();
}


BHandler*
BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= (int32)fHandlers.size())
		return nullptr;
	return fHandlers[index];
}


int32
BLooper::IndexOf(BHandler* handler) const
{
	auto entry = std::find(fHandlers.begin(), fHandlers.end(), handler);
	return entry == fHandlers.end() ? -1 : (int32)(entry - fHandlers.begin());
}


BHandler*
BLooper::PreferredHandler() const
{
	return fPreferred;
}


void
BLooper::SetPreferredHandler(BHandler* handler)
{
	if (handler != nullptr && handler->Looper() != this)
		return;
	fPreferred = handler;
}


// #pragma mark - locking


status_t
BLooper::_LockLooper(const BLooper* looper, bigtime_t timeout)
{
	// Nothing of the looper is read until the table says it still lives.
	std::shared_ptr<LooperState> state = LooperTable::Find(looper);
	if (!state)
		return B_BAD_VALUE;
	return state->Lock(timeout);
}


VIX2_SAFE_ON_STALE bool
BLooper::Lock()
{
	return _LockLooper(this, B_INFINITE_TIMEOUT) == B_OK;
}


void
BLooper::Unlock()
{
	fState->Unlock();
}


VIX2_SAFE_ON_STALE bool
BLooper::IsLocked() const
{
	std::shared_ptr<LooperState> state = LooperTable::Find(this);
	return state && state->Locker().IsLocked();
}


VIX2_SAFE_ON_STALE status_t
BLooper::LockWithTimeout(bigtime_t timeout)
{
	return _LockLooper(this, timeout);
}


VIX2_SAFE_ON_STALE thread_id
BLooper::LockingThread() const
{
	std::shared_ptr<LooperState> state = LooperTable::Find(this);
	return state ? state->Locker().LockingThread() : -1;
}


int32
BLooper::CountLocks() const
{
	return fState->Locker().CountLocks();
}


int32
BLooper::CountLockRequests() const
{
	return fState->Locker().CountLockRequests();
}


sem_id
BLooper::Sem() const
{
	return fState->Locker().Sem();
}


thread_id
BLooper::Thread() const
{
	return fThread;
}


team_id
BLooper::Team() const
{
	return getpid();
}


BLooper*
BLooper::LooperForThread(thread_id thread)
{
	return LooperTable::LooperForThread(thread);
}


port_id
BLooper::_Port() const
{
	return fState->Port();
}
