/*
 * Checks how VUtility finds or creates the maker's settings folder and how it reads version
 * records from executables. For the folder, one table of starting situations drives both the path
 * form and the directory form of the call. A SettingsScene builds the situation in a temporary
 * home, the test makes the call, and the scene then verifies what is left on disk. The version
 * tests compare records with known contents. Throughout, output objects are preset to recognisable
 * values, so a failed call that still writes to its caller's object is caught.
 */
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <AppFileInfo.h>
#include <Directory.h>
#include <Path.h>
#include <String.h>

#include "TemporaryFolder.h"
#include "TemporaryHome.h"
#include "VUtility.h"
#include "Vix2.h"


namespace {

// What the user's settings folder holds before the call.
enum class Before {
	kNoSettingsFolder,
	kSettingsPathIsAFile,
	kEmptySettingsFolder,
	kMakersFolder,
	// From here on the maker's path is taken by something other than a real folder.
	kPlainFile,
	kLinkToFolder,
	kDanglingLink,
};


// One starting situation, the create flag to pass and the status expected from both forms of the
// call; what serves as the trace text on failure.
struct FindCase {
	const char* what;
	Before before;
	bool create;
	status_t status;
};


// The create flag changes the result only where nothing stands at the maker's path. An existing
// folder is accepted either way, and a plain file or a link gives B_FILE_EXISTS either way, even
// when the link leads to a folder.
const FindCase kFindCases[] = {
	{ "no settings folder", Before::kNoSettingsFolder, false, B_ENTRY_NOT_FOUND },
	{ "no settings folder, create", Before::kNoSettingsFolder, true, B_OK },
	{ "settings path is a file", Before::kSettingsPathIsAFile, false, B_ENTRY_NOT_FOUND },
	{ "settings path is a file, create", Before::kSettingsPathIsAFile, true, B_NOT_A_DIRECTORY },
	{ "folder absent", Before::kEmptySettingsFolder, false, B_ENTRY_NOT_FOUND },
	{ "folder absent, create", Before::kEmptySettingsFolder, true, B_OK },
	{ "folder present", Before::kMakersFolder, false, B_OK },
	{ "folder present, create", Before::kMakersFolder, true, B_OK },
	{ "plain file", Before::kPlainFile, false, B_FILE_EXISTS },
	{ "plain file, create", Before::kPlainFile, true, B_FILE_EXISTS },
	{ "link to a folder", Before::kLinkToFolder, false, B_FILE_EXISTS },
	{ "link to a folder, create", Before::kLinkToFolder, true, B_FILE_EXISTS },
	{ "dangling link, create", Before::kDanglingLink, true, B_FILE_EXISTS },
};


// A temporary home prepared for one case, and what it must hold afterwards.
class SettingsScene {
public:
	// Keeps only a reference to the case, which has to outlive the scene. The setup sits in a
	// separate method because the ASSERT macros return from the function they stand in, which
	// needs a void function and does not work in a constructor.
	explicit SettingsScene(const FindCase& test)
		: fCase(test)
	{
		_Prepare();
	}

	std::string Settings() const { return fHome.SettingsPath(); }
	std::string MakersFolder() const { return Settings() + "/Marrowdale"; }

	// The settings folder is as it was, or has gained the maker's folder
	// exactly when the call was asked to create it and succeeded.
	void ExpectAfter() const
	{
		struct stat info;
		// lstat looks at the link itself. With stat, a dangling link would seem absent and a link
		// to a folder would pass for a folder.
		bool present = lstat(MakersFolder().c_str(), &info) == 0;
		switch (fCase.before) {
			case Before::kNoSettingsFolder:
			case Before::kEmptySettingsFolder:
				EXPECT_EQ(present, fCase.create);
				EXPECT_TRUE(!present || S_ISDIR(info.st_mode));
				// The parent counts too: a call that was not asked to create anything must not
				// leave a new settings folder behind.
				EXPECT_EQ(access(Settings().c_str(), F_OK) == 0,
					fCase.create || fCase.before == Before::kEmptySettingsFolder);
				break;
			case Before::kSettingsPathIsAFile:
				// Six bytes is the length of "a file", the text that _Prepare wrote, so the file
				// in the folder's place was neither replaced nor emptied.
				EXPECT_EQ(TemporaryFolder::ReadFile(fOther.Path() + "/config").size(), 6u);
				break;
			case Before::kMakersFolder:
				// The marker made inside the folder shows that the existing folder was kept and
				// not made anew.
				EXPECT_EQ(access((MakersFolder() + "/inside").c_str(), F_OK), 0);
				break;
			case Before::kPlainFile:
				ASSERT_TRUE(present);
				EXPECT_TRUE(S_ISREG(info.st_mode));
				EXPECT_EQ(TemporaryFolder::ReadFile(MakersFolder()).size(), 7u)
					<< "the file is left alone";
				break;
			case Before::kLinkToFolder:
			case Before::kDanglingLink:
				ASSERT_TRUE(present);
				EXPECT_TRUE(S_ISLNK(info.st_mode));
				break;
		}
	}

	const TemporaryFolder& Other() const { return fOther; }

private:
	void _Prepare()
	{
		// Both early returns leave before the mkdir below, which creates the settings folder that
		// these two cases must not have.
		if (fCase.before == Before::kNoSettingsFolder)
			return;
		if (fCase.before == Before::kSettingsPathIsAFile) {
			fHome.SetVariable("XDG_CONFIG_HOME", fOther.Write("config", "a file").c_str());
			return;
		}
		ASSERT_EQ(mkdir(Settings().c_str(), 0700), 0);
		switch (fCase.before) {
			case Before::kMakersFolder:
				ASSERT_EQ(mkdir(MakersFolder().c_str(), 0700), 0);
				ASSERT_EQ(mkdir((MakersFolder() + "/inside").c_str(), 0700), 0);
				break;
			case Before::kPlainFile: {
				FILE* file = fopen(MakersFolder().c_str(), "w");
				ASSERT_NE(file, nullptr);
				fputs("keep me", file);
				fclose(file);
				break;
			}
			case Before::kLinkToFolder:
				ASSERT_EQ(symlink(fOther.Path().c_str(), MakersFolder().c_str()), 0);
				break;
			case Before::kDanglingLink:
				// A relative target resolves beside the link, in a settings folder that holds
				// nothing of that name.
				ASSERT_EQ(symlink("nowhere", MakersFolder().c_str()), 0);
				break;
			default:
				break;
		}
	}

	const FindCase& fCase;
	TemporaryHome fHome;
	TemporaryFolder fOther;
};


version_info
Unread()
{
	// Fills the record with a byte pattern, so a field that the call leaves out does not pass for
	// a zero that was read.
	version_info info;
	memset(&info, 0x5a, sizeof(info));
	return info;
}

}


TEST(VUtilitySettingsTest, PathFormFindsOrMakesTheMakersFolder)
{
	for (const FindCase& test : kFindCases) {
		SCOPED_TRACE(test.what);
		SettingsScene scene(test);
		BPath path("/before");
		EXPECT_EQ(VUtility::FindMarrowdaleDirectory(&path, test.create), test.status);
		if (test.status == B_OK) {
			EXPECT_EQ(path, scene.MakersFolder().c_str());
			EXPECT_STREQ(path.Leaf(), "Marrowdale");
		} else
			EXPECT_EQ(path, "/before") << "the caller's path is untouched";
		scene.ExpectAfter();
	}
	// The cast picks the overload, as a bare nullptr would fit both pointer types.
	EXPECT_EQ(VUtility::FindMarrowdaleDirectory((BPath*)nullptr, true), B_BAD_VALUE);
}


TEST(VUtilitySettingsTest, DirectoryFormLeavesTheCallersObjectOnFailure)
{
	for (const FindCase& test : kFindCases) {
		SCOPED_TRACE(test.what);
		SettingsScene scene(test);
		// Refers to an existing folder that is not the expected result. The copy handed to the
		// call must therefore change on success and still equal this one on failure.
		BDirectory before(scene.Other().Path().c_str());
		ASSERT_EQ(before.InitCheck(), B_OK);
		BDirectory directory(before);
		EXPECT_EQ(VUtility::FindMarrowdaleDirectory(&directory, test.create), test.status);
		if (test.status == B_OK) {
			ASSERT_EQ(directory.InitCheck(), B_OK);
			EXPECT_EQ(directory, BDirectory(scene.MakersFolder().c_str()));
		} else
			EXPECT_EQ(directory, before);
		scene.ExpectAfter();
	}
	EXPECT_EQ(VUtility::FindMarrowdaleDirectory((BDirectory*)nullptr, true), B_BAD_VALUE);
}


TEST(VUtilitySettingsTest, VersionOfTheBuiltProgram)
{
	BString firstCopyrightLine(kCopyright);
	int32 lineEnd = firstCopyrightLine.FindFirst('\n');
	if (lineEnd >= 0)
		firstCopyrightLine.Truncate(lineEnd);
	BString longText;
	longText << kAppName << " " << kVersion << " " << firstCopyrightLine;

	for (version_kind kind : { B_APP_VERSION_KIND, B_SYSTEM_VERSION_KIND }) {
		SCOPED_TRACE(kind);
		version_info info = Unread();
		ASSERT_EQ(VUtility::GetVersionInfo(VIX2_PATH, &info, kind), B_OK);
		EXPECT_EQ(info.major, 1u);
		EXPECT_EQ(info.middle, 0u);
		EXPECT_EQ(info.minor, 0u);
		EXPECT_EQ(info.variety, (uint32)B_DEVELOPMENT_VERSION);
		EXPECT_EQ(info.internal, 1u);
		EXPECT_STREQ(info.short_info, "1.0d1");
		EXPECT_STREQ(info.long_info, longText.String());
	}
}


TEST(VUtilitySettingsTest, EachKindReadsItsOwnRecord)
{
	// The program's two records are alike; this executable's are not.
	version_info info = Unread();
	ASSERT_EQ(VUtility::GetVersionInfo(CARRIER_PATH, &info, B_APP_VERSION_KIND), B_OK);
	EXPECT_STREQ(info.short_info, "9.8.7d6");
	ASSERT_EQ(VUtility::GetVersionInfo(CARRIER_PATH, &info, B_SYSTEM_VERSION_KIND), B_OK);
	EXPECT_STREQ(info.short_info, "2.1");
	// The two valid kinds are 0 and 1, so 2 is the first value out of range.
	EXPECT_EQ(VUtility::GetVersionInfo(CARRIER_PATH, &info, (version_kind)2), B_BAD_VALUE);
}


TEST(VUtilitySettingsTest, VersionOfAFileThatCannotTellGivesNoRecord)
{
	TemporaryFolder folder;
	// Three ways to have no version: no such file, a file without program data, and a folder.
	const std::string paths[] = {
		folder.Path() + "/missing",
		folder.Write("text", "not a program"),
		folder.Path(),
	};
	for (const std::string& path : paths) {
		SCOPED_TRACE(path);
		version_info info = Unread();
		version_info untouched = info;
		// Error codes are negative and B_OK is 0, so any error is accepted here; the exact code is
		// not part of the test.
		EXPECT_LT(VUtility::GetVersionInfo(path.c_str(), &info, B_APP_VERSION_KIND), B_OK);
		EXPECT_EQ(memcmp(&info, &untouched, sizeof(info)), 0);
	}
	version_info info;
	EXPECT_LT(VUtility::GetVersionInfo(nullptr, &info, B_APP_VERSION_KIND), B_OK);
}
