// The names of saved pictures and recordings: after the source and the
// time, safe as file names whatever the source is called, and never one
// that is there already.

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <File.h>
#include <Path.h>

#include "TemporaryFolder.h"
#include "VKeptFile.h"


TEST(VKeptFileTest, NamesAreTheSourceAndTheLocalTimeMadeSafe)
{
	setenv("TZ", "UTC", 1);
	tzset();
	const time_t when = 1799078712; // 2027-01-04 16:05:12 UTC
	const struct {
		const char* source;
		int32 attempt;
		const char* expected;
	} cases[] = {
		{ "Garden camera", 0, "Garden camera 2027-01-04 16-05-12.png" },
		{ "Garden camera", 2, "Garden camera 2027-01-04 16-05-12 3.png" },
		{ "../../etc/passwd", 0, "-..-etc-passwd 2027-01-04 16-05-12.png" },
		{ ".hidden", 0, "hidden 2027-01-04 16-05-12.png" },
		{ "line\nbreak\x7f", 0, "line break 2027-01-04 16-05-12.png" },
		{ "", 0, "Video 2027-01-04 16-05-12.png" },
		{ nullptr, 0, "Video 2027-01-04 16-05-12.png" },
		{ "...", 0, "Video 2027-01-04 16-05-12.png" },
	};
	for (const auto& test : cases) {
		EXPECT_EQ(VKeptFile::NameFor(test.source, when, "png", test.attempt), test.expected)
			<< (test.source != nullptr ? test.source : "(null)");
	}
	// A long name is cut, never in the middle of a character, to leave
	// room in a file name for the rest.
	std::string longName;
	for (int32 i = 0; i < 150; i++)
		longName += "\xc3\xa9";
	std::string name = VKeptFile::NameFor(longName.c_str(), when, "mkv", 99);
	EXPECT_LE(name.size(), 255u);
	EXPECT_EQ(name.compare(0, 200, longName, 0, 200), 0);
	EXPECT_EQ(name.substr(200, 1), " ");
	unsetenv("TZ");
	tzset();
}


TEST(VKeptFileTest, AFileIsMadeNewInItsFolderNeverOverWhatIsThere)
{
	TemporaryFolder home;
	setenv("HOME", home.Path().c_str(), 1);
	unsetenv("XDG_CONFIG_HOME");
	const time_t when = time(nullptr);
	BFile first;
	BPath firstPath;
	ASSERT_EQ(
		VKeptFile::Create(B_USER_PICTURES_DIRECTORY, "Camera", when, "png", &first, &firstPath),
		B_OK);
	struct stat folder;
	ASSERT_EQ(stat((home.Path() + "/Pictures").c_str(), &folder), 0);
	EXPECT_EQ(folder.st_mode & 0777, 0700u) << "made private to the user";

	// The next name is taken by a link that leads elsewhere: it is passed
	// over, not followed.
	std::string elsewhere = home.Path() + "/elsewhere";
	std::string taken = home.Path() + "/Pictures/" + VKeptFile::NameFor("Camera", when, "png", 1);
	ASSERT_EQ(symlink(elsewhere.c_str(), taken.c_str()), 0);
	BFile second;
	BPath secondPath;
	ASSERT_EQ(
		VKeptFile::Create(B_USER_PICTURES_DIRECTORY, "Camera", when, "png", &second, &secondPath),
		B_OK);
	EXPECT_EQ(std::string(secondPath.Leaf()), VKeptFile::NameFor("Camera", when, "png", 2));
	struct stat nothing;
	EXPECT_NE(stat(elsewhere.c_str(), &nothing), 0) << "nothing was made where the link leads";
	EXPECT_NE(firstPath, secondPath);
}
