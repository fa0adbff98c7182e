/*
 * Exercises the kernel's area calls: creating, cloning, finding by name or address, resizing and
 * deleting, as well as guarded areas and the file descriptor for an area's memory. Data is written
 * through one mapping and read through another, which shows that both name the same pages. Several
 * tests go on using an id or a mapping after an area was deleted, so the order of the deletes is
 * part of what they check. The death tests touch the pages around a guarded area and expect the
 * process to die.
 */
#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <OS.h>

#include "AreaPrivate.h"

namespace {

// A whole number of pages, since create_area refuses a size such as 100 bytes. Twice this size is
// whole pages too, as the resize test needs.
const size_t kSize = 4 * B_PAGE_SIZE;

}


TEST(AreaTest, CloneMapsTheSamePages)
{
	void* address = nullptr;
	area_id area = create_area(
		"original", &address, B_ANY_ADDRESS, kSize, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	ASSERT_GT(area, 0);
	ASSERT_NE(nullptr, address);

	void* cloneAddress = nullptr;
	area_id clone
		= clone_area("clone", &cloneAddress, B_ANY_ADDRESS, B_READ_AREA | B_WRITE_AREA, area);
	ASSERT_GT(clone, 0);
	EXPECT_NE(area, clone);
	// Both mappings live in one process and must lie apart; at equal addresses the reads below
	// would prove nothing about sharing.
	EXPECT_NE(address, cloneAddress);

	uint8* original = static_cast<uint8*>(address);
	uint8* copy = static_cast<uint8*>(cloneAddress);
	original[0] = 0x5a;
	original[kSize - 1] = 0xa5;
	copy[kSize / 2] = 0x33;
	EXPECT_EQ(0x5a, copy[0]);
	EXPECT_EQ(0xa5, copy[kSize - 1]);
	EXPECT_EQ(0x33, original[kSize / 2]);

	area_info info;
	ASSERT_EQ(B_OK, get_area_info(clone, &info));
	EXPECT_EQ(clone, info.area);
	EXPECT_STREQ("clone", info.name);
	EXPECT_EQ(cloneAddress, info.address);
	EXPECT_EQ(kSize, info.size);
	EXPECT_EQ((uint32)(B_READ_AREA | B_WRITE_AREA), info.protection);
	EXPECT_EQ(area, find_area("original"));

	// The memory outlives the area it was made with.
	EXPECT_EQ(B_OK, delete_area(area));
	EXPECT_EQ(0x5a, copy[0]);
	// Nothing is compared here: the write itself must not fault, so the clone keeps its write
	// access too.
	copy[1] = 1;
	EXPECT_EQ(B_BAD_VALUE, get_area_info(area, &info));
	EXPECT_EQ(B_BAD_VALUE, delete_area(area));
	EXPECT_EQ(B_BAD_VALUE, clone_area("late", &cloneAddress, B_ANY_ADDRESS, B_READ_AREA, area));
	EXPECT_EQ(B_OK, delete_area(clone));
}


TEST(AreaTest, AreaForFindsEveryByteAndNothingElse)
{
	void* address = nullptr;
	area_id area = create_area(
		"lookup", &address, B_ANY_ADDRESS, kSize, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	void* cloneAddress = nullptr;
	area_id clone = clone_area("lookup clone", &cloneAddress, B_ANY_ADDRESS, B_READ_AREA, area);
	uint8* start = static_cast<uint8*>(address);

	struct Case {
		const char* name;
		void* address;
		area_id expected;
	};
	// The row past the end works out its own expectation, because the clone may have been mapped
	// directly behind the area: then the lookup must give the clone, otherwise B_ERROR. An answer
	// naming some third area fails.
	const Case cases[] = {
		{ "first byte", start, area },
		{ "middle", start + kSize / 2 + 3, area },
		{ "last byte", start + kSize - 1, area },
		{ "clone's last byte", static_cast<uint8*>(cloneAddress) + kSize - 1, clone },
		{ "just past the end", start + kSize, area_for(start + kSize) == clone ? clone : B_ERROR },
		{ "null", nullptr, B_ERROR },
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		EXPECT_EQ(testCase.expected, area_for(testCase.address));
	}
	// Nothing outside unless another area lies there.
	area_id before = area_for(start - 1);
	EXPECT_NE(area, before);

	delete_area(area);
	EXPECT_EQ(B_ERROR, area_for(start));
	delete_area(clone);
}


TEST(AreaTest, BadArgumentsAreRefused)
{
	void* address = nullptr;
	EXPECT_EQ(
		B_BAD_VALUE, create_area("odd", &address, B_ANY_ADDRESS, 100, B_NO_LOCK, B_READ_AREA));
	EXPECT_EQ(
		B_BAD_VALUE, create_area("empty", &address, B_ANY_ADDRESS, 0, B_NO_LOCK, B_READ_AREA));
	EXPECT_EQ(
		B_BAD_VALUE, create_area("nowhere", nullptr, B_ANY_ADDRESS, kSize, B_NO_LOCK, B_READ_AREA));
	EXPECT_EQ(B_NAME_NOT_FOUND, find_area("no area has this name"));
	area_info info;
	EXPECT_EQ(B_BAD_VALUE, get_area_info(-1, &info));
}


TEST(AreaTest, IdsAreNotReusedAndEachAreaStandsAlone)
{
	area_id previous = 0;
	void* addresses[8];
	area_id areas[8];
	for (int i = 0; i < 8; i++) {
		areas[i] = create_area("many", &addresses[i], B_ANY_ADDRESS, B_PAGE_SIZE, B_FULL_LOCK,
			B_READ_AREA | B_WRITE_AREA);
		ASSERT_GT(areas[i], previous);
		previous = areas[i];
		// Each page holds its own index, and reading starts only when all eight are written. If
		// areas 2 and 5 shared memory, area 2 would read 5.
		memset(addresses[i], i, B_PAGE_SIZE);
	}
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(i, static_cast<uint8*>(addresses[i])[B_PAGE_SIZE - 1]);
		EXPECT_EQ(areas[i], area_for(addresses[i]));
		delete_area(areas[i]);
	}
	void* address;
	area_id later
		= create_area("later", &address, B_ANY_ADDRESS, B_PAGE_SIZE, B_NO_LOCK, B_READ_AREA);
	// All eight ids are free by now, yet the new one must lie above the highest of them.
	EXPECT_GT(later, previous);
	delete_area(later);
}


TEST(AreaTest, GuardedAreaHasItsWholeSizeAndClonesAlias)
{
	void* address = nullptr;
	// 5000 bytes is no whole number of pages, which create_area would refuse. Here it is rounded
	// up: with 4096-byte pages the area has 8192 bytes, all of them usable.
	area_id area = create_guarded_area("frame buffer", &address, 5000);
	ASSERT_GT(area, 0);
	area_info info;
	ASSERT_EQ(B_OK, get_area_info(area, &info));
	EXPECT_EQ(address, info.address);
	EXPECT_EQ((size_t)2 * B_PAGE_SIZE, info.size);
	memset(address, 0x11, info.size);
	EXPECT_EQ(area, area_for(static_cast<uint8*>(address) + info.size - 1));
	EXPECT_EQ(B_ERROR, area_for(static_cast<uint8*>(address) + info.size));

	void* cloneAddress = nullptr;
	area_id clone = clone_area(
		"frame buffer clone", &cloneAddress, B_ANY_ADDRESS, B_READ_AREA | B_WRITE_AREA, area);
	ASSERT_GT(clone, 0);
	static_cast<uint8*>(cloneAddress)[info.size - 1] = 0x22;
	EXPECT_EQ(0x22, static_cast<uint8*>(address)[info.size - 1]);
	delete_area(clone);
	delete_area(area);
}


// Another process sees the area's pages through the file descriptor, from
// the area's first byte, also after the area has gone; an id that names no
// area has none.
TEST(AreaTest, ItsMemoryCanBeHandedOnAsAFile)
{
	void* address = nullptr;
	area_id area = create_guarded_area("shared", &address, 3 * B_PAGE_SIZE);
	ASSERT_GT(area, 0);
	int file = dup_area_memory(area);
	ASSERT_GE(file, 0);
	EXPECT_NE(-1, fcntl(file, F_GETFD));
	EXPECT_NE(0, fcntl(file, F_GETFD) & FD_CLOEXEC);
	// Offset 0 must be the area's first byte although a guard lies in front of the area.
	// MAP_SHARED lets the writes made after this call show up in the mapping.
	void* mapped = mmap(nullptr, 3 * B_PAGE_SIZE, PROT_READ, MAP_SHARED, file, 0);
	ASSERT_NE(MAP_FAILED, mapped);
	static_cast<uint8*>(address)[0] = 0x31;
	static_cast<uint8*>(address)[3 * B_PAGE_SIZE - 1] = 0x32;
	EXPECT_EQ(0x31, static_cast<uint8*>(mapped)[0]);
	EXPECT_EQ(0x32, static_cast<uint8*>(mapped)[3 * B_PAGE_SIZE - 1]);
	delete_area(area);
	EXPECT_EQ(0x32, static_cast<uint8*>(mapped)[3 * B_PAGE_SIZE - 1]);
	munmap(mapped, 3 * B_PAGE_SIZE);
	close(file);
	EXPECT_LT(dup_area_memory(area), 0);
}


using AreaDeathTest = testing::Test;


TEST_F(AreaDeathTest, GuardPagesFaultOnEitherSide)
{
	// The threadsafe style starts the test program again for each death check and runs this test
	// anew up to that statement, so the child sets up its own areas.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	void* address = nullptr;
	area_id area = create_guarded_area("guarded", &address, kSize);
	ASSERT_GT(area, 0);
	volatile uint8* bytes = static_cast<volatile uint8*>(address);
	void* cloneAddress = nullptr;
	clone_area("guarded clone", &cloneAddress, B_ANY_ADDRESS, B_READ_AREA | B_WRITE_AREA, area);
	volatile uint8* cloneBytes = static_cast<volatile uint8*>(cloneAddress);

	// Both ends must be writable first; otherwise a death below could come from the area itself
	// and not from its guards.
	bytes[0] = 1;
	bytes[kSize - 1] = 1;
	EXPECT_DEATH(bytes[-1] = 1, "");
	EXPECT_DEATH(bytes[kSize] = 1, "");
	EXPECT_DEATH((void)bytes[kSize + B_PAGE_SIZE - 1], "");
	EXPECT_DEATH(cloneBytes[-1] = 1, "");
	EXPECT_DEATH(cloneBytes[kSize] = 1, "");
	delete_area(area);
}


TEST(AreaTest, ResizeKeepsTheAddressTheContentAndTheClones)
{
	// Addresses with room for twice the size: where such an area was.
	auto room = [] {
		// Deleting the area frees its range, which lets the caller ask for the same address with
		// B_EXACT_ADDRESS. Nothing else may be mapped there between the two calls.
		void* address = nullptr;
		area_id area
			= create_area("room", &address, B_ANY_ADDRESS, 2 * kSize, B_NO_LOCK, B_READ_AREA);
		EXPECT_GT(area, 0);
		delete_area(area);
		return address;
	};
	void* address = room();
	area_id area = create_area(
		"resized", &address, B_EXACT_ADDRESS, kSize, B_NO_LOCK, B_READ_AREA | B_WRITE_AREA);
	ASSERT_GT(area, 0);
	// A clone with another area right behind it.
	void* cloneAddress = room();
	area_id clone
		= clone_area("clone", &cloneAddress, B_EXACT_ADDRESS, B_READ_AREA | B_WRITE_AREA, area);
	ASSERT_GT(clone, 0);
	void* behind = static_cast<uint8*>(cloneAddress) + kSize;
	area_id blocker
		= create_area("behind", &behind, B_EXACT_ADDRESS, kSize, B_NO_LOCK, B_READ_AREA);
	ASSERT_GT(blocker, 0);
	uint8* bytes = static_cast<uint8*>(address);
	bytes[kSize - 1] = 0x77;

	// The clone has no room behind it: neither grows.
	EXPECT_EQ(B_NO_MEMORY, resize_area(area, 2 * kSize));
	// The area itself had room, so the refusal came from its clone. It must leave the area's size
	// and its address range as they were.
	area_info info;
	ASSERT_EQ(B_OK, get_area_info(area, &info));
	EXPECT_EQ(kSize, info.size);
	EXPECT_EQ(B_ERROR, area_for(static_cast<uint8*>(address) + kSize));
	ASSERT_EQ(B_OK, delete_area(clone));
	delete_area(blocker);

	ASSERT_EQ(B_OK, resize_area(area, 2 * kSize));
	ASSERT_EQ(B_OK, get_area_info(area, &info));
	EXPECT_EQ(2 * kSize, info.size);
	EXPECT_EQ(address, info.address);
	EXPECT_EQ(0x77, bytes[kSize - 1]);
	bytes[2 * kSize - 1] = 0x66;
	EXPECT_EQ(area, area_for(bytes + 2 * kSize - 1));

	// A clone made now has the new size and follows a shrink.
	clone = clone_area("clone", &cloneAddress, B_ANY_ADDRESS, B_READ_AREA | B_WRITE_AREA, area);
	ASSERT_GT(clone, 0);
	EXPECT_EQ(0x66, static_cast<uint8*>(cloneAddress)[2 * kSize - 1]);
	ASSERT_EQ(B_OK, resize_area(area, B_PAGE_SIZE));
	ASSERT_EQ(B_OK, get_area_info(clone, &info));
	EXPECT_EQ((size_t)B_PAGE_SIZE, info.size);
	EXPECT_EQ(B_ERROR, area_for(bytes + B_PAGE_SIZE));
	EXPECT_EQ(B_ERROR, area_for(static_cast<uint8*>(cloneAddress) + B_PAGE_SIZE));

	// Grown again, the pages come back empty.
	ASSERT_EQ(B_OK, resize_area(area, kSize));
	// This byte held 0x77 before. The shrink to one page gave up the page it was in, so after
	// growing back it must read as zero.
	EXPECT_EQ(0, bytes[kSize - 1]);

	EXPECT_EQ(B_BAD_VALUE, resize_area(area, 100));
	EXPECT_EQ(B_BAD_VALUE, resize_area(area, 0));
	EXPECT_EQ(B_BAD_VALUE, resize_area(-1, kSize));
	void* guardedAddress = nullptr;
	area_id guarded = create_guarded_area("guarded", &guardedAddress, kSize);
	// Twice kSize is a valid size, so the refusal is about the guards and has an error code of its
	// own.
	EXPECT_EQ(B_NOT_ALLOWED, resize_area(guarded, 2 * kSize));
	delete_area(guarded);
	delete_area(clone);
	delete_area(area);
}
