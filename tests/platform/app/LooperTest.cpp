/*
 * Exercises message loops end to end: queueing, locking, dispatch to handlers, synchronous
 * replies, and the ways a looper can quit. A recording looper does scripted work according to the
 * message code and releases a semaphore, which the test thread acquires before it reads the
 * results. Results in plain fields are read with the looper locked, because dispatch runs under
 * that same lock. Quitting destroys the looper, so whatever a test needs afterwards, such as a
 * thread id, a semaphore id or a detached message, has to be copied out first. Calls on loopers
 * that may already be gone go through small uninstrumented helpers.
 */
#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Autolock.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>


namespace {

// A looper that records what it receives and lets a test wait for a count
// of messages on a semaphore. Its destruction is reported to the test.
class RecordingLooper : public BLooper {
public:
	explicit RecordingLooper(std::atomic<bool>* deleted = nullptr)
		: BLooper("recording"),
		  fDeleted(deleted),
		  fReceived(create_sem(0, "received"))
	{
	}

	~RecordingLooper() override
	{
		// The test that creates fRelease also deletes it, so only fReceived is cleaned up here.
		delete_sem(fReceived);
		// The flag belongs to the test and must outlive the looper. It is set before the BLooper
		// part is torn down.
		if (fDeleted != nullptr)
			fDeleted->store(true);
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case 'rec ': {
				// The defaults stay in place when a message has no such fields, so a bare 'rec '
				// is recorded as { -1, -1 }.
				int32 sender = -1, sequence = -1;
				message->FindInt32("sender", &sender);
				message->FindInt32("sequence", &sequence);
				std::lock_guard<std::mutex> lock(fLock);
				fRecords.push_back({ sender, sequence });
				break;
			}
			case 'curr':
				fCurrentWasSame = CurrentMessage() == message && message->WasDelivered();
				break;
			case 'dtch':
				// Detaching hands ownership to this object's field. The looper will not delete the
				// message after dispatch, so the test has to.
				fDetached = DetachCurrentMessage();
				break;
			case 'echo': {
				BMessage reply('ecoR');
				int32 value = 0;
				message->FindInt32("value", &value);
				reply.AddInt32("value", value * 2);
				message->SendReply(&reply);
				break;
			}
			case 'drop':
				// Neither answered nor kept: the sender learns B_NO_REPLY.
				break;
			case 'wait':
				// Holds the looper until the test lets it go.
				acquire_sem(fRelease);
				break;
			case 'wqit':
				// Signals before blocking, so the test knows the looper is inside this case and no
				// longer taking messages from its queue. The common release at the end then adds a
				// second unit.
				release_sem(fReceived);
				acquire_sem(fRelease);
				Quit();
				break;
			case 'quit':
				// Called from the looper's own thread, Quit() must return with the object still
				// alive, because the lines after it and the release at the end use members.
				Quit();
				fAfterQuit = true;
				break;
			default:
				// Returns without a release, so messages left to the base class, such as
				// B_QUIT_REQUESTED, never count towards WaitFor().
				BLooper::MessageReceived(message);
				return;
		}
		// Comes after the work of the case, so a test that has acquired this unit finds the result
		// already stored.
		release_sem(fReceived);
	}

	bool QuitRequested() override { return fAllowQuit.load(); }

	// Takes all count units in one acquire and gives up after 10000000 microseconds, which is ten
	// seconds. Units are used up, so each call counts only messages not yet waited for. The ASSERT
	// macro requires the void return type.
	void WaitFor(int count)
	{
		ASSERT_EQ(acquire_sem_etc(fReceived, count, B_RELATIVE_TIMEOUT, 10000000), B_OK);
	}

	struct Record {
		int32 sender;
		int32 sequence;
	};

	std::mutex fLock;
	std::vector<Record> fRecords;
	std::atomic<bool>* fDeleted;
	sem_id fReceived;
	// Stays -1 unless a test creates it. Tests that send 'wait' or 'wqit' must do so before Run().
	sem_id fRelease = -1;
	// Atomic because the test changes it while the looper's thread may be reading it in
	// QuitRequested().
	std::atomic<bool> fAllowQuit { true };
	bool fCurrentWasSame = false;
	bool fAfterQuit = false;
	BMessage* fDetached = nullptr;
};


class CountingHandler : public BHandler {
public:
	CountingHandler()
		: BHandler("counting"),
		  fSem(create_sem(0, "handler"))
	{
	}
	~CountingHandler() override { delete_sem(fSem); }

	void MessageReceived(BMessage* message) override
	{
		if (message->what == 'hndl') {
			fCount++;
			release_sem(fSem);
			return;
		}
		// Other codes, such as the 'ecoR' reply, go to the base class and leave both the count and
		// the semaphore alone.
		BHandler::MessageReceived(message);
	}

	std::atomic<int> fCount { 0 };
	sem_id fSem;
};


// UBSan reads the object at every member call to check its dynamic type;
// these calls are made on purpose on loopers that may be gone.
__attribute__((no_sanitize("vptr"))) bool
StaleLock(BLooper* looper)
{
	return looper->Lock();
}


// The status return lets the caller tell a looper that is gone from a lock that was merely busy
// for the 1000 microseconds.
__attribute__((no_sanitize("vptr"))) status_t
StaleLockWithTimeout(BLooper* looper)
{
	return looper->LockWithTimeout(1000);
}


__attribute__((no_sanitize("vptr"))) bool
StaleIsLocked(BLooper* looper)
{
	return looper->IsLocked();
}


__attribute__((no_sanitize("vptr"))) status_t
StalePost(BLooper* looper)
{
	return looper->PostMessage('late');
}


// Quits a running looper from the test's thread and waits until it is gone.
void
QuitAndWait(BLooper* looper)
{
	// Quit() needs the lock held. There is no Unlock() afterwards, because the looper no longer
	// exists when Quit() returns, and the caller's pointer is stale from then on.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

}


TEST(LooperTest, MessagesFromSeveralThreadsArriveInOrderPerSender)
{
	RecordingLooper* looper = new RecordingLooper;
	ASSERT_GT(looper->Run(), 0);

	const int kSenders = 4;
	const int kMessages = 500;
	// Lines the senders up so that their posts really interleave instead of running one thread
	// after another.
	std::barrier start(kSenders);
	std::vector<std::thread> senders;
	for (int sender = 0; sender < kSenders; sender++) {
		senders.emplace_back([&, sender] {
			BMessenger messenger(looper);
			start.arrive_and_wait();
			for (int i = 0; i < kMessages; i++) {
				BMessage message('rec ');
				message.AddInt32("sender", sender);
				message.AddInt32("sequence", i);
				// Alternates the two ways of sending. Both must feed one queue in order, or a
				// sender's odd and even numbers would overtake each other.
				if (i % 2 == 0)
					ASSERT_EQ(looper->PostMessage(&message), B_OK);
				else
					ASSERT_EQ(messenger.SendMessage(&message), B_OK);
			}
		});
	}
	for (std::thread& thread : senders)
		thread.join();
	looper->WaitFor(kSenders * kMessages);

	// Holds the sequence number expected next from each sender. Records of different senders may
	// mix freely, but if sender 2 has delivered 0 and 1, its next record must be 2.
	std::vector<int32> next(kSenders, 0);
	{
		std::lock_guard<std::mutex> lock(looper->fLock);
		ASSERT_EQ(looper->fRecords.size(), (size_t)kSenders * kMessages);
		for (const auto& record : looper->fRecords) {
			ASSERT_EQ(record.sequence, next[record.sender]) << "sender " << record.sender;
			next[record.sender]++;
		}
	}
	QuitAndWait(looper);
}


TEST(LooperTest, CurrentMessageDuringDispatchAndDetach)
{
	RecordingLooper* looper = new RecordingLooper;
	looper->Run();
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	looper->PostMessage('curr');
	BMessage detach('dtch');
	detach.AddString("keep", "me");
	looper->PostMessage(&detach);
	looper->WaitFor(2);

	// The semaphore is released inside MessageReceived(), when dispatch is not quite over. Getting
	// the lock waits for the end of dispatch, after which CurrentMessage() is null again.
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->fCurrentWasSame);
	EXPECT_EQ(looper->CurrentMessage(), nullptr);
	// The detached message is the caller's now and outlives the looper.
	BMessage* detached = looper->fDetached;
	looper->Quit();
	ASSERT_NE(detached, nullptr);
	EXPECT_TRUE(detached->HasString("keep"));
	delete detached;
}


TEST(LooperTest, QuitFromItsOwnThreadFinishesTheMessageFirst)
{
	std::atomic<bool> deleted(false);
	RecordingLooper* looper = new RecordingLooper(&deleted);
	// The thread id is kept because the looper deletes itself, and waiting for its thread is then
	// the way to know that it has finished.
	thread_id thread = looper->Run();
	BMessenger messenger(looper);
	ASSERT_EQ(messenger.SendMessage('quit'), B_OK);
	status_t result;
	ASSERT_EQ(wait_for_thread(thread, &result), B_OK);
	EXPECT_TRUE(deleted.load());
	EXPECT_FALSE(messenger.IsValid());
}


TEST(LooperTest, QuitFromAnotherThreadWaitsUntilTheLooperIsGone)
{
	std::atomic<bool> deleted(false);
	RecordingLooper* looper = new RecordingLooper(&deleted);
	looper->Run();
	// Messages posted before the quit are still handled.
	for (int i = 0; i < 10; i++)
		looper->PostMessage('rec ');
	ASSERT_TRUE(looper->Lock());
	// A second, nested lock by the same thread. Quit() has to give up both levels, or the looper's
	// thread could never get the lock to finish.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_TRUE(deleted.load());
}


TEST(LooperTest, QuitRequestedCanRefuse)
{
	RecordingLooper* looper = new RecordingLooper;
	thread_id thread = looper->Run();
	looper->fAllowQuit = false;
	BMessenger messenger(looper);

	BMessage reply;
	// The synchronous send returns once the reply is there, so the refusal has been decided before
	// validity is checked.
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_REPLY);
	bool result = true;
	ASSERT_EQ(reply.FindBool("result", &result), B_OK);
	EXPECT_FALSE(result);
	EXPECT_TRUE(messenger.IsValid());

	looper->fAllowQuit = true;
	ASSERT_EQ(messenger.SendMessage(B_QUIT_REQUESTED, &reply), B_OK);
	ASSERT_EQ(reply.FindBool("result", &result), B_OK);
	EXPECT_TRUE(result);
	// The reply was sent before the looper quit; wait for it to be gone.
	status_t exitValue;
	wait_for_thread(thread, &exitValue);
	EXPECT_FALSE(messenger.IsValid());
}


TEST(LooperTest, LockOnADeletedLooperFailsCleanly)
{
	RecordingLooper* looper = new RecordingLooper;
	looper->Run();
	BLooper* stale = looper;
	QuitAndWait(looper);
	// The memory is gone; none of these may touch it (ASan would say so).
	EXPECT_FALSE(StaleLock(stale));
	// Expects the error for an unknown looper, not B_TIMED_OUT.
	EXPECT_EQ(StaleLockWithTimeout(stale), B_BAD_VALUE);
	EXPECT_FALSE(StaleIsLocked(stale));
	EXPECT_EQ(StalePost(stale), B_BAD_PORT_ID);
	BAutolock autolock(stale);
	EXPECT_FALSE(autolock.IsLocked());
}


TEST(LooperTest, LockRacingTheDeletionNeverTouchesFreedMemory)
{
	for (int round = 0; round < 20; round++) {
		RecordingLooper* looper = new RecordingLooper;
		looper->Run();
		const int kLockers = 4;
		// Four lockers plus the test thread, which makes five arrivals.
		std::barrier start(kLockers + 1);
		std::atomic<int> failures(0);
		std::vector<std::thread> lockers;
		for (int i = 0; i < kLockers; i++) {
			lockers.emplace_back([&] {
				start.arrive_and_wait();
				// Lock until the looper is gone; every success is undone.
				while (StaleLock(looper)) {
					// While the lock is held the looper cannot be deleted, so this call and the
					// Unlock() need no stale helper.
					looper->PostMessage('rec ');
					looper->Unlock();
				}
				failures++;
			});
		}
		// Taken before the barrier opens, so the lockers start out blocked and Quit() begins with
		// all of them competing for the lock.
		ASSERT_TRUE(looper->Lock());
		start.arrive_and_wait();
		looper->Quit();
		for (std::thread& thread : lockers)
			thread.join();
		// Each locker leaves its loop through exactly one failed lock, so four failures mean that
		// every thread noticed the deletion.
		EXPECT_EQ(failures.load(), kLockers);
	}
}


TEST(LooperTest, LockWithTimeoutTimesOutWhileAnotherThreadHoldsIt)
{
	RecordingLooper* looper = new RecordingLooper;
	looper->Run();
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->LockingThread(), find_thread(nullptr));
	EXPECT_EQ(looper->CountLocks(), 1);
	status_t other = B_OK;
	// The attempt must come from another thread, since the owner could simply lock again. It gives
	// up after 20000 microseconds while the test thread keeps holding the lock.
	std::thread([&] { other = looper->LockWithTimeout(20000); }).join();
	EXPECT_EQ(other, B_TIMED_OUT);
	looper->Quit();
}


TEST(LooperTest, MessengersToDeadLoopersFailWithBadPortId)
{
	RecordingLooper* looper = new RecordingLooper;
	looper->Run();
	BMessenger messenger(looper);
	ASSERT_TRUE(messenger.IsValid());
	BLooper* target = nullptr;
	EXPECT_EQ(messenger.Target(&target), looper);
	EXPECT_EQ(target, looper);
	QuitAndWait(looper);

	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(messenger.SendMessage('late'), B_BAD_PORT_ID);
	BMessage reply;
	EXPECT_EQ(messenger.SendMessage('late', &reply), B_BAD_PORT_ID);
	EXPECT_FALSE(messenger.LockTarget());
	// target still holds the old pointer from the check above, so a null afterwards shows that the
	// call cleared it.
	EXPECT_EQ(messenger.Target(&target), nullptr);
	EXPECT_EQ(target, nullptr);
	EXPECT_EQ(BMessenger().SendMessage('none'), B_BAD_PORT_ID);
}


TEST(LooperTest, SynchronousRepliesTimeoutsAndNoReply)
{
	RecordingLooper* looper = new RecordingLooper;
	looper->fRelease = create_sem(0, "release");
	looper->Run();
	BMessenger messenger(looper);

	BMessage question('echo');
	question.AddInt32("value", 21);
	BMessage reply;
	ASSERT_EQ(messenger.SendMessage(&question, &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)'ecoR');
	EXPECT_TRUE(reply.IsReply());
	ASSERT_NE(reply.Previous(), nullptr);
	EXPECT_EQ(reply.Previous()->what, (uint32)'echo');
	int32 value = 0;
	ASSERT_EQ(reply.FindInt32("value", &value), B_OK);
	// The looper doubles the value it finds: 21 becomes 42.
	EXPECT_EQ(value, 42);

	ASSERT_EQ(messenger.SendMessage('drop', &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);

	// Kept busy, the looper cannot answer in time; the late answer is
	// dropped without harm.
	ASSERT_EQ(messenger.SendMessage('wait'), B_OK);
	// The first timeout is for delivery and is unlimited. The second allows 10000 microseconds for
	// the reply, and this is the one that runs out.
	EXPECT_EQ(messenger.SendMessage(&question, &reply, B_INFINITE_TIMEOUT, 10000), B_TIMED_OUT);
	release_sem(looper->fRelease);
	// Four messages have been counted by now: the answered 'echo', 'drop', 'wait', and the 'echo'
	// whose sender had given up.
	looper->WaitFor(4);

	// Messages still queued when the looper goes tell their senders.
	thread_id thread = looper->Thread();
	// Copied out because the looper is gone once 'wqit' is let go, while the semaphore is still
	// needed.
	sem_id release = looper->fRelease;
	ASSERT_EQ(messenger.SendMessage('wqit'), B_OK);
	// Takes the early unit of 'wqit'. That message has left the queue, so a message seen waiting
	// below can only be the new 'echo'.
	looper->WaitFor(1);
	std::atomic<status_t> status(B_ERROR);
	BMessage lateReply;
	std::thread sender([&] { status = messenger.SendMessage('echo', &lateReply); });
	// The looper is held in 'wqit' until released, so it is still there.
	while (!looper->IsMessageWaiting())
		snooze(1000);
	release_sem(release);
	status_t exitValue;
	wait_for_thread(thread, &exitValue);
	sender.join();
	delete_sem(release);
	// Delivery succeeded, so the status is B_OK. That nobody answered shows only in the reply's
	// code.
	EXPECT_EQ(status.load(), B_OK);
	EXPECT_EQ(lateReply.what, (uint32)B_NO_REPLY);
}


TEST(LooperTest, SynchronousSendToOwnLooperIsRefused)
{
	class SelfAsker : public BLooper {
	public:
		SelfAsker()
			: BLooper("self"),
			  fDone(create_sem(0, "done"))
		{
		}
		~SelfAsker() override { delete_sem(fDone); }
		void MessageReceived(BMessage* message) override
		{
			if (message->what == 'self') {
				BMessage reply;
				// A looper waiting here for its own answer would never get back to its queue to
				// produce it, so the send must fail at once.
				fStatus = BMessenger(this).SendMessage('echo', &reply);
				release_sem(fDone);
			}
		}
		status_t fStatus = B_OK;
		sem_id fDone;
	};
	SelfAsker* looper = new SelfAsker;
	looper->Run();
	looper->PostMessage('self');
	ASSERT_EQ(acquire_sem_etc(looper->fDone, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK);
	ASSERT_TRUE(looper->Lock());
	EXPECT_EQ(looper->fStatus, B_MESSAGE_TO_SELF);
	looper->Quit();
}


TEST(LooperTest, HandlersReceiveTheirMessagesAndRepliesReachReplyTo)
{
	RecordingLooper* looper = new RecordingLooper;
	CountingHandler* handler = new CountingHandler;
	looper->AddHandler(handler);
	EXPECT_EQ(handler->Looper(), looper);
	EXPECT_EQ(handler->NextHandler(), looper);
	// The looper counts as a handler itself and sits at index 0, which puts the added handler at
	// index 1.
	EXPECT_EQ(looper->CountHandlers(), 2);
	EXPECT_EQ(looper->HandlerAt(0), looper);
	EXPECT_EQ(looper->IndexOf(handler), 1);
	looper->Run();

	ASSERT_EQ(looper->PostMessage('hndl', handler), B_OK);
	ASSERT_EQ(BMessenger(handler).SendMessage('hndl'), B_OK);
	ASSERT_EQ(acquire_sem_etc(handler->fSem, 2, B_RELATIVE_TIMEOUT, 10000000), B_OK);

	// A handler of another looper is refused as a target.
	CountingHandler stranger;
	EXPECT_EQ(looper->PostMessage('hndl', &stranger), B_MISMATCHED_VALUES);
	status_t status;
	BMessenger orphan(&stranger, nullptr, &status);
	EXPECT_EQ(status, B_BAD_HANDLER);

	// The preferred handler takes untargeted messages.
	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(handler);
	looper->Unlock();
	// Had this gone to the looper, its default case would take it and the handler's semaphore
	// would time out.
	looper->PostMessage('hndl');
	ASSERT_EQ(acquire_sem_etc(handler->fSem, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK);

	// An echo to the looper answered to the handler's address.
	ASSERT_TRUE(looper->Lock());
	looper->SetPreferredHandler(nullptr);
	looper->Unlock();
	BMessage echo('echo');
	// The third argument names where replies go. The 'ecoR' answer is addressed to the handler,
	// which does not count it.
	ASSERT_EQ(looper->PostMessage(&echo, looper, handler), B_OK);
	looper->WaitFor(1);

	// Messages to a handler that has left are dropped, not misdelivered.
	ASSERT_TRUE(looper->Lock());
	EXPECT_TRUE(looper->RemoveHandler(handler));
	EXPECT_EQ(handler->Looper(), nullptr);
	looper->Unlock();
	// Two targeted messages and one untargeted message sent while the handler was preferred.
	EXPECT_EQ(handler->fCount.load(), 3);

	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(handler);
	// Made while the handler still belongs to the looper, so the messenger holds a full address
	// that outlives the handler's removal.
	BMessenger toHandler(handler);
	looper->RemoveHandler(handler);
	looper->Unlock();
	EXPECT_EQ(toHandler.SendMessage('hndl'), B_OK);
	BMessage reply;
	// Queued behind the asynchronous message, so when this call returns both have been dealt with
	// and the count below is final.
	EXPECT_EQ(toHandler.SendMessage('hndl', &reply), B_OK);
	EXPECT_EQ(reply.what, (uint32)B_NO_REPLY);
	EXPECT_EQ(handler->fCount.load(), 3);
	delete handler;
	QuitAndWait(looper);
}


TEST(LooperTest, LooperForThreadAndLockLooper)
{
	RecordingLooper* looper = new RecordingLooper;
	thread_id thread = looper->Run();
	EXPECT_EQ(looper->Thread(), thread);
	EXPECT_EQ(BLooper::LooperForThread(thread), looper);
	EXPECT_EQ(BLooper::LooperForThread(find_thread(nullptr)), nullptr);

	CountingHandler handler;
	EXPECT_FALSE(handler.LockLooper());
	ASSERT_TRUE(looper->Lock());
	looper->AddHandler(&handler);
	looper->Unlock();
	ASSERT_TRUE(handler.LockLooper());
	EXPECT_TRUE(looper->IsLocked());
	looper->RemoveHandler(&handler);
	// The handler no longer has a looper, so this releases nothing. The lock taken through
	// LockLooper() is given back by the looper's own Unlock() on the next line.
	handler.UnlockLooper();
	looper->Unlock();
	EXPECT_FALSE(looper->IsLocked());
	QuitAndWait(looper);
}


TEST(LooperTest, NeverRunLooperQuitsAndDeletesAtOnce)
{
	std::atomic<bool> deleted(false);
	RecordingLooper* looper = new RecordingLooper(&deleted);
	// Locked by its constructing thread until Run().
	EXPECT_TRUE(looper->IsLocked());
	BMessenger messenger(looper);
	// The send succeeds because the queue exists before Run(), although no thread ever takes the
	// message out.
	ASSERT_EQ(messenger.SendMessage('rec '), B_OK);
	looper->Quit();
	EXPECT_TRUE(deleted.load());
	EXPECT_FALSE(messenger.IsValid());
}
