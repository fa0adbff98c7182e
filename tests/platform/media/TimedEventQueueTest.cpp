/*
 * Tests the order, matching, removal, cleanup and locking of a timed event queue. Events carry a
 * number in their data field, and the tests compare lists of those numbers. FillStandard sets up
 * the six events most matching tests use, Collect records what a walk visits, and DrainData
 * empties a queue to show what was left and in which order. The cleanup tests use real buffer
 * groups and judge by how many buffers have come back.
 */
#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <TimedEventQueue.h>

namespace {

typedef BTimedEventQueue Queue;


// The data value serves as the event's identity, since times and types repeat.
media_timed_event
Event(bigtime_t time, int32 data, int32 type = Queue::B_USER_EVENT)
{
	media_timed_event event(time, type);
	event.data = data;
	return event;
}


// Leaves the queue empty. Each event is copied out to the caller.
std::vector<int32>
DrainData(Queue& queue)
{
	std::vector<int32> order;
	media_timed_event event;
	while (queue.RemoveFirstEvent(&event) == B_OK)
		order.push_back(event.data);
	return order;
}


// The context must point to a vector of int32. B_NO_ACTION leaves the event in place and lets the
// walk go on.
Queue::queue_action
Collect(media_timed_event* event, void* context)
{
	static_cast<std::vector<int32>*>(context)->push_back(event->data);
	return Queue::B_NO_ACTION;
}


// Events 0 to 5 at times 10, 20, 20, 30, 30, 40; the odd ones are timers.
void
FillStandard(Queue& queue)
{
	// Times 20 and 30 are each shared by a timer and a user event, so a match by type can be told
	// from a match by time alone.
	const bigtime_t times[] = { 10, 20, 20, 30, 30, 40 };
	for (int32 i = 0; i < 6; i++)
		queue.AddEvent(Event(times[i], i, i % 2 == 1 ? Queue::B_TIMER : Queue::B_USER_EVENT));
}

} // namespace


TEST(TimedEventQueueTest, KeepsTimeOrderAndOrderOfEqualTimes)
{
	Queue queue;
	EXPECT_FALSE(queue.HasEvents());
	// An empty queue answers with an infinite time rather than an error, while removing from it
	// fails.
	EXPECT_EQ(B_INFINITE_TIMEOUT, queue.FirstEventTime());
	EXPECT_EQ(nullptr, queue.FirstEvent());
	EXPECT_EQ(B_ERROR, queue.RemoveFirstEvent());

	const bigtime_t times[] = { 50, 10, 30, 10, 50, 20, 10, 60, 30 };
	for (int32 i = 0; i < 9; i++)
		ASSERT_EQ(B_OK, queue.AddEvent(Event(times[i], i)));
	EXPECT_EQ(9, queue.EventCount());
	EXPECT_EQ(10, queue.FirstEventTime());
	EXPECT_EQ(60, queue.LastEventTime());
	EXPECT_EQ(1, queue.FirstEvent()->data);
	EXPECT_EQ(7, queue.LastEvent()->data);
	// Time 10 holds events 1, 3 and 6, time 20 holds 5, time 30 holds 2 and 8, time 50 holds 0 and
	// 4, and time 60 holds 7. Equal times keep the order of adding.
	EXPECT_EQ((std::vector<int32> { 1, 3, 6, 5, 2, 8, 0, 4, 7 }), DrainData(queue));

	// B_ANY_EVENT is a wildcard for matching, so neither it nor B_NO_EVENT can be the type of a
	// queued event.
	EXPECT_EQ(B_BAD_VALUE, queue.AddEvent(Event(1, 0, Queue::B_NO_EVENT)));
	EXPECT_EQ(B_BAD_VALUE, queue.AddEvent(Event(1, 0, Queue::B_ANY_EVENT)));
	EXPECT_FALSE(queue.HasEvents());
}


TEST(TimedEventQueueTest, MatchesByTimeDirectionAndType)
{
	struct MatchCase {
		bigtime_t time;
		Queue::time_direction direction;
		bool inclusive;
		int32 type;
		std::vector<int32> matched;
	};
	// With B_ALWAYS the time plays no part. The inclusive flag decides whether events exactly at
	// the time count before and after it; with B_AT_TIME they match even when it is false.
	const MatchCase cases[] = {
		{ 0, Queue::B_ALWAYS, true, Queue::B_ANY_EVENT, { 0, 1, 2, 3, 4, 5 } },
		{ 0, Queue::B_ALWAYS, false, Queue::B_TIMER, { 1, 3, 5 } },
		{ 20, Queue::B_BEFORE_TIME, true, Queue::B_ANY_EVENT, { 0, 1, 2 } },
		{ 20, Queue::B_BEFORE_TIME, false, Queue::B_ANY_EVENT, { 0 } },
		{ 30, Queue::B_AT_TIME, true, Queue::B_ANY_EVENT, { 3, 4 } },
		{ 30, Queue::B_AT_TIME, false, Queue::B_USER_EVENT, { 4 } },
		{ 25, Queue::B_AT_TIME, true, Queue::B_ANY_EVENT, {} },
		{ 30, Queue::B_AFTER_TIME, true, Queue::B_ANY_EVENT, { 3, 4, 5 } },
		{ 30, Queue::B_AFTER_TIME, false, Queue::B_ANY_EVENT, { 5 } },
		{ 5, Queue::B_AFTER_TIME, false, Queue::B_TIMER, { 1, 3, 5 } },
		{ 100, Queue::B_AFTER_TIME, true, Queue::B_ANY_EVENT, {} },
	};
	for (const MatchCase& match : cases) {
		SCOPED_TRACE(testing::Message()
			<< "time " << match.time << " direction " << match.direction << " inclusive "
			<< match.inclusive << " type " << match.type);
		// Each case needs its own queue, because the flush at the end takes events out.
		Queue queue;
		FillStandard(queue);

		std::vector<int32> visited;
		ASSERT_EQ(B_OK,
			queue.DoForEach(
				Collect, &visited, match.time, match.direction, match.inclusive, match.type));
		EXPECT_EQ(match.matched, visited);

		// The first match has to be the first event the walk visited; -1 stands for none, as no
		// event has that number.
		const media_timed_event* first
			= queue.FindFirstMatch(match.time, match.direction, match.inclusive, match.type);
		if (match.matched.empty())
			EXPECT_EQ(nullptr, first);
		else
			EXPECT_EQ(match.matched.front(), first != nullptr ? first->data : -1);

		ASSERT_EQ(
			B_OK, queue.FlushEvents(match.time, match.direction, match.inclusive, match.type));
		std::vector<int32> left = DrainData(queue);
		// Together the two checks show that the flush took the matched events and nothing else:
		// the counts add up to six, and no matched event is left.
		EXPECT_EQ(6u, left.size() + match.matched.size());
		for (int32 data : match.matched)
			EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), data));
	}
}


TEST(TimedEventQueueTest, ForEachActions)
{
	Queue queue;
	FillStandard(queue);

	// Remove the timers, move event 0 behind everything, stop at event 4.
	auto hook = [](media_timed_event* event, void*) {
		// Event 0 moves to time 35, 1 and 3 are removed as timers, and 2 stays. Event 4 ends the
		// walk and is kept, so 5 survives although it is a timer. By time that leaves 2, 4, 0, 5.
		if (event->data == 4)
			return Queue::B_DONE;
		if (event->type == Queue::B_TIMER)
			return Queue::B_REMOVE_EVENT;
		if (event->data == 0) {
			event->event_time = 35;
			return Queue::B_RESORT_QUEUE;
		}
		return Queue::B_NO_ACTION;
	};
	ASSERT_EQ(B_OK, queue.DoForEach(hook, nullptr));
	EXPECT_EQ((std::vector<int32> { 2, 4, 0, 5 }), DrainData(queue));
	EXPECT_EQ(B_BAD_VALUE, queue.DoForEach(nullptr, nullptr));
}


TEST(TimedEventQueueTest, RemovesByPointerOrByContent)
{
	Queue queue;
	FillStandard(queue);
	// Finds event 2, the user event at time 20. The pointer refers to the queue's own event and
	// must not be used after the removal.
	const media_timed_event* third
		= queue.FindFirstMatch(20, Queue::B_AT_TIME, true, Queue::B_USER_EVENT);
	ASSERT_NE(nullptr, third);
	EXPECT_EQ(B_OK, queue.RemoveEvent(third));

	// This event was never queued itself; it matches event 3 by time, type and data. The second
	// attempt fails because only one such event existed.
	media_timed_event copy = Event(30, 3, Queue::B_TIMER);
	EXPECT_EQ(B_OK, queue.RemoveEvent(&copy));
	EXPECT_EQ(B_ERROR, queue.RemoveEvent(&copy));
	EXPECT_EQ((std::vector<int32> { 0, 1, 4, 5 }), DrainData(queue));
}


TEST(TimedEventQueueTest, FlushedEventsAreCleanedUp)
{
	BBufferGroup group(256, 3);
	ASSERT_EQ(B_OK, group.InitCheck());
	// Takes buffers without waiting until none is left, then returns them all, so counting does
	// not change the group.
	auto countFree = [&group] {
		std::vector<BBuffer*> taken;
		while (BBuffer* buffer = group.RequestBuffer(256, 0))
			taken.push_back(buffer);
		for (BBuffer* buffer : taken)
			buffer->Recycle();
		return taken.size();
	};

	std::vector<int32> cleaned;
	auto cleanup = [](const media_timed_event* event, void* context) {
		static_cast<std::vector<int32>*>(context)->push_back(event->data);
	};
	Queue queue;
	queue.SetCleanupHook(cleanup, &cleaned);

	BBuffer* buffers[3];
	for (BBuffer*& buffer : buffers) {
		buffer = group.RequestBuffer(256, 0);
		ASSERT_NE(nullptr, buffer);
	}
	queue.AddEvent(
		media_timed_event(0, Queue::B_HANDLE_BUFFER, buffers[0], Queue::B_RECYCLE_BUFFER));
	queue.AddEvent(
		media_timed_event(100, Queue::B_HANDLE_BUFFER, buffers[1], Queue::B_RECYCLE_BUFFER));
	media_timed_event user = Event(150, 7);
	// Cleanup values of this kind go to the hook. Event 8 has no cleanup set and must never show
	// up in the list.
	user.cleanup = Queue::B_USER_CLEANUP + 1;
	queue.AddEvent(user);
	queue.AddEvent(Event(160, 8));
	queue.AddEvent(
		media_timed_event(200, Queue::B_HANDLE_BUFFER, buffers[2], Queue::B_RECYCLE_BUFFER));

	// The time is included by default, so event 7 at 150 goes too. Two buffers return, while the
	// third waits at 200.
	queue.FlushEvents(150, Queue::B_BEFORE_TIME);
	EXPECT_EQ(std::vector<int32> { 7 }, cleaned);
	EXPECT_EQ(2u, countFree());

	// Removing is not flushing: the buffer stays with whoever removed it.
	queue.RemoveEvent(queue.FindFirstMatch(200, Queue::B_AT_TIME));
	EXPECT_EQ(2u, countFree());

	// A first event that nobody takes over is cleaned up.
	queue.AddEvent(
		media_timed_event(300, Queue::B_HANDLE_BUFFER, buffers[2], Queue::B_RECYCLE_BUFFER));
	// The first call removes event 8 and the second the buffer at 300. With no place given to copy
	// the event to, the queue does the cleanup, and the third buffer returns.
	EXPECT_EQ(B_OK, queue.RemoveFirstEvent());
	EXPECT_EQ(B_OK, queue.RemoveFirstEvent());
	EXPECT_EQ(3u, countFree());
	EXPECT_EQ(std::vector<int32> { 7 }, cleaned);
}


TEST(TimedEventQueueTest, DestroyingTheQueueRecyclesItsBuffers)
{
	BBufferGroup group(64, 2);
	{
		Queue queue;
		for (int32 i = 0; i < 2; i++) {
			queue.AddEvent(media_timed_event(
				i, Queue::B_HANDLE_BUFFER, group.RequestBuffer(64, 0), Queue::B_RECYCLE_BUFFER));
		}
	}
	// With a timeout of 0 this succeeds only if both buffers are already back, which the queue's
	// destructor must have seen to.
	EXPECT_EQ(B_OK, group.WaitForBuffers(0));
}


TEST(TimedEventQueueTest, ThreadsShareOneQueue)
{
	const int32 kThreads = 3;
	const int32 kPerThread = 4000;
	// The times run through all values from 0 to 499 in a scattered order, starting 0, 419, 338,
	// so each thread uses each time 8 times. The data is unique across threads, and dividing it by
	// kPerThread gives the thread back.
	auto add = [](Queue& queue, int32 thread) {
		for (int32 i = 0; i < kPerThread; i++)
			queue.AddEvent(Event((i * 7919) % 500, thread * kPerThread + i));
	};

	// Adders and a remover at once: every event comes out exactly once.
	{
		Queue queue;
		std::vector<std::thread> adders;
		for (int32 t = 0; t < kThreads; t++)
			adders.emplace_back(add, std::ref(queue), t);
		std::vector<bool> seen(kThreads * kPerThread, false);
		int32 removed = 0;
		while (removed < kThreads * kPerThread) {
			media_timed_event event;
			// An empty queue here only means that the adders have not caught up yet.
			if (queue.RemoveFirstEvent(&event) != B_OK) {
				std::this_thread::yield();
				continue;
			}
			ASSERT_FALSE(seen[event.data]);
			seen[event.data] = true;
			removed++;
		}
		for (std::thread& adder : adders)
			adder.join();
		EXPECT_FALSE(queue.HasEvents());
	}

	// Adders at once: the queue ends sorted, and each thread's events of
	// equal time in the order that thread added them.
	{
		Queue queue;
		std::vector<std::thread> adders;
		for (int32 t = 0; t < kThreads; t++)
			adders.emplace_back(add, std::ref(queue), t);
		for (std::thread& adder : adders)
			adder.join();
		ASSERT_EQ(kThreads * kPerThread, queue.EventCount());
		std::vector<int32> lastOfThread(kThreads, -1);
		bigtime_t lastTime = -1;
		media_timed_event event;
		while (queue.RemoveFirstEvent(&event) == B_OK) {
			ASSERT_GE(event.event_time, lastTime);
			// Order within a thread is promised only among equal times, so the record starts over
			// at each new time. For example, thread 1 adds 4000 and 4500 both at time 0, and 4000
			// must come out first.
			if (event.event_time != lastTime)
				std::fill(lastOfThread.begin(), lastOfThread.end(), -1);
			int32 thread = event.data / kPerThread;
			ASSERT_GT(event.data, lastOfThread[thread]);
			lastOfThread[thread] = event.data;
			lastTime = event.event_time;
		}
	}
}
