/*
 * These tests check that SafeFileWriter replaces a file whole or not at all. Open() checks the
 * target and starts a second entry in the same folder, the content goes there through the
 * descriptor or the stream, and Commit() checks the target again and puts the new content in its
 * place. An abandoned, aborted or refused write must leave the target as it was. Counting the
 * folder's entries afterwards shows whether the unfinished one was removed.
 */
#include "SafeFileWriter.h"

#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "TemporaryFolder.h"

using BPrivate::SafeFileWriter;


namespace {

// Keeps the length of the file's bytes, so a comparison also catches a leftover tail or an
// embedded zero byte.
std::string
ReadText(const std::string& path)
{
	std::vector<uint8> bytes = TemporaryFolder::ReadFile(path);
	return std::string(bytes.begin(), bytes.end());
}


// Hidden entries count too, so an unfinished file shows whatever its name; "." and ".." are not
// counted.
size_t
CountEntries(const std::string& folder)
{
	size_t count = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
		count++;
	return count;
}


// bind() creates the entry in the file system, and it stays there after the descriptor is closed.
void
MakeSocket(const std::string& path)
{
	int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
	ASSERT_GE(descriptor, 0);
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	// Strictly less, to leave room for the terminating zero that strcpy() adds.
	ASSERT_LT(path.size(), sizeof(address.sun_path));
	strcpy(address.sun_path, path.c_str());
	ASSERT_EQ(0, bind(descriptor, (sockaddr*)&address, sizeof(address)));
	close(descriptor);
}


// Runs a whole write and returns the first failure. The writer belongs to the caller, who can ask
// it for Refusal() afterwards or use it for the next file.
status_t
WriteText(const std::string& path, const char* text, SafeFileWriter* writer)
{
	status_t status = writer->Open(path.c_str());
	if (status != B_OK)
		return status;
	// A short write counts as a failure, and Commit() is then not reached.
	if (write(writer->FileDescriptor(), text, strlen(text)) != (ssize_t)strlen(text))
		return B_IO_ERROR;
	return writer->Commit();
}


// What must not be replaced is refused at Open(), left as it was, and
// nothing is left beside it.
TEST(SafeFileWriterTest, RefusesWhatIsNotARegularFileOfTheUsers)
{
	// The type is that of the path itself after the refusal, with links not followed. That is why
	// the device and the dangling link both expect a symlink.
	struct Case {
		const char* name;
		std::function<void(const std::string&)> make;
		status_t expected;
		const char* refusal;
		std::filesystem::file_type type;
	};
	// The device is reached through a link to /dev/null, so the writer has to judge what a link
	// leads to and not just the link.
	const Case kCases[] = {
		{ "FIFO", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); },
			B_NOT_ALLOWED, "is a FIFO, not a regular file", std::filesystem::file_type::fifo },
		{ "socket", MakeSocket, B_NOT_ALLOWED, "is a socket, not a regular file",
			std::filesystem::file_type::socket },
		{ "device",
			[](const std::string& path) { ASSERT_EQ(0, symlink("/dev/null", path.c_str())); },
			B_NOT_ALLOWED, "is a device, not a regular file", std::filesystem::file_type::symlink },
		{ "folder", [](const std::string& path) { ASSERT_EQ(0, mkdir(path.c_str(), 0700)); },
			B_IS_A_DIRECTORY, "is a folder", std::filesystem::file_type::directory },
		{ "dangling link",
			[](const std::string& path) {
				ASSERT_EQ(0, symlink((path + ".nowhere").c_str(), path.c_str()));
			},
			B_NOT_ALLOWED, "is a symbolic link to nothing", std::filesystem::file_type::symlink },
	};
	for (const Case& testCase : kCases) {
		SCOPED_TRACE(testCase.name);
		// A new folder for each case, so that a count of 1 means the target alone.
		TemporaryFolder folder;
		std::string path = folder.Path() + "/target";
		testCase.make(path);
		SafeFileWriter writer;
		EXPECT_EQ(testCase.expected, writer.Open(path.c_str()));
		EXPECT_STREQ(testCase.refusal, writer.Refusal());
		EXPECT_EQ(-1, writer.FileDescriptor());
		std::string refusal;
		// The static check must give the same status and reason without a writer being opened.
		EXPECT_EQ(testCase.expected, SafeFileWriter::CheckTarget(path.c_str(), &refusal));
		EXPECT_EQ(testCase.refusal, refusal);
		EXPECT_EQ(testCase.type, std::filesystem::symlink_status(path).type());
		EXPECT_EQ(1u, CountEntries(folder.Path()));
	}
}


TEST(SafeFileWriterTest, RefusesAnotherUsersFile)
{
	// The test needs root for chown(). Root could also write the file regardless of its
	// permissions, so the refusal must come from the ownership check.
	if (geteuid() != 0)
		GTEST_SKIP() << "only root can give a file to another user";
	TemporaryFolder folder;
	std::string path = folder.Write("theirs", std::string("theirs"));
	ASSERT_EQ(0, chown(path.c_str(), 65534, 65534));
	SafeFileWriter writer;
	EXPECT_EQ(B_NOT_ALLOWED, WriteText(path, "mine", &writer));
	EXPECT_STREQ("belongs to another user", writer.Refusal());
	EXPECT_EQ("theirs", ReadText(path));
	EXPECT_EQ(1u, CountEntries(folder.Path()));
}


TEST(SafeFileWriterTest, MakesANewFileOrReplacesTheUsersOwnWhole)
{
	TemporaryFolder folder;
	std::string path = folder.Path() + "/new";
	SafeFileWriter writer;
	ASSERT_EQ(B_OK, WriteText(path, "first", &writer));
	EXPECT_EQ("first", ReadText(path));
	// The mask can only be read by setting it, so it is put back at once.
	mode_t mask = umask(0);
	umask(mask);
	struct stat info;
	ASSERT_EQ(0, stat(path.c_str(), &info));
	// With a mask of 022, for example, this is 0644. Comparing with 07777 also rules out set-id
	// and sticky bits.
	EXPECT_EQ(0666 & ~mask, info.st_mode & 07777);

	// The file's own permissions stay; the stream and the descriptor write
	// the same file.
	ASSERT_EQ(0, chmod(path.c_str(), 0640));
	// A writer can be opened again after a successful Commit().
	ASSERT_EQ(B_OK, writer.Open(path.c_str()));
	ASSERT_NE(nullptr, writer.Stream());
	fputs("second, longer", writer.Stream());
	EXPECT_EQ("first", ReadText(path));
	// The test does not flush the stream, so Commit() has to bring its buffered text into the
	// file.
	ASSERT_EQ(B_OK, writer.Commit());
	EXPECT_EQ("second, longer", ReadText(path));
	ASSERT_EQ(0, stat(path.c_str(), &info));
	EXPECT_EQ(0640u, info.st_mode & 07777);

	// A link to a regular file writes the file and stays a link.
	std::string link = folder.Path() + "/link";
	ASSERT_EQ(0, symlink(path.c_str(), link.c_str()));
	ASSERT_EQ(B_OK, WriteText(link, "third", &writer));
	EXPECT_TRUE(std::filesystem::is_symlink(link));
	EXPECT_EQ("third", ReadText(path));
	// The file and the link to it, with nothing left from the three writes.
	EXPECT_EQ(2u, CountEntries(folder.Path()));
}


TEST(SafeFileWriterTest, AbandonedOrFailedWritesLeaveTheTargetAsItWas)
{
	TemporaryFolder folder;
	std::string path = folder.Write("kept", std::string("kept"));
	{
		SafeFileWriter writer;
		ASSERT_EQ(B_OK, writer.Open(path.c_str()));
		ASSERT_EQ(5, write(writer.FileDescriptor(), "never", 5));
		// The target and the unfinished entry beside it, which goes when the writer leaves its
		// scope without Commit().
		EXPECT_EQ(2u, CountEntries(folder.Path()));
	}
	EXPECT_EQ("kept", ReadText(path));
	EXPECT_EQ(1u, CountEntries(folder.Path()));

	SafeFileWriter writer;
	ASSERT_EQ(B_OK, writer.Open(path.c_str()));
	writer.Abort();
	// After Abort() there is nothing to commit, and the writer can still be opened again.
	EXPECT_EQ(B_NO_INIT, writer.Commit());
	EXPECT_EQ(B_BAD_VALUE, writer.Open(""));
	EXPECT_NE(B_OK, writer.Open((folder.Path() + "/missing/file").c_str()));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, writer.Open("/proc/self/nonexistent-folder/file"));
	EXPECT_EQ("kept", ReadText(path));
	EXPECT_EQ(1u, CountEntries(folder.Path()));
}


// What appears at the path while the content is written is checked again:
// a FIFO planted there meanwhile is not replaced.
TEST(SafeFileWriterTest, ChecksTheTargetAgainBeforeRenaming)
{
	TemporaryFolder folder;
	for (bool existedBefore : { false, true }) {
		SCOPED_TRACE(existedBefore ? "file replaced by a FIFO" : "FIFO made where nothing was");
		std::string path = folder.Path() + "/target";
		if (existedBefore)
			folder.Write("target", std::string("old"));
		SafeFileWriter writer;
		ASSERT_EQ(B_OK, writer.Open(path.c_str()));
		ASSERT_EQ(3, write(writer.FileDescriptor(), "new", 3));
		// In the first round nothing is there and this fails without effect; in the second it
		// clears the path, as mkfifo() needs it free.
		unlink(path.c_str());
		ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
		EXPECT_EQ(B_NOT_ALLOWED, writer.Commit());
		EXPECT_STREQ("is a FIFO, not a regular file", writer.Refusal());
		EXPECT_TRUE(std::filesystem::is_fifo(path));
		EXPECT_EQ(1u, CountEntries(folder.Path()));
		// Both rounds share the folder, so the FIFO has to go before the second one writes its
		// regular file there.
		unlink(path.c_str());
	}
}

}
