/*
 * Checks the kernel kit's ports: that messages keep their order, code and size, that full and
 * empty ports block or time out, and that closing or deleting a port wakes whoever waits on it.
 * Where a test needs a blocked reader or writer, a PortJob describes one port call, runs it in a
 * thread of its own, and waits for the kit to report that thread as blocked before the test acts
 * on the port. The outcome is read from the job only after the thread has been joined, so the job
 * needs no lock.
 */
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <OS.h>

#include "WaitUntil.h"

namespace {

thread_state
StateOf(thread_id thread)
{
	thread_info info;
	// A lookup that fails yields 0 and no failed expectation, so this can be polled from WaitUntil
	// without marking the test as failed.
	if (get_thread_info(thread, &info) != B_OK)
		return (thread_state)0;
	return info.state;
}


// One thread blocked on a port, as the tests need it.
struct PortJob {
	// The tests fill a job by position, as in { empty, false, B_RELATIVE_TIMEOUT, 60000000 }, so
	// the order of the first four fields matters.
	port_id port;
	bool write;
	uint32 flags = 0;
	bigtime_t timeout = 0;
	// 1 is none of the values the tests expect from a job, so a thread that never stored its
	// result cannot pass.
	ssize_t result = 1;
	int32 code = 0;
	char buffer[16] = {};
	thread_id thread = -1;

	static int32 Run(void* data)
	{
		PortJob* job = static_cast<PortJob*>(data);
		if (job->write) {
			// Five bytes are "late" with its null, the size that the read in
			// FullPortBlocksWriterUntilRead expects.
			job->result = write_port_etc(job->port, 'wrte', "late", 5, job->flags, job->timeout);
		} else {
			job->result = read_port_etc(
				job->port, &job->code, job->buffer, sizeof(job->buffer), job->flags, job->timeout);
		}
		return 0;
	}

	// The thread gets a pointer to this job, so the job must stay in place until Finish has
	// returned.
	void Start()
	{
		thread = spawn_thread(Run, write ? "port writer" : "port reader", B_NORMAL_PRIORITY, this);
		resume_thread(thread);
	}

	// The state tells that the call has really blocked: B_THREAD_RECEIVING for a reader,
	// B_THREAD_WAITING for a writer. Without this wait a test could write, close or delete before
	// the call began and never exercise the wake-up.
	void StartBlocked(thread_state state)
	{
		Start();
		WaitUntil([&] { return StateOf(thread) == state; });
	}

	ssize_t Finish()
	{
		// Joining comes first, since the thread may still be writing result, code and buffer until
		// it ends.
		wait_for_thread(thread, nullptr);
		return result;
	}
};

}


TEST(PortTest, MessagesKeepCodeDataAndOrder)
{
	port_id port = create_port(4, "round trip");
	ASSERT_GT(port, 0);
	EXPECT_EQ(B_OK, write_port(port, 'one ', "first", 6));
	EXPECT_EQ(B_OK, write_port(port, 'two ', nullptr, 0));
	EXPECT_EQ(2, port_count(port));
	// Gives the size of the message at the head without taking it: the read below still gets the
	// same 6 bytes.
	EXPECT_EQ(6, port_buffer_size(port));

	port_info info;
	ASSERT_EQ(B_OK, get_port_info(port, &info));
	EXPECT_STREQ("round trip", info.name);
	EXPECT_EQ(4, info.capacity);
	EXPECT_EQ(2, info.queue_count);
	EXPECT_EQ(port, find_port("round trip"));

	int32 code = 0;
	char buffer[32];
	EXPECT_EQ(6, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ('one ', code);
	EXPECT_STREQ("first", buffer);
	// An empty message still delivers its code, so 0 is a size here and not a failure.
	EXPECT_EQ(0, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ('two ', code);
	EXPECT_EQ(0, port_count(port));

	EXPECT_EQ(B_BAD_VALUE, create_port(0, "no room"));
	// A null buffer is accepted with size 0, as for 'two ' above, but not when 4 bytes are to come
	// from it.
	EXPECT_EQ(B_BAD_VALUE, write_port(port, 0, nullptr, 4));
	EXPECT_EQ(B_OK, delete_port(port));
	EXPECT_EQ(B_NAME_NOT_FOUND, find_port("round trip"));
}


TEST(PortTest, ReadIntoSmallBufferCopiesWhatFits)
{
	port_id port = create_port(2, "small buffer");
	write_port(port, 'big ', "0123456789", 10);
	write_port(port, 'next', "x", 1);
	char buffer[8];
	// The filler shows where the copy ends: a read of 4 gives "0123" and must leave the four
	// dashes after it alone.
	memset(buffer, '-', sizeof(buffer));
	int32 code = 0;
	EXPECT_EQ(4, read_port(port, &code, buffer, 4));
	EXPECT_EQ(0, memcmp(buffer, "0123----", 8));
	// The rest of the message is gone with it.
	EXPECT_EQ(1, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ('next', code);
	delete_port(port);
}


TEST(PortTest, TimeoutsOnEmptyAndFullPorts)
{
	// With room for one message, a single write turns the empty port into a full one for the
	// second half.
	port_id port = create_port(1, "timeouts");
	int32 code;
	char buffer[4];
	struct Case {
		const char* name;
		uint32 flags;
		bigtime_t relative;
		status_t expected;
	};
	const Case cases[] = {
		{ "poll", B_RELATIVE_TIMEOUT, 0, B_WOULD_BLOCK },
		{ "relative", B_RELATIVE_TIMEOUT, 20000, B_TIMED_OUT },
		{ "absolute", B_ABSOLUTE_TIMEOUT, 20000, B_TIMED_OUT },
	};
	// Runs call with the case's timeout and checks that it waited as long.
	auto check = [](const Case& testCase, auto call) {
		SCOPED_TRACE(testCase.name);
		bigtime_t start = system_time();
		// An absolute timeout is a point on the system_time clock: with a start of 5000000, the
		// case's 20000 becomes 5020000.
		bigtime_t timeout
			= testCase.flags == B_ABSOLUTE_TIMEOUT ? start + testCase.relative : testCase.relative;
		EXPECT_EQ(testCase.expected, call(testCase.flags, timeout));
		// Only a lower bound is checked, since a busy machine may wake the thread later than
		// asked.
		EXPECT_GE(system_time() - start, testCase.relative);
	};
	for (const Case& testCase : cases) {
		check(testCase, [&](uint32 flags, bigtime_t timeout) {
			return read_port_etc(port, &code, buffer, sizeof(buffer), flags, timeout);
		});
		check(testCase, [&](uint32 flags, bigtime_t timeout) {
			return port_buffer_size_etc(port, flags, timeout);
		});
	}

	ASSERT_EQ(B_OK, write_port(port, 1, "a", 1));
	for (const Case& testCase : cases) {
		check(testCase, [&](uint32 flags, bigtime_t timeout) {
			return (ssize_t)write_port_etc(port, 2, "b", 1, flags, timeout);
		});
	}
	// Just the first message is there, so none of the writes that gave up left its own behind.
	EXPECT_EQ(1, port_count(port));
	delete_port(port);
}


TEST(PortTest, FullPortBlocksWriterUntilRead)
{
	port_id port = create_port(2, "capacity");
	write_port(port, 1, "a", 1);
	write_port(port, 2, "b", 1);
	PortJob writer { port, true };
	writer.StartBlocked(B_THREAD_WAITING);
	EXPECT_EQ(2, port_count(port));

	int32 code;
	char buffer[8];
	EXPECT_EQ(1, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ(B_OK, writer.Finish());
	// The read freed one slot and the blocked writer's message took it: 2 - 1 + 1 = 2.
	EXPECT_EQ(2, port_count(port));
	read_port(port, &code, buffer, sizeof(buffer));
	EXPECT_EQ(5, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ('wrte', code);
	delete_port(port);
}


TEST(PortTest, EmptyPortBlocksReaderUntilWrite)
{
	port_id port = create_port(2, "empty");
	PortJob reader { port, false };
	reader.StartBlocked(B_THREAD_RECEIVING);
	EXPECT_EQ(B_OK, write_port(port, 'data', "hello", 6));
	EXPECT_EQ(6, reader.Finish());
	EXPECT_EQ('data', reader.code);
	EXPECT_STREQ("hello", reader.buffer);
	delete_port(port);
}


TEST(PortTest, SizeWaitersDoNotTakeTheReadersWakeUp)
{
	port_id port = create_port(2, "peek");
	// Which message the peeker reports depends on timing. Both are 3 bytes long, so the check
	// holds either way.
	std::thread peeker([&] { EXPECT_EQ(3, port_buffer_size(port)); });
	PortJob reader { port, false };
	reader.StartBlocked(B_THREAD_RECEIVING);
	// The peeker's thread id is not known here, so the test walks its team's threads and counts
	// the receiving ones. Two means that reader and peeker are both blocked.
	WaitUntil([&] {
		int32 cookie = 0;
		thread_info info;
		int receiving = 0;
		while (get_next_thread_info(0, &cookie, &info) == B_OK)
			receiving += info.state == B_THREAD_RECEIVING;
		return receiving == 2;
	});
	// The one message goes to the reader, however the two are woken; the
	// size waiter goes on waiting for the next.
	write_port(port, 'one ', "ab", 3);
	EXPECT_EQ(3, reader.Finish());
	write_port(port, 'two ', "cd", 3);
	peeker.join();
	delete_port(port);
}


TEST(PortTest, CloseDrainsThenFails)
{
	port_id port = create_port(4, "closing");
	write_port(port, 1, "a", 1);
	write_port(port, 2, "b", 1);
	ASSERT_EQ(B_OK, close_port(port));

	EXPECT_EQ(B_BAD_PORT_ID, write_port(port, 3, "c", 1));
	int32 code;
	char buffer[4];
	EXPECT_EQ(1, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ(1, read_port(port, &code, buffer, sizeof(buffer)));
	// Once drained, a closed port fails at once instead of blocking for a message that can no
	// longer come.
	EXPECT_EQ(B_BAD_PORT_ID, read_port(port, &code, buffer, sizeof(buffer)));
	EXPECT_EQ(B_BAD_PORT_ID, port_buffer_size(port));
	// Closed is not deleted: the port is still there to look at and delete.
	port_info info;
	EXPECT_EQ(B_OK, get_port_info(port, &info));
	EXPECT_EQ(B_OK, delete_port(port));
}


TEST(PortTest, CloseWakesBlockedReadersAndWriters)
{
	port_id empty = create_port(1, "empty closing");
	PortJob reader { empty, false };
	reader.StartBlocked(B_THREAD_RECEIVING);
	close_port(empty);
	EXPECT_EQ(B_BAD_PORT_ID, reader.Finish());

	port_id full = create_port(1, "full closing");
	// A message without data still takes up the only slot.
	write_port(full, 1, nullptr, 0);
	PortJob writer { full, true };
	writer.StartBlocked(B_THREAD_WAITING);
	close_port(full);
	EXPECT_EQ(B_BAD_PORT_ID, writer.Finish());
	// The queued message outlives the close, and the woken writer did not add its own.
	EXPECT_EQ(1, port_count(full));
	delete_port(empty);
	delete_port(full);
}


TEST(PortTest, DeleteWakesEveryWaiterWithBadId)
{
	port_id empty = create_port(1, "doomed empty");
	// All four jobs exist before the first thread starts. Growing the vector later could move them
	// away from the pointers the threads hold.
	std::vector<PortJob> readers(4, PortJob { empty, false });
	for (PortJob& reader : readers)
		reader.StartBlocked(B_THREAD_RECEIVING);
	// The timeout is a minute, so B_BAD_PORT_ID shows that the delete and not the clock ended the
	// wait.
	PortJob timedReader { empty, false, B_RELATIVE_TIMEOUT, 60000000 };
	timedReader.StartBlocked(B_THREAD_RECEIVING);

	port_id full = create_port(1, "doomed full");
	write_port(full, 1, nullptr, 0);
	PortJob writer { full, true };
	writer.StartBlocked(B_THREAD_WAITING);

	EXPECT_EQ(B_OK, delete_port(empty));
	EXPECT_EQ(B_OK, delete_port(full));
	for (PortJob& reader : readers)
		EXPECT_EQ(B_BAD_PORT_ID, reader.Finish());
	EXPECT_EQ(B_BAD_PORT_ID, timedReader.Finish());
	EXPECT_EQ(B_BAD_PORT_ID, writer.Finish());

	for (port_id port : { empty, full, (port_id)-1 }) {
		int32 code;
		port_info info;
		EXPECT_EQ(B_BAD_PORT_ID, write_port(port, 1, nullptr, 0));
		EXPECT_EQ(B_BAD_PORT_ID, read_port(port, &code, nullptr, 0));
		EXPECT_EQ(B_BAD_PORT_ID, port_count(port));
		EXPECT_EQ(B_BAD_PORT_ID, port_buffer_size(port));
		EXPECT_EQ(B_BAD_PORT_ID, close_port(port));
		EXPECT_EQ(B_BAD_PORT_ID, delete_port(port));
		EXPECT_EQ(B_BAD_PORT_ID, get_port_info(port, &info));
	}
}


TEST(PortTest, ManyWritersAndReadersLoseNothing)
{
	const int kThreads = 4;
	const int kMessages = 2000;
	port_id port = create_port(8, "busy");
	std::vector<std::thread> threads;
	std::atomic<int64> sum = 0;
	for (int i = 0; i < kThreads; i++) {
		threads.emplace_back([&] {
			for (int32 j = 0; j < kMessages; j++)
				ASSERT_EQ(B_OK, write_port(port, j, &j, sizeof(j)));
		});
		threads.emplace_back([&] {
			// Four readers take 2000 messages each, just as many as the four writers send, so no
			// reader is left waiting at the end.
			for (int j = 0; j < kMessages; j++) {
				int32 code;
				int32 value;
				ASSERT_EQ((ssize_t)sizeof(value), read_port(port, &code, &value, sizeof(value)));
				// The writer sends its number both as code and as data, so a code paired with
				// another message's data shows up.
				ASSERT_EQ(code, value);
				sum += value;
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	// Each writer sends 0 to 1999, which adds up to 1999000; four of them make 7996000.
	EXPECT_EQ((int64)kThreads * kMessages * (kMessages - 1) / 2, sum.load());
	delete_port(port);
}
