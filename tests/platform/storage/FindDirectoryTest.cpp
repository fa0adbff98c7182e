/*
 * These tests check which path find_directory() gives for the settings, home, pictures and videos
 * folders, and what it creates on request. A TemporaryHome in each test supplies an empty home and
 * restores the environment, so the tests can change variables freely. Variables and the
 * user-dirs.dirs file are changed between lookups in one process, so an answer remembered from an
 * earlier call would fail here.
 */
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <FindDirectory.h>
#include <Path.h>

#include "TemporaryHome.h"


namespace {

// A missing path gives false just as a file does, so a false result also serves to show that
// nothing was created.
bool
IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}


TEST(FindDirectoryTest, SettingsFolderFollowsTheEnvironment)
{
	TemporaryHome home;
	std::string configHome = home.Path() + "/elsewhere";
	// Only an absolute value moves the settings folder; unset, empty and relative values all fall
	// back to .config in the home.
	const struct {
		const char* configSetting;
		std::string expected;
	} cases[] = {
		{ nullptr, home.SettingsPath() },
		{ "", home.SettingsPath() },
		{ configHome.c_str(), configHome },
		{ "relative/config", home.SettingsPath() },
	};
	for (const auto& test : cases) {
		home.SetVariable("XDG_CONFIG_HOME", test.configSetting);
		BPath path;
		ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
		EXPECT_EQ(path, test.expected.c_str())
			<< "XDG_CONFIG_HOME=" << (test.configSetting ? test.configSetting : "(unset)");
	}
	EXPECT_FALSE(IsFolder(home.SettingsPath())) << "nothing is made without createIt";
	EXPECT_FALSE(IsFolder(configHome));

	BPath path;
	ASSERT_EQ(find_directory(B_USER_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, home.Path().c_str());
}


TEST(FindDirectoryTest, WithoutHomeTheAccountsFolderCounts)
{
	TemporaryHome home;
	// XDG_CONFIG_HOME is unset already, so without HOME only the user's account entry can name the
	// folder. The lookup must stay without createIt, because the path now lies in the account's
	// real home.
	home.SetVariable("HOME", nullptr);
	struct passwd* account = getpwuid(getuid());
	ASSERT_NE(account, nullptr);

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, BPath(account->pw_dir, ".config"));
}


TEST(FindDirectoryTest, CreateMakesEveryMissingFolderPrivate)
{
	TemporaryHome home;
	// None of the three levels exists, so creating the last one means creating its parents too.
	std::string configHome = home.Path() + "/a/b/config";
	home.SetVariable("XDG_CONFIG_HOME", configHome.c_str());

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	EXPECT_EQ(path, configHome.c_str());
	for (const std::string& made : { home.Path() + "/a", home.Path() + "/a/b", configHome }) {
		struct stat info;
		ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
		EXPECT_TRUE(S_ISDIR(info.st_mode)) << made;
		// The mask drops the file type bits, leaving the permissions to compare.
		EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
	}
	// A folder that is there already is found again and left as it is.
	ASSERT_EQ(chmod(configHome.c_str(), 0750), 0);
	// 0750 differs from the 0700 used for new folders, so a mode set again would show.
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	struct stat info;
	ASSERT_EQ(stat(configHome.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0750u);
}


TEST(FindDirectoryTest, FailuresLeaveThePathAlone)
{
	TemporaryHome home;
	// A regular file takes the place of the settings folder, so it can be neither used nor
	// created.
	std::string file = home.SettingsPath();
	FILE* stream = fopen(file.c_str(), "w");
	ASSERT_NE(stream, nullptr);
	fclose(stream);

	// A path no lookup here would give, so any write to it by a failing call is noticed.
	BPath path("/before");
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
	EXPECT_EQ(find_directory((directory_which)12345, &path), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, nullptr), B_BAD_VALUE);
	EXPECT_EQ(path, "/before");
}


TEST(FindDirectoryTest, PicturesAndVideosFollowTheUserDirsAndTheSetting)
{
	TemporaryHome home;
	// A value from the surrounding environment would override the defaults checked first.
	home.SetVariable("VIX2_VIDEO_DIR", nullptr);
	BPath path;
	ASSERT_EQ(find_directory(B_USER_PICTURES_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, (home.Path() + "/Pictures").c_str()) << "without user-dirs.dirs";
	ASSERT_EQ(find_directory(B_USER_VIDEOS_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, (home.Path() + "/Videos").c_str());

	// TemporaryHome only names the settings folder; it has to exist before a file can be put in
	// it.
	ASSERT_EQ(mkdir(home.SettingsPath().c_str(), 0700), 0);
	FILE* dirs = fopen((home.SettingsPath() + "/user-dirs.dirs").c_str(), "w");
	ASSERT_NE(dirs, nullptr);
	// $HOME is expanded, giving Films in the temporary home. For the pictures the relative line is
	// skipped and the next one counts.
	fputs("# written by xdg-user-dirs-update\n"
		  "XDG_VIDEOS_DIR=\"$HOME/Films\"\n"
		  "XDG_PICTURES_DIR=\"relative/ignored\"\n"
		  "XDG_PICTURES_DIR=\"/srv/photos\"\n",
		dirs);
	// Closing flushes the text, which the next lookup has to find on disk.
	fclose(dirs);
	ASSERT_EQ(find_directory(B_USER_PICTURES_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, "/srv/photos") << "the first absolute value";
	ASSERT_EQ(find_directory(B_USER_VIDEOS_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, (home.Path() + "/Films").c_str());

	// The variable wins over the Films entry, which is still in the file.
	home.SetVariable("VIX2_VIDEO_DIR", "/srv/clips");
	ASSERT_EQ(find_directory(B_USER_VIDEOS_DIRECTORY, &path), B_OK);
	EXPECT_EQ(path, "/srv/clips");

	// Unset again before createIt is used, so that the folder is made in the temporary home and
	// not under /srv.
	home.SetVariable("VIX2_VIDEO_DIR", nullptr);
	ASSERT_EQ(find_directory(B_USER_VIDEOS_DIRECTORY, &path, true), B_OK);
	struct stat info;
	ASSERT_EQ(stat((home.Path() + "/Films").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}
