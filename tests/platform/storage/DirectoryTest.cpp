/*
 * Checks how a BDirectory is opened, and how folders are created and entries looked up through it.
 * Each test works in its own TemporaryFolder and compares status codes and object equality,
 * including for objects that were never set.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include "TemporaryFolder.h"


TEST(DirectoryTest, OnlyAFolderSetsTheObject)
{
	TemporaryFolder folder;
	std::string file = folder.Write("file", "data");
	std::string link = folder.Path() + "/link";
	ASSERT_EQ(symlink(folder.Path().c_str(), link.c_str()), 0);

	const struct {
		std::string path;
		status_t status;
	} cases[] = {
		{ folder.Path(), B_OK },
		{ link, B_OK },
		{ folder.Path() + "/missing", B_ENTRY_NOT_FOUND },
		{ file, B_NOT_A_DIRECTORY },
		{ "", B_BAD_VALUE },
	};
	for (const auto& test : cases) {
		BDirectory directory(test.path.c_str());
		EXPECT_EQ(directory.InitCheck(), test.status) << test.path;
		BEntry entry;
		// GetEntry reports the same status as InitCheck, so the reason for a failed open is not
		// lost.
		EXPECT_EQ(directory.GetEntry(&entry), test.status) << test.path;
	}

	// The object is validly set first, so that the failing SetTo has something to clear.
	BDirectory directory(folder.Path().c_str());
	ASSERT_EQ(directory.SetTo(file.c_str()), B_NOT_A_DIRECTORY);
	EXPECT_EQ(directory, BDirectory()) << "a failed SetTo leaves the object unset";
}


TEST(DirectoryTest, CreatesAndFindsEntries)
{
	TemporaryFolder folder;
	BDirectory parent(folder.Path().c_str());
	ASSERT_EQ(parent.InitCheck(), B_OK);

	BDirectory created;
	ASSERT_EQ(parent.CreateDirectory("child", &created), B_OK);
	ASSERT_EQ(created.InitCheck(), B_OK);
	// Equality is about the folder reached: one object was filled in by CreateDirectory, the other
	// opened by path.
	EXPECT_EQ(created, BDirectory((folder.Path() + "/child").c_str()));
	EXPECT_EQ(parent.CreateDirectory("child", nullptr), B_FILE_EXISTS);
	// Only the last part of a name is created; a missing folder in between is an error.
	EXPECT_EQ(parent.CreateDirectory("missing/child", nullptr), B_ENTRY_NOT_FOUND);

	EXPECT_TRUE(parent.Contains("child"));
	EXPECT_FALSE(parent.Contains("other"));
	BEntry entry;
	ASSERT_EQ(parent.FindEntry("child", &entry), B_OK);
	EXPECT_TRUE(entry.IsDirectory());
	EXPECT_EQ(parent.FindEntry("other", &entry), B_ENTRY_NOT_FOUND);
	// The entry still held "child" from the search before, and the failed one must clear it.
	EXPECT_EQ(entry.InitCheck(), B_NO_INIT);

	BDirectory relative(&parent, "child");
	EXPECT_EQ(relative, created);
	BDirectory unset;
	// For an unset folder only failure is required, not a particular code.
	EXPECT_NE(unset.CreateDirectory("child", nullptr), B_OK);
	EXPECT_NE(BDirectory(&unset, "child").InitCheck(), B_OK);
}
