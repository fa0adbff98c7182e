/*
 * Checks BEntry against a real folder that holds a file, a directory and, where a test needs them,
 * symbolic links. An entry stands for a name in a folder, so the tests keep apart whether the name
 * can be set, whether something carries it, and whether a link is looked at or followed. Paths
 * made directly with POSIX calls serve as the reference.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <StorageDefs.h>

#include "TemporaryFolder.h"


// GoogleTest builds a new fixture for every test, so a removed file or an added link never reaches
// the next one.
class EntryTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFile = fFolder.Write("file", "data");
		fDirectory = fFolder.Path() + "/directory";
		ASSERT_EQ(mkdir(fDirectory.c_str(), 0700), 0);
	}

	// symlink() stores the target as given without looking for it, which lets the tests make
	// dangling links and a link to itself.
	std::string Link(const char* name, const std::string& target)
	{
		std::string link = fFolder.Path() + "/" + name;
		EXPECT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
		return link;
	}

	TemporaryFolder fFolder;
	std::string fFile;
	std::string fDirectory;
};


TEST_F(EntryTest, WhatANameCarries)
{
	// Entries here are made without following links, so a dangling link exists, and a link to a
	// directory is a link and no directory.
	const struct {
		std::string path;
		bool exists;
		bool file;
		bool directory;
		bool link;
	} cases[] = {
		{ fFile, true, true, false, false },
		{ fDirectory, true, false, true, false },
		{ fFolder.Path() + "/missing", false, false, false, false },
		{ Link("to-directory", fDirectory), true, false, false, true },
		{ Link("dangling", fFolder.Path() + "/nowhere"), true, false, false, true },
	};
	for (const auto& test : cases) {
		BEntry entry(test.path.c_str());
		ASSERT_EQ(entry.InitCheck(), B_OK) << test.path;
		EXPECT_EQ(entry.Exists(), test.exists) << test.path;
		EXPECT_EQ(entry.IsFile(), test.file) << test.path;
		EXPECT_EQ(entry.IsDirectory(), test.directory) << test.path;
		EXPECT_EQ(entry.IsSymLink(), test.link) << test.path;
		BPath path;
		ASSERT_EQ(entry.GetPath(&path), B_OK);
		EXPECT_EQ(path, test.path.c_str()) << "the link itself, not its target";
	}
}


TEST_F(EntryTest, NameOutsideAnyFolderIsRefused)
{
	// Only the last part of a path may be missing: "missing" alone makes a valid entry above, but
	// "missing/name" has no folder to be in.
	EXPECT_EQ(BEntry((fFolder.Path() + "/missing/name").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry((fFile + "/name").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BEntry((const char*)nullptr).InitCheck(), B_BAD_VALUE);

	BEntry unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_FALSE(unset.Exists());
	BPath path;
	EXPECT_EQ(unset.GetPath(&path), B_NO_INIT);
}


TEST_F(EntryTest, TraversingFollowsEveryLink)
{
	std::string first = Link("first", fDirectory);
	// A relative target is taken from the link's own folder.
	std::string second = Link("second", "first");
	// Passing true follows the chain from second over first to the directory, and GetPath() then
	// gives the final target.
	BEntry entry(second.c_str(), true);
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_TRUE(entry.IsDirectory());
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_EQ(path, fDirectory.c_str());

	// A broken link leads to a name that nothing carries.
	BEntry dangling(Link("dangling", "nowhere").c_str(), true);
	ASSERT_EQ(dangling.InitCheck(), B_OK);
	EXPECT_FALSE(dangling.Exists());
	ASSERT_EQ(dangling.GetPath(&path), B_OK);
	EXPECT_EQ(path, (fFolder.Path() + "/nowhere").c_str());

	// The link leads to itself, so following it never ends and is refused; without following, it
	// is an ordinary name.
	std::string loop = Link("loop", "loop");
	EXPECT_EQ(BEntry(loop.c_str(), true).InitCheck(), B_LINK_LIMIT);
	EXPECT_EQ(BEntry(loop.c_str(), false).InitCheck(), B_OK);
}


TEST_F(EntryTest, NamesInAFolder)
{
	BDirectory folder(fFolder.Path().c_str());
	BEntry entry(&folder, "directory");
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_TRUE(entry.IsDirectory());

	char name[B_FILE_NAME_LENGTH];
	ASSERT_EQ(entry.GetName(name), B_OK);
	EXPECT_STREQ(name, "directory");
	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	EXPECT_EQ(parent, BEntry(fFolder.Path().c_str()));
	EXPECT_NE(parent, entry);

	// An absolute path does not depend on the folder.
	EXPECT_EQ(BEntry(&folder, fFile.c_str()), BEntry(fFile.c_str()));
	BDirectory unset;
	EXPECT_NE(BEntry(&unset, "directory").InitCheck(), B_OK);
	EXPECT_EQ(BEntry((const BDirectory*)nullptr, "directory").InitCheck(), B_BAD_VALUE);
}


TEST_F(EntryTest, RemovingTakesOnlyTheName)
{
	std::string link = Link("to-directory", fDirectory);
	fFolder.Write("directory/inside", "data");
	// The file inside blocks the removal, so below it has to go before its directory.
	EXPECT_EQ(BEntry(fDirectory.c_str()).Remove(), B_DIRECTORY_NOT_EMPTY);
	EXPECT_EQ(BEntry(link.c_str()).Remove(), B_OK);
	EXPECT_TRUE(BEntry(fDirectory.c_str()).IsDirectory()) << "the link goes, not where it leads";

	BEntry file(fFile.c_str());
	EXPECT_EQ(file.Remove(), B_OK);
	EXPECT_FALSE(file.Exists());
	// The entry keeps its name after the removal, so a second attempt reports that nothing is
	// there.
	EXPECT_EQ(file.Remove(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry((fDirectory + "/inside").c_str()).Remove(), B_OK);
	EXPECT_EQ(BEntry(fDirectory.c_str()).Remove(), B_OK);
	EXPECT_FALSE(BEntry(fDirectory.c_str()).Exists());
}
