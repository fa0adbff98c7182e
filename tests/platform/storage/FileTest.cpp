/*
 * These tests run BFile against real files, covering reading, writing, seeking, open modes,
 * copies, Unset() and locks. The fixture gives each test a fresh folder and a path in it where
 * nothing exists yet, so a test has to open with B_CREATE_FILE before the other modes can find a
 * file. Within a test the steps build on each other: sizes, positions and contents checked later
 * come from the calls before them.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <File.h>

#include "FileLocks.h"


class FileTest : public testing::Test {
protected:
	void SetUp() override
	{
		// mkdtemp() replaces the six X in place, so the pattern has to end with them and be
		// writable.
		std::string pattern = testing::TempDir() + "vix2-file-XXXXXX";
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		fFolder = pattern;
		fPath = fFolder + "/file";
	}

	void TearDown() override
	{
		std::error_code ignored;
		// The overload with an error code does not throw when removing fails. If SetUp() failed
		// early, fFolder is empty and nothing is removed.
		std::filesystem::remove_all(fFolder, ignored);
	}

	std::string fFolder;
	std::string fPath;
};


TEST_F(FileTest, WritesReadsAndSeeks)
{
	BFile file(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsReadable());
	EXPECT_TRUE(file.IsWritable());

	EXPECT_EQ(file.Write("hello world", 11), 11);
	EXPECT_EQ(file.Position(), 11);
	// Overwrites bytes 6 to 10, so the size stays 11 and the text becomes "hello WORLD".
	EXPECT_EQ(file.WriteAt(6, "WORLD", 5), 5);
	EXPECT_EQ(file.Position(), 11) << "WriteAt leaves the position alone";

	off_t size = -1;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 11);

	char buffer[16] = {};
	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(file.Read(buffer, 5), 5);
	EXPECT_STREQ(buffer, "hello");
	// Seek() returns the new position: 11 - 5 = 6, and one step further is 7.
	EXPECT_EQ(file.Seek(-5, SEEK_END), 6);
	EXPECT_EQ(file.Seek(1, SEEK_CUR), 7);
	// Clears the "hello" of the read before, so that the comparison sees only what ReadAt()
	// stores.
	memset(buffer, 0, sizeof(buffer));
	EXPECT_EQ(file.ReadAt(6, buffer, sizeof(buffer)), 5) << "a short read at the end";
	EXPECT_STREQ(buffer, "WORLD");
	// Starting past the end is not an error but reads nothing.
	EXPECT_EQ(file.ReadAt(100, buffer, 4), 0);
	EXPECT_EQ(file.Position(), 7);

	// Cuts the file from 11 bytes to 3, below the current position of 7.
	EXPECT_EQ(file.SetSize(3), B_OK);
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 3);

	EXPECT_EQ(file.ReadAt(-1, buffer, 1), B_BAD_VALUE);
	EXPECT_EQ(file.Seek(0, 7), B_BAD_VALUE);
	EXPECT_EQ(file.SetSize(-1), B_BAD_VALUE);
	EXPECT_EQ(file.GetSize(nullptr), B_BAD_VALUE);
}


TEST_F(FileTest, OpenModes)
{
	// The order matters: the path must be missing here, and the next line makes the file that the
	// later opens need.
	EXPECT_EQ(BFile(fPath.c_str(), B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(BFile(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE).InitCheck(), B_OK);
	EXPECT_EQ(BFile(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
		B_FILE_EXISTS);
	EXPECT_EQ(BFile(fFolder.c_str(), B_READ_ONLY).InitCheck(), B_IS_A_DIRECTORY);
	// fPath is a regular file by now, so a path below it fails for that reason and not as a
	// missing entry.
	EXPECT_EQ(BFile((fPath + "/below").c_str(), B_READ_ONLY).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BFile(nullptr, B_READ_ONLY).InitCheck(), B_BAD_VALUE);

	{
		BFile writer(fPath.c_str(), B_WRITE_ONLY);
		ASSERT_EQ(writer.InitCheck(), B_OK);
		EXPECT_FALSE(writer.IsReadable());
		char byte;
		EXPECT_LT(writer.Read(&byte, 1), 0);
		EXPECT_EQ(writer.Write("abcdef", 6), 6);
	}
	{
		BFile reader(fPath.c_str(), B_READ_ONLY);
		ASSERT_EQ(reader.InitCheck(), B_OK);
		EXPECT_FALSE(reader.IsWritable());
		EXPECT_LT(reader.Write("x", 1), 0);
		EXPECT_EQ(reader.SetSize(0), B_NOT_ALLOWED);
	}
	{
		BFile appender(fPath.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
		EXPECT_EQ(appender.Write("gh", 2), 2);
		// Erasing happens at opening: the 6 + 2 bytes written before are gone although the
		// appender is still open.
		BFile eraser(fPath.c_str(), B_READ_WRITE | B_ERASE_FILE);
		off_t size = -1;
		ASSERT_EQ(eraser.GetSize(&size), B_OK);
		EXPECT_EQ(size, 0);
	}
}


TEST_F(FileTest, UnsetAndCopies)
{
	BFile file(fPath.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.Write("0123456789", 10), 10);

	// A copy reaches the same file but moves its own position.
	BFile copy(file);
	ASSERT_EQ(copy.InitCheck(), B_OK);
	EXPECT_EQ(copy.Position(), 0);
	char buffer[4] = {};
	EXPECT_EQ(copy.Read(buffer, 3), 3);
	EXPECT_STREQ(buffer, "012");
	EXPECT_EQ(file.Position(), 10);
	// The copy stands at 3 after its read, so the file becomes "012abc6789".
	EXPECT_EQ(copy.Write("abc", 3), 3);
	EXPECT_EQ(file.ReadAt(3, buffer, 3), 3);
	EXPECT_STREQ(buffer, "abc");

	file.Unset();
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
	EXPECT_EQ(file.Read(buffer, 1), B_NO_INIT);
	EXPECT_EQ(file.Position(), B_NO_INIT);
	off_t size;
	EXPECT_EQ(file.GetSize(&size), B_NO_INIT);
	BFile unsetCopy(file);
	EXPECT_EQ(unsetCopy.InitCheck(), B_NO_INIT);

	// Assigning from a set file revives an unset object, with the source's open mode.
	file = copy;
	EXPECT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsWritable());
	EXPECT_EQ(file.SetTo(fPath.c_str(), B_READ_ONLY), B_OK);
	EXPECT_FALSE(file.IsWritable());
}


TEST_F(FileTest, ALockHoldsTheFileForOneObjectAlone)
{
	BFile file(fPath.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_FALSE(BPrivate::IsLockedFile(fPath.c_str()));
	ASSERT_EQ(file.Lock(), B_OK);
	EXPECT_TRUE(BPrivate::IsLockedFile(fPath.c_str()));

	// A lock does not stop others from opening the file; only their Lock() fails.
	BFile other(fPath.c_str(), B_READ_WRITE);
	EXPECT_EQ(other.Lock(), B_BUSY) << "another object of the same program";
	BFile reader(fPath.c_str(), B_READ_ONLY);
	EXPECT_EQ(reader.Lock(), B_NOT_ALLOWED);

	ASSERT_EQ(file.Unlock(), B_OK);
	EXPECT_FALSE(BPrivate::IsLockedFile(fPath.c_str()));
	// The object refused before gets the lock without being opened again.
	ASSERT_EQ(other.Lock(), B_OK);
	other.Unset();
	EXPECT_FALSE(BPrivate::IsLockedFile(fPath.c_str())) << "the lock goes with the file";
	EXPECT_FALSE(BPrivate::IsLockedFile((fFolder + "/none").c_str()));
}
