/*
 * Reads version records, signature and flags out of this test program's own executable, and checks
 * which errors come from files that carry none. Output records are filled with a pattern
 * beforehand, so a field that was not written, or one written despite a failure, shows up.
 */
#include <string.h>

#include <string>

#include <gtest/gtest.h>

#include <AppFileInfo.h>
#include <File.h>
#include <StorageDefs.h>

#include "TemporaryFolder.h"


namespace {

// On Linux this leads to the running binary, so the expected values are those of the resources
// built into this test program.
const char* const kOwnExecutable = "/proc/self/exe";


version_info
Unread()
{
	version_info info;
	// A nonzero fill, so that a zero in the result must have been written by the call.
	memset(&info, 0x5a, sizeof(info));
	return info;
}

}


TEST(AppFileInfoTest, ReadsBothVersionRecords)
{
	BFile file(kOwnExecutable, B_READ_ONLY);
	BAppFileInfo fileInfo(&file);
	ASSERT_EQ(fileInfo.InitCheck(), B_OK);
	// Everything was read when the object was set.
	file.Unset();

	version_info info = Unread();
	ASSERT_EQ(fileInfo.GetVersionInfo(&info, B_APP_VERSION_KIND), B_OK);
	EXPECT_EQ(info.major, 1u);
	EXPECT_EQ(info.middle, 2u);
	EXPECT_EQ(info.minor, 3u);
	EXPECT_EQ(info.variety, (uint32)B_BETA_VERSION);
	EXPECT_EQ(info.internal, 4u);
	EXPECT_STREQ(info.short_info, "1.2.3b4");
	EXPECT_STREQ(info.long_info, "Resource tests 1.2.3b4 \xc2\xa9 the test authors");

	// Filled anew, or values left from the first record could pass for the second.
	info = Unread();
	ASSERT_EQ(fileInfo.GetVersionInfo(&info, B_SYSTEM_VERSION_KIND), B_OK);
	EXPECT_EQ(info.major, 5u);
	EXPECT_EQ(info.middle, 0u);
	EXPECT_EQ(info.variety, (uint32)B_FINAL_VERSION);
	EXPECT_EQ(info.internal, 0u);
	EXPECT_STREQ(info.short_info, "5.0");
	EXPECT_STREQ(info.long_info, "System 5.0");

	EXPECT_EQ(fileInfo.GetVersionInfo(&info, (version_kind)2), B_BAD_VALUE);
	EXPECT_EQ(fileInfo.GetVersionInfo(nullptr, B_APP_VERSION_KIND), B_BAD_VALUE);
}


TEST(AppFileInfoTest, SignatureAndFlags)
{
	BFile file(kOwnExecutable, B_READ_ONLY);
	BAppFileInfo fileInfo(&file);
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(fileInfo.GetSignature(signature), B_OK);
	EXPECT_STREQ(signature, "application/x-vnd.vix2-resource-tests");
	uint32 flags = 0;
	ASSERT_EQ(fileInfo.GetAppFlags(&flags), B_OK);
	EXPECT_EQ(flags, 0xcu);
}


TEST(AppFileInfoTest, FilesWithoutAVersionAnswerWhy)
{
	TemporaryFolder folder;
	// setTo is what InitCheck() reports after construction and query what each getter returns.
	// They differ for the text file, which opens well but is no executable.
	const struct {
		const char* what;
		std::string path;
		status_t setTo;
		status_t query;
	} cases[] = {
		{ "a missing file", folder.Path() + "/missing", B_ENTRY_NOT_FOUND, B_ENTRY_NOT_FOUND },
		{ "a folder", folder.Path(), B_IS_A_DIRECTORY, B_IS_A_DIRECTORY },
		{ "a text file", folder.Write("text", "no executable"), B_OK, B_NOT_AN_EXECUTABLE },
	};
	for (const auto& test : cases) {
		SCOPED_TRACE(test.what);
		BFile file(test.path.c_str(), B_READ_ONLY);
		BAppFileInfo fileInfo(&file);
		EXPECT_EQ(fileInfo.InitCheck(), test.setTo);

		version_info info = Unread();
		version_info untouched = info;
		EXPECT_EQ(fileInfo.GetVersionInfo(&info, B_APP_VERSION_KIND), test.query);
		// Compares the whole record with its copy, so a partial write is caught too.
		EXPECT_EQ(memcmp(&info, &untouched, sizeof(info)), 0) << "no record on failure";
		char signature[B_MIME_TYPE_LENGTH];
		EXPECT_EQ(fileInfo.GetSignature(signature), test.query);
		uint32 flags;
		EXPECT_EQ(fileInfo.GetAppFlags(&flags), test.query);
	}

	BAppFileInfo unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.SetTo(nullptr), B_BAD_VALUE);
	version_info info;
	// The failed SetTo(nullptr) has replaced B_NO_INIT, and queries now return its error.
	EXPECT_EQ(unset.GetVersionInfo(&info, B_APP_VERSION_KIND), B_BAD_VALUE);
}
