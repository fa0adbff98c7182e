/*
 * Checks how media buffers are cut from memory areas, handed out by a BBufferGroup and given back
 * to it. RequestBuffer() takes a free buffer out, the holder uses its memory, and Recycle() makes
 * it available again, also to a thread that is waiting for one. A timeout of 0 makes a request
 * fail at once instead of blocking, so the tests use it to find out whether a buffer is free. The
 * later tests follow ownership: a buffer keeps its memory alive after its group, its area or the
 * group it was cloned from has been deleted.
 */
#include <set>
#include <string.h>
#include <sys/mman.h>
#include <thread>

#include <gtest/gtest.h>

#include <Buffer.h>
#include <BufferGroup.h>
#include <OS.h>

namespace {

class AreaFixture : public testing::Test {
protected:
	void SetUp() override
	{
		fArea = create_area("buffer test", &fAddress, B_ANY_ADDRESS, kAreaSize, B_NO_LOCK,
			B_READ_AREA | B_WRITE_AREA);
		ASSERT_GE(fArea, 0);
	}

	void TearDown() override { delete_area(fArea); }

	// Describes a piece of the fixture's area without checking it, so that out of range values
	// reach AddBuffer(). The buffer id stays as the constructor of buffer_clone_info leaves it; a
	// test that wants an id sets it afterwards.
	buffer_clone_info Clone(size_t offset, size_t size)
	{
		buffer_clone_info info;
		info.area = fArea;
		info.offset = offset;
		info.size = size;
		return info;
	}

	static const size_t kAreaSize = 3 * B_PAGE_SIZE;
	// Stays negative until create_area() has succeeded. After a fatal failure in SetUp() gtest
	// skips the test body but still runs TearDown().
	area_id fArea = -1;
	void* fAddress = nullptr;
};

} // namespace


TEST_F(AreaFixture, ABufferNeverReachesPastItsArea)
{
	struct BoundCase {
		const char* name;
		size_t offset;
		size_t size;
		status_t status;
		size_t available;
	};
	// With pages of 4096 bytes the area has 12288. 205200 % 12288 is 8592, so a request for 12288
	// bytes there is cut to 12288 - 8592 = 3696. In the SIZE_MAX case offset plus size would wrap
	// around to 7 and look harmless, so the limit has to come from the space left behind the
	// offset.
	const BoundCase cases[] = {
		{ "inside", 100, 1000, B_OK, 1000 },
		{ "the whole area", 0, kAreaSize, B_OK, kAreaSize },
		{ "runs past the end", 205200 % kAreaSize, kAreaSize, B_OK,
			kAreaSize - 205200 % kAreaSize },
		{ "last byte", kAreaSize - 1, 4096, B_OK, 1 },
		{ "offset at the end", kAreaSize, 10, B_BAD_VALUE, 0 },
		{ "offset beyond", kAreaSize * 5, 10, B_BAD_VALUE, 0 },
		{ "size overflowing", 8, SIZE_MAX, B_OK, kAreaSize - 8 },
		{ "nothing asked", 8, 0, B_BAD_VALUE, 0 },
	};
	BBufferGroup group;
	ASSERT_EQ(B_OK, group.InitCheck());
	int32 added = 0;
	for (const BoundCase& bound : cases) {
		SCOPED_TRACE(bound.name);
		// Starts as a pointer that is not null, so the check for nullptr below proves that a
		// failing AddBuffer() cleared it.
		BBuffer* buffer = reinterpret_cast<BBuffer*>(1);
		EXPECT_EQ(bound.status, group.AddBuffer(Clone(bound.offset, bound.size), &buffer));
		if (bound.status != B_OK) {
			EXPECT_EQ(nullptr, buffer);
			continue;
		}
		added++;
		ASSERT_NE(nullptr, buffer);
		EXPECT_EQ(bound.available, buffer->SizeAvailable());
		// The address lies in the mapping the fixture created: the buffer uses that one and does
		// not map the area a second time.
		EXPECT_EQ(static_cast<uint8*>(fAddress) + bound.offset, buffer->Data());
		EXPECT_EQ(fArea, buffer->Area());
		EXPECT_EQ(bound.offset, buffer->Offset());
		buffer_clone_info info = buffer->CloneInfo();
		EXPECT_EQ(buffer->ID(), info.buffer);
		// The clone information carries the trimmed size, not the one asked for.
		EXPECT_EQ(bound.available, info.size);
		// The whole of what it offers can be written.
		memset(buffer->Data(), 0x5A, buffer->SizeAvailable());
	}
	int32 count = 0;
	EXPECT_EQ(B_OK, group.CountBuffers(&count));
	// Refused pieces must not leave a buffer behind in the group.
	EXPECT_EQ(added, count);

	buffer_clone_info badArea = Clone(0, 10);
	badArea.area = -5;
	EXPECT_NE(B_OK, group.AddBuffer(badArea));
	// Once an id is set, the area and offset no longer count, valid as they are here: the id is
	// looked up, and 77 names no buffer.
	buffer_clone_info existing = Clone(0, 10);
	existing.buffer = 77;
	EXPECT_EQ(B_BAD_VALUE, group.AddBuffer(existing));
}


TEST(BufferGroupTest, HandsOutEachBufferOnce)
{
	BBufferGroup group(1000, 4);
	ASSERT_EQ(B_OK, group.InitCheck());
	int32 count = 0;
	group.CountBuffers(&count);
	ASSERT_EQ(4, count);

	// Sets drop duplicates, so four entries in each prove that no id and no memory was handed out
	// twice.
	std::set<media_buffer_id> ids;
	std::set<void*> data;
	BBuffer* taken[4];
	for (BBuffer*& buffer : taken) {
		buffer = group.RequestBuffer(1000, 0);
		ASSERT_NE(nullptr, buffer);
		EXPECT_GE(buffer->SizeAvailable(), 1000u);
		EXPECT_EQ(buffer->ID(), buffer->Header()->buffer);
		ids.insert(buffer->ID());
		data.insert(buffer->Data());
		memset(buffer->Data(), 1, 1000);
	}
	EXPECT_EQ(4u, ids.size());
	EXPECT_EQ(4u, data.size());

	EXPECT_EQ(nullptr, group.RequestBuffer(10, 0));
	EXPECT_EQ(B_TIMED_OUT, group.RequestError());
	// No buffer of this group can ever hold 1001 bytes. The request has to fail before it waits,
	// or the infinite timeout would hang the test.
	EXPECT_EQ(nullptr, group.RequestBuffer(1001, B_INFINITE_TIMEOUT));
	EXPECT_EQ(B_BAD_VALUE, group.RequestError());
	EXPECT_EQ(B_TIMED_OUT, group.WaitForBuffers(0));

	// More than the buffer holds is cut down to SizeAvailable().
	taken[2]->SetSizeUsed(5000);
	EXPECT_EQ(taken[2]->SizeAvailable(), taken[2]->SizeUsed());
	taken[2]->Recycle();
	// A second recycle of a buffer that is back changes nothing.
	taken[2]->Recycle();
	BBuffer* again = group.RequestBuffer(1000, 0);
	// The other three buffers are still out, so the request can get no buffer but this one.
	EXPECT_EQ(taken[2], again);
	// The used size set before Recycle() must not show up for the next holder.
	EXPECT_EQ(0u, again->SizeUsed());
	// Had the second Recycle() put the buffer on offer twice, this request would succeed.
	EXPECT_EQ(nullptr, group.RequestBuffer(1000, 0));

	// This form asks for one particular buffer: it times out while that buffer is out and works
	// once it is back.
	EXPECT_EQ(B_TIMED_OUT, group.RequestBuffer(taken[1], 0));
	taken[1]->Recycle();
	EXPECT_EQ(B_OK, group.RequestBuffer(taken[1], 0));

	BBufferGroup other(16, 1);
	BBuffer* foreign = other.RequestBuffer(16, 0);
	EXPECT_EQ(B_BAD_VALUE, group.RequestBuffer(foreign, 0));
	foreign->Recycle();

	// The group has four buffers, all out at this point, and the list shows them nevertheless.
	// Entries from index 4 on stay null.
	BBuffer* list[8] = {};
	EXPECT_EQ(B_OK, group.GetBufferList(8, list));
	EXPECT_NE(nullptr, list[3]);
	EXPECT_EQ(nullptr, list[4]);

	for (BBuffer* buffer : taken)
		buffer->Recycle();
	EXPECT_EQ(B_OK, group.ReclaimAllBuffers(0));

	// The size_t casts pick the constructor taking a size and a count; the other one takes a count
	// and an array of ids, and a plain 0 could also pass for that pointer.
	EXPECT_EQ(B_BAD_VALUE, BBufferGroup(size_t(0), 3).InitCheck());
	EXPECT_EQ(B_BAD_VALUE, BBufferGroup(size_t(100), 0).InitCheck());
}


TEST(BufferGroupTest, AWaitingRequestGetsTheRecycledBuffer)
{
	BBufferGroup group(64, 1);
	BBuffer* buffer = group.RequestBuffer(64, 0);
	ASSERT_NE(nullptr, buffer);

	sem_id started = create_sem(0, "waiter started");
	BBuffer* received = nullptr;
	// The semaphore is released before the request, so it tells that the thread runs, not that it
	// waits already. Recycle() may come before the request or during the wait, and both orders
	// have to deliver the buffer; a lost wakeup would show as a hang in join().
	std::thread waiter([&] {
		release_sem(started);
		received = group.RequestBuffer(64, B_INFINITE_TIMEOUT);
	});
	acquire_sem(started);
	buffer->Recycle();
	waiter.join();
	delete_sem(started);
	// The thread writes this variable without a lock; reading it is fine here because join() has
	// returned.
	EXPECT_EQ(buffer, received);
	received->Recycle();
}


TEST(BufferGroupTest, ManyThreadsRequestAndRecycle)
{
	BBufferGroup group(128, 3);
	std::vector<std::thread> threads;
	std::atomic<int32> inUse(0);
	std::atomic<bool> overbooked(false);
	// Six threads share three buffers, so requests regularly have to wait for another thread's
	// Recycle().
	for (int32 t = 0; t < 6; t++) {
		threads.emplace_back([&] {
			for (int32 i = 0; i < 2000; i++) {
				BBuffer* buffer = group.RequestBuffer(128, B_INFINITE_TIMEOUT);
				if (buffer == nullptr)
					continue;
				// fetch_add() returns the count before the addition. With three buffers that is 2
				// at most; a 3 means a fourth holder.
				if (inUse.fetch_add(1) >= 3)
					overbooked = true;
				static_cast<uint8*>(buffer->Data())[0]++;
				// The count must go down before the buffer goes back. The other way round, the
				// next holder could count itself in while this thread is still counted, and
				// overbooked would be set without cause.
				inUse.fetch_sub(1);
				buffer->Recycle();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_FALSE(overbooked);
	EXPECT_EQ(B_OK, group.WaitForBuffers(0));
}


TEST(BufferGroupTest, ABufferOutlivesItsDeletedGroup)
{
	BBufferGroup* group = new BBufferGroup(4096, 2);
	BBuffer* buffer = group->RequestBuffer(4096, 0);
	ASSERT_NE(nullptr, buffer);
	// Has to be read now, as the buffer must not be touched any more after the final Recycle().
	area_id area = buffer->Area();
	delete group;

	// The holder may still write the buffer and give it back; only then do
	// the buffer and the group's area go.
	memset(buffer->Data(), 0x33, buffer->SizeAvailable());
	area_info info;
	EXPECT_EQ(B_OK, get_area_info(area, &info));
	buffer->Recycle();
	EXPECT_NE(B_OK, get_area_info(area, &info));
}


TEST(BufferGroupTest, AGroupTakesInClonesOfAnothersBuffersById)
{
	BBufferGroup* original = new BBufferGroup(256, 2);
	ASSERT_EQ(B_OK, original->InitCheck());
	BBuffer* buffers[2] = {};
	ASSERT_EQ(B_OK, original->GetBufferList(2, buffers));
	// The ids are all the second group gets; it finds the memory through them.
	media_buffer_id ids[2] = { buffers[0]->ID(), buffers[1]->ID() };

	BBufferGroup clones(2, ids);
	ASSERT_EQ(B_OK, clones.InitCheck());
	BBuffer* cloned[2] = {};
	ASSERT_EQ(B_OK, clones.GetBufferList(2, cloned));
	for (int i = 0; i < 2; i++) {
		// The same memory under the same id, handed out on its own.
		EXPECT_EQ(ids[i], cloned[i]->ID());
		EXPECT_EQ(ids[i], cloned[i]->Header()->buffer);
		EXPECT_EQ(buffers[i]->SizeAvailable(), cloned[i]->SizeAvailable());
		EXPECT_EQ(B_OK, clones.RequestBuffer(cloned[i], 0));
		memset(cloned[i]->Data(), 0x40 + i, 256);
		// Written through the clone and read through the original: the last byte is 0x40 for the
		// first buffer and 0x41 for the second.
		EXPECT_EQ(0x40 + i, static_cast<uint8*>(buffers[i]->Data())[255]);
	}
	// Taken out of the clones' group, still free in the original.
	EXPECT_EQ(B_OK, original->RequestBuffer(buffers[0], 0));
	buffers[0]->Recycle();

	// One more by AddBuffer; the rest of the clone information is not read.
	BBufferGroup single;
	buffer_clone_info info;
	info.buffer = ids[1];
	info.area = -1;
	BBuffer* added = nullptr;
	ASSERT_EQ(B_OK, single.AddBuffer(info, &added));
	ASSERT_NE(nullptr, added);
	// Two clones of one buffer in different groups show the same address, so they share a mapping.
	EXPECT_EQ(cloned[1]->Data(), added->Data());

	// The memory stays while a clone does, even with its first group gone.
	delete original;
	memset(cloned[0]->Data(), 0x7f, 256);
	// These clones go back to their own group, which still exists; the buffers array points to
	// buffers of the deleted group and is not used again.
	for (BBuffer* buffer : cloned)
		buffer->Recycle();

	// Unknown ids are refused.
	info.buffer = 0x7ffffff0;
	EXPECT_EQ(B_BAD_VALUE, single.AddBuffer(info));
	media_buffer_id unknown = 0x7ffffff1;
	EXPECT_EQ(B_BAD_VALUE, BBufferGroup(1, &unknown).InitCheck());
	EXPECT_EQ(B_BAD_VALUE, BBufferGroup(1, (const media_buffer_id*)nullptr).InitCheck());
}


TEST(BufferGroupTest, ABufferKeepsItsAreaMappedUntilItGoesThoughTheAreaIsDeleted)
{
	void* address = nullptr;
	area_id area = create_area("deleted under its buffer", &address, B_ANY_ADDRESS, 2 * B_PAGE_SIZE,
		B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	ASSERT_GE(area, 0);
	// mincore() fails if part of the range is not mapped, so success means that both pages are
	// still there. It writes one byte per page, hence the array of two.
	auto isMapped = [&] {
		unsigned char resident[2];
		return mincore(address, 2 * B_PAGE_SIZE, resident) == 0;
	};
	BBufferGroup* group = new BBufferGroup();
	buffer_clone_info info;
	info.area = area;
	// Offset and size together run 100 bytes past the end, so the buffer gets two pages less 100
	// bytes.
	info.offset = 100;
	info.size = 2 * B_PAGE_SIZE;
	ASSERT_EQ(B_OK, group->AddBuffer(info));
	// A size of 0 matches whatever buffer is free, here the one just added. The cast keeps the 0
	// from being taken as a null BBuffer pointer.
	BBuffer* buffer = group->RequestBuffer(size_t(0), 0);
	ASSERT_NE(nullptr, buffer);

	// The area's owner lets go of it while the buffer is being written,
	// and then the buffer's group goes: the writer finishes undisturbed.
	ASSERT_EQ(B_OK, delete_area(area));
	EXPECT_NE(B_OK, group->AddBuffer(info)) << "a deleted area gives no more buffers";
	memset(buffer->Data(), 0x5a, buffer->SizeAvailable());
	delete group;
	memset(buffer->Data(), 0xa5, buffer->SizeAvailable());
	EXPECT_TRUE(isMapped());

	// The last buffer takes the pages with it.
	buffer->Recycle();
	EXPECT_FALSE(isMapped());
}
