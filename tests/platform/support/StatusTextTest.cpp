/*
 * These tests check the texts that status_text() and strerror() give for platform status codes,
 * errno values and unknown numbers. Both calls must agree on the platform's codes, and errno
 * values must survive being carried as a status.
 */
#include <errno.h>
#include <string.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <SupportDefs.h>


TEST(StatusTextTest, PlatformCodesReadAsTheirOwnTexts)
{
	struct Case {
		status_t code;
		const char* text;
	};
	const Case cases[] = {
		{ B_OK, "No error" },
		{ B_ERROR, "General system error" },
		{ B_NO_MEMORY, "Out of memory" },
		{ B_BAD_INDEX, "Index out of range" },
		{ B_BAD_VALUE, "Bad value passed to function" },
		{ B_TIMED_OUT, "Operation timed out" },
		{ B_WOULD_BLOCK, "Operation would block" },
		{ B_BAD_SEM_ID, "Bad semaphore ID" },
		{ B_BAD_PORT_ID, "Bad port ID" },
		{ B_BAD_THREAD_ID, "Bad thread ID" },
		{ B_MEDIA_SYSTEM_FAILURE, "System failure" },
		{ B_MEDIA_BAD_FORMAT, "Bad media format" },
		{ B_ENTRY_NOT_FOUND, "No such file or directory" },
		{ B_DEV_DOOR_OPEN, "Drive door open" },
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.text);
		EXPECT_STREQ(testCase.text, status_text(testCase.code));
		// The program prints codes with the C library's call.
		EXPECT_STREQ(testCase.text, strerror(testCase.code));
	}
}


TEST(StatusTextTest, OtherCodesReadAsTheCLibrarySaysThem)
{
	EXPECT_STREQ("No such file or directory", strerror(ENOENT));
	EXPECT_STREQ("Permission denied", status_text(EACCES));

	// Copied at once, as a later strerror() call may overwrite the text. An unassigned platform
	// code is shown in hexadecimal.
	std::string unknown = strerror(B_OS_ERROR_BASE + 0x999);
	EXPECT_EQ(0u, unknown.find("Unknown error")) << unknown;
	EXPECT_NE(std::string::npos, unknown.find("80001999")) << unknown;
	EXPECT_EQ(0u, std::string(strerror(123456)).find("Unknown error"));

	// An errno value carried as a status code reads as its own text, and
	// comes back unchanged.
	status_t refused = B_FROM_POSIX_ERROR(ECONNREFUSED);
	// The carried errno value is negative, which sets it apart from the plain positive one.
	EXPECT_LT(refused, 0);
	EXPECT_STREQ("Connection refused", strerror(refused));
	EXPECT_EQ(ECONNREFUSED, B_TO_POSIX_ERROR(refused));
	// A code that is a platform status already passes through both conversions unchanged.
	EXPECT_EQ(B_TIMED_OUT, B_FROM_POSIX_ERROR(B_TIMED_OUT));
	EXPECT_EQ(B_TIMED_OUT, B_TO_POSIX_ERROR(B_TIMED_OUT));
}


TEST(StatusTextTest, EachThreadHasItsOwnText)
{
	std::string other;
	// The pointer is kept without copying: with a buffer shared between threads, the other
	// thread's text would show up here.
	const char* mine = strerror(B_MEDIA_ERROR_BASE + 0x7ff);
	std::thread thread([&] { other = strerror(B_APP_ERROR_BASE + 0x7ff); });
	thread.join();
	EXPECT_NE(std::string(mine), other);
	EXPECT_NE(std::string::npos, std::string(mine).find("800047ff"));
}
