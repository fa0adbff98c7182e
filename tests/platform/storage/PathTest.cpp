/*
 * Checks that a BPath holds a tidy absolute name, or no name at all after a refused SetTo(). Two
 * tables of path and leaf pairs cover what is accepted and what is refused. The other tests follow
 * one object through appending, parents, copies and comparison, then build paths from BDirectory
 * and BEntry objects in a temporary folder.
 */
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <Directory.h>
#include <Entry.h>
#include <Path.h>
#include <StorageDefs.h>

#include "TemporaryFolder.h"


namespace {

struct NameCase {
	const char* path;
	const char* leaf;
	const char* name;
	const char* lastComponent;
};

}


TEST(PathTest, NamesAreAbsoluteAndTidy)
{
	// Here "/a/./b/../c" loses "." and lets ".." take "b" away, giving "/a/c", while ".." at the
	// root stays there. The root's leaf is empty, not null.
	const NameCase cases[] = {
		{ "/a/b", nullptr, "/a/b", "b" },
		{ "/a//b///", nullptr, "/a/b", "b" },
		{ "/a/./b/../c", nullptr, "/a/c", "c" },
		{ "/", nullptr, "/", "" },
		{ "/../..", nullptr, "/", "" },
		{ "/a", "b/c", "/a/b/c", "c" },
		{ "/a/b", "..", "/a", "a" },
		{ "/a", "", "/a", "a" },
	};
	for (const NameCase& test : cases) {
		BPath path(test.path, test.leaf);
		ASSERT_EQ(path.InitCheck(), B_OK) << test.path;
		EXPECT_STREQ(path.Path(), test.name) << test.path;
		EXPECT_STREQ(path.Leaf(), test.lastComponent) << test.path;
	}

	char folder[B_PATH_NAME_LENGTH];
	ASSERT_NE(getcwd(folder, sizeof(folder)), nullptr);
	EXPECT_EQ(BPath("x/./y"), (std::string(folder) + "/x/y").c_str())
		<< "a relative name is taken from the current folder";
}


TEST(PathTest, RefusedNamesLeaveNoPath)
{
	// With the slash this is B_PATH_NAME_LENGTH + 1 characters, even before the terminating null.
	std::string tooLong = "/" + std::string(B_PATH_NAME_LENGTH, 'x');
	const struct {
		const char* path;
		const char* leaf;
		status_t status;
	} cases[] = {
		{ nullptr, nullptr, B_BAD_VALUE },
		{ "", nullptr, B_BAD_VALUE },
		{ "/a", "/b", B_BAD_VALUE },
		{ tooLong.c_str(), nullptr, B_NAME_TOO_LONG },
	};
	for (const auto& test : cases) {
		// Starting from a valid path shows that a failed SetTo() drops the old name.
		BPath path("/before");
		EXPECT_EQ(path.SetTo(test.path, test.leaf), test.status);
		EXPECT_EQ(path.InitCheck(), test.status);
		EXPECT_EQ(path.Path(), nullptr);
		EXPECT_EQ(path.Leaf(), nullptr);
	}
}


TEST(PathTest, AppendParentAndComparison)
{
	BPath path("/a");
	ASSERT_EQ(path.Append("b/c"), B_OK);
	EXPECT_STREQ(path.Path(), "/a/b/c");
	EXPECT_EQ(path.Append("/d"), B_BAD_VALUE);
	EXPECT_STREQ(path.Path(), "/a/b/c") << "a refused append changes nothing";

	// Setting a path from its own name must not lose it on the way.
	ASSERT_EQ(path.SetTo(path.Path(), "d"), B_OK);
	EXPECT_STREQ(path.Path(), "/a/b/c/d");

	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/a/b/c");
	ASSERT_EQ(BPath("/a").GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/");
	// The root has no parent, which is a different error from a path that was never set.
	EXPECT_EQ(BPath("/").GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BPath().GetParent(&parent), B_NO_INIT);

	EXPECT_EQ(BPath("/a/b"), BPath("/a//b/"));
	EXPECT_NE(BPath("/a/b"), BPath("/a"));
	EXPECT_NE(BPath("/a"), BPath());
	EXPECT_EQ(BPath(), BPath());
	BPath copy = path;
	EXPECT_EQ(copy, path);
	// The copy must keep its own name when the original is cleared.
	path.Unset();
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	EXPECT_STREQ(copy.Path(), "/a/b/c/d");
}


TEST(PathTest, FromEntriesAndFolders)
{
	TemporaryFolder folder;
	BDirectory directory(folder.Path().c_str());
	ASSERT_EQ(directory.InitCheck(), B_OK);

	BPath inside(&directory, "name");
	ASSERT_EQ(inside.InitCheck(), B_OK);
	EXPECT_EQ(inside, (folder.Path() + "/name").c_str());

	BEntry entry(folder.Path().c_str());
	EXPECT_EQ(BPath(&entry), folder.Path().c_str());

	BDirectory unset;
	EXPECT_NE(BPath(&unset, "name").InitCheck(), B_OK);
	BEntry unsetEntry;
	EXPECT_NE(BPath(&unsetEntry).InitCheck(), B_OK);
}
