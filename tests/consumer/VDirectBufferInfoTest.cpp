/*
 * Checks how VDirectBufferInfo takes over a direct_buffer_info notice. Apart from the check of the
 * initial values, the tests build a notice on the heap, pass it to Set() and read the copied
 * fields back. Set() takes effect only when the calling thread holds the info's lock; otherwise
 * the fields keep their earlier values, so Lock() has to come first.
 */
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "VDirectBufferInfo.h"


namespace {

// A notice with room for count clip rectangles, as the window server lays it
// out: the array runs on past the end of the record.
struct Notice {
	// calloc() zeroes whatever a test leaves unset. Rectangle i is (i, 10i, i + 5, 10i + 5), so
	// the third is 2, 20, 7, 25; as no two are alike, a copy from the wrong index shows.
	explicit Notice(uint32 count)
		: storage(static_cast<direct_buffer_info*>(
			calloc(1, sizeof(direct_buffer_info) + (count + 1) * sizeof(clipping_rect))))
	{
		storage->clip_list_count = count;
		for (uint32 i = 0; i < count; i++)
			storage->clip_list[i]
				= clipping_rect { int32(i), int32(10 * i), int32(i + 5), int32(10 * i + 5) };
	}
	~Notice() { free(storage); }

	direct_buffer_info* operator->() { return storage; }
	const direct_buffer_info& operator*() const { return *storage; }

	direct_buffer_info* storage;
};


// Lookup from inside gtest's templates does not reach this unnamed namespace, so the tests write
// == within EXPECT_TRUE instead of using EXPECT_EQ.
bool
operator==(const clipping_rect& a, const clipping_rect& b)
{
	return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}


TEST(VDirectBufferInfoTest, StartsStoppedWithoutAFrameBuffer)
{
	VDirectBufferInfo info;
	EXPECT_EQ(info.buffer_state, B_DIRECT_STOP);
	EXPECT_EQ(info.bits.load(), nullptr);
	EXPECT_EQ(info.pci_bits, nullptr);
	EXPECT_EQ(info.bytes_per_row.load(), 0);
	EXPECT_EQ(info.bits_per_pixel.load(), 0u);
	EXPECT_EQ(info.pixel_format, B_NO_COLOR_SPACE);
	EXPECT_EQ(info.orientation, B_BUFFER_TOP_TO_BOTTOM);
	// Right and bottom lie before left and top, so the frame is not a valid rectangle until a
	// notice arrives.
	EXPECT_EQ(info.window_frame, BRect(0, 0, -1, -1));
	EXPECT_EQ(info.clip_list_count, 0u);
	EXPECT_TRUE(info.clip_list.empty());
}


TEST(VDirectBufferInfoTest, CopiesANoticeForTheThreadThatHoldsTheLock)
{
	Notice notice(3);
	notice->buffer_state = direct_buffer_state(B_DIRECT_MODIFY | B_BUFFER_MOVED);
	static uint8 frameBuffer[16];
	notice->bits = frameBuffer;
	notice->bytes_per_row = 4096;
	notice->bits_per_pixel = 32;
	notice->pixel_format = B_RGB32;
	notice->window_bounds = clipping_rect { 100, 50, 739, 529 };
	// Differs from the window bounds in its bottom edge alone, so mixing up the two rectangles
	// would fail.
	notice->clip_bounds = clipping_rect { 100, 50, 739, 300 };

	VDirectBufferInfo info;
	ASSERT_TRUE(info.Lock());
	info.Set(*notice);
	info.Unlock();

	EXPECT_EQ(info.buffer_state, B_DIRECT_MODIFY | B_BUFFER_MOVED);
	EXPECT_EQ(info.bits.load(), frameBuffer);
	EXPECT_EQ(info.bytes_per_row.load(), 4096);
	EXPECT_EQ(info.bits_per_pixel.load(), 32u);
	EXPECT_EQ(info.pixel_format, B_RGB32);
	EXPECT_TRUE(info.window_bounds.load() == (clipping_rect { 100, 50, 739, 529 }));
	EXPECT_EQ(info.window_frame, BRect(100, 50, 739, 529));
	EXPECT_TRUE(info.clip_bounds == (clipping_rect { 100, 50, 739, 300 }));
	ASSERT_EQ(info.clip_list_count, 3u);
	for (uint32 i = 0; i < 3; i++)
		EXPECT_TRUE(info.clip_list[i] == notice->clip_list[i]) << i;
}


TEST(VDirectBufferInfoTest, RefusesAThreadThatDoesNotHoldTheLock)
{
	Notice notice(2);
	notice->buffer_state = B_DIRECT_START;
	notice->bytes_per_row = 2048;

	VDirectBufferInfo info;
	// Held by this thread, but Set comes from another one.
	ASSERT_TRUE(info.Lock());
	// join() comes before Unlock(), so the lock is held here during the whole call. Set() must
	// return without waiting for it, or this would deadlock.
	std::thread([&] { info.Set(*notice); }).join();
	info.Unlock();
	// Not held at all.
	info.Set(*notice);

	EXPECT_EQ(info.buffer_state, B_DIRECT_STOP);
	EXPECT_EQ(info.bytes_per_row.load(), 0);
	EXPECT_EQ(info.clip_list_count, 0u);
}


TEST(VDirectBufferInfoTest, ClipStorageOnlyGrows)
{
	VDirectBufferInfo info;
	ASSERT_TRUE(info.Lock());

	Notice five(5);
	info.Set(*five);
	ASSERT_EQ(info.clip_list_count, 5u);
	// An unchanged address later on shows that the storage was not reallocated.
	const clipping_rect* storage = info.clip_list.data();

	Notice two(2);
	// By default these two would equal the first two of five, and stale entries would pass for
	// copied ones.
	two->clip_list[0] = clipping_rect { 7, 7, 8, 8 };
	two->clip_list[1] = clipping_rect { 9, 9, 10, 10 };
	info.Set(*two);
	EXPECT_EQ(info.clip_list_count, 2u);
	// The vector's size is room only; clip_list_count says how many entries are valid.
	EXPECT_GE(info.clip_list.size(), 5u);
	EXPECT_EQ(info.clip_list.data(), storage);
	EXPECT_TRUE(info.clip_list[0] == two->clip_list[0]);
	EXPECT_TRUE(info.clip_list[1] == two->clip_list[1]);

	Notice none(0);
	info.Set(*none);
	EXPECT_EQ(info.clip_list_count, 0u);
	EXPECT_GE(info.clip_list.size(), 5u);
	EXPECT_EQ(info.clip_list.data(), storage);

	info.Unlock();
}


TEST(VDirectBufferInfoTest, FrameFollowsTheBoundsAsFloats)
{
	// Covers an origin at zero, negative coordinates and a rectangle whose opposite corners
	// coincide.
	const clipping_rect cases[] = {
		{ 0, 0, 639, 479 },
		{ -20, -10, 5, 7 },
		{ 1000, 700, 1000, 700 },
	};
	VDirectBufferInfo info;
	ASSERT_TRUE(info.Lock());
	for (const clipping_rect& bounds : cases) {
		Notice notice(0);
		notice->window_bounds = bounds;
		info.Set(*notice);
		EXPECT_EQ(info.window_frame,
			BRect(
				float(bounds.left), float(bounds.top), float(bounds.right), float(bounds.bottom)));
	}
	info.Unlock();
}
