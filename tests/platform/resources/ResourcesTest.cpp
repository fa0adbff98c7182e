/*
 * Tests the public resource classes against real files: the running test program, whose own
 * resources AppResources() shares, a second executable at CARRIER_PATH, and files that carry none.
 * Expected ids, names and texts repeat the definitions built into the two programs, so a change
 * there has to be made here as well. Lookups are tried by id, name, index and data pointer, and
 * the version and string readers are checked on top of the same resources. Some calls return
 * pointers into the loaded resources and others return copies that the test must release.
 */
#include <stdlib.h>
#include <string.h>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <AppFileInfo.h>
#include <Application.h>
#include <File.h>
#include <Message.h>
#include <ResourceStrings.h>
#include <Resources.h>
#include <String.h>

#include "AppResources.h"
#include "TemporaryFolder.h"
#include "VersionResource.h"

using BPrivate::AppResources;
using BPrivate::ReadVersionInfo;

namespace {

// Returns a text without its NUL, or a marker that equals no expected value, so callers can
// compare without a null check. Testing the size first keeps data[size - 1] from reading before
// the data. The string is built from the size, so a NUL in the middle would stay in it and fail
// the comparison.
std::string
StringResource(const BResources& resources, type_code type, int32 id)
{
	size_t size = 0;
	const char* data = (const char*)resources.LoadResource(type, id, &size);
	if (data == nullptr || size == 0 || data[size - 1] != '\0')
		return "<absent or unterminated>";
	return std::string(data, size - 1);
}

}


TEST(AppResourcesTest, RunningProgramCarriesItsDefinition)
{
	status_t status = B_ERROR;
	BResources* resources = AppResources(&status);
	ASSERT_EQ(status, B_OK);
	ASSERT_NE(resources, nullptr);
	EXPECT_EQ(resources, AppResources()) << "one shared object for the whole run";
	EXPECT_EQ(resources, BApplication::AppResources());

	EXPECT_EQ(StringResource(*resources, 'MIMS', 1), "application/x-vnd.vix2-resource-tests");
	EXPECT_TRUE(resources->HasResource('MIMS', "BEOS:TYPE"));

	size_t size = 0;
	const void* flags = resources->LoadResource('APPF', "BEOS:APP_FLAGS", &size);
	ASSERT_NE(flags, nullptr);
	ASSERT_EQ(size, sizeof(uint32));
	uint32 value;
	// The bytes are copied into a uint32, which needs no alignment of the resource data. The size
	// check above makes sure that four bytes are there.
	memcpy(&value, flags, sizeof(value));
	EXPECT_EQ(value, 0x0cu);

	const uint8 raw[] = { 0x00, 0x01, 0xfe, 0xff, 0x7f };
	const void* data = resources->LoadResource('RAWT', "raw", &size);
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(size, sizeof(raw));
	// The size was just asserted to equal that of the array, so it bounds both sides of the
	// comparison.
	EXPECT_EQ(memcmp(data, raw, size), 0);

	const char* payload = (const char*)resources->LoadResource('RAWT', 8, &size);
	ASSERT_NE(payload, nullptr);
	// The payload has no terminator, so the string has to be built with the size.
	EXPECT_EQ(std::string(payload, size), "carried along by the file item\n");

	// int16 -2, int32 -1, uint8 255, little-endian and packed.
	const uint8 numbers[] = { 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff };
	data = resources->LoadResource('RAWT', -3, &size);
	ASSERT_NE(data, nullptr);
	ASSERT_EQ(size, sizeof(numbers));
	EXPECT_EQ(memcmp(data, numbers, size), 0);
}


TEST(AppResourcesTest, MessageResources)
{
	const BResources& resources = *AppResources();

	size_t size = 0;
	const char* data = (const char*)resources.LoadResource('MSGG', "BEOS:FILE_TYPES", &size);
	ASSERT_NE(data, nullptr);
	// The message starts with a nonzero what, so the 0 expected below can only come from
	// unflattening.
	BMessage empty(1234);
	ASSERT_EQ(empty.Unflatten(data, size), B_OK);
	EXPECT_EQ(empty.what, 0u);
	EXPECT_TRUE(empty.IsEmpty());

	data = (const char*)resources.LoadResource('MSGG', 2, &size);
	ASSERT_NE(data, nullptr);
	BMessage message;
	ASSERT_EQ(message.Unflatten(data, size), B_OK);
	EXPECT_EQ(message.what, (uint32)'abcd');
	int32 number = 0;
	// Two values under one name form an array, and the index picks 3 and then -4.
	EXPECT_EQ(message.FindInt32("count", 0, &number), B_OK);
	EXPECT_EQ(number, 3);
	EXPECT_EQ(message.FindInt32("count", 1, &number), B_OK);
	EXPECT_EQ(number, -4);
	const char* label = nullptr;
	EXPECT_EQ(message.FindString("label", &label), B_OK);
	EXPECT_STREQ(label, "hello");
	bool on = false;
	EXPECT_EQ(message.FindBool("on", &on), B_OK);
	EXPECT_TRUE(on);
	float ratio = 0;
	EXPECT_EQ(message.FindFloat("ratio", &ratio), B_OK);
	// 1.5 has an exact binary form, so comparing with equality is fine here.
	EXPECT_EQ(ratio, 1.5f);
	double big = 0;
	EXPECT_EQ(message.FindDouble("big", &big), B_OK);
	// This value is far outside the range of a float, so it shows that the field keeps double
	// precision. UINT64_MAX below does the same for unsigned 64-bit numbers, as neither int64 nor
	// double can hold it.
	EXPECT_EQ(big, -1e300);
	uint64 huge = 0;
	EXPECT_EQ(message.FindUInt64("huge", &huge), B_OK);
	EXPECT_EQ(huge, UINT64_MAX);
}


TEST(AppResourcesTest, VersionRecordsOfTheRunningProgram)
{
	version_info info;
	// The short text 1.2.3b4 spells out the numeric fields: major 1, middle 2, minor 3, the b for
	// beta as the variety, and 4 as the internal number.
	ASSERT_EQ(ReadVersionInfo(*AppResources(), B_APP_VERSION_KIND, &info), B_OK);
	EXPECT_EQ(info.major, 1u);
	EXPECT_EQ(info.middle, 2u);
	EXPECT_EQ(info.minor, 3u);
	EXPECT_EQ(info.variety, (uint32)B_BETA_VERSION);
	EXPECT_EQ(info.internal, 4u);
	EXPECT_STREQ(info.short_info, "1.2.3b4");
	EXPECT_STREQ(info.long_info, "Resource tests 1.2.3b4 \xc2\xa9 the test authors");

	// Reuses the same structure, so the values of the application record must be overwritten by
	// those of the system record.
	ASSERT_EQ(ReadVersionInfo(*AppResources(), B_SYSTEM_VERSION_KIND, &info), B_OK);
	EXPECT_EQ(info.major, 5u);
	EXPECT_EQ(info.middle, 0u);
	EXPECT_EQ(info.variety, (uint32)B_FINAL_VERSION);
	EXPECT_STREQ(info.short_info, "5.0");
	EXPECT_STREQ(info.long_info, "System 5.0");

	// The value 2 is no version kind, and it is refused as a bad argument, not reported as a
	// missing record.
	EXPECT_EQ(ReadVersionInfo(*AppResources(), (version_kind)2, &info), B_BAD_VALUE);
}


TEST(ResourceStringsTest, FindsTheProgramsOwnStrings)
{
	// Without a path the reader uses the running program's own resources.
	BResourceStrings strings;
	ASSERT_EQ(strings.InitCheck(), B_OK);
	EXPECT_STREQ(strings.FindString(1001),
		"Could not connect to the Media Server.  Would you like to start it?");
	EXPECT_STREQ(strings.FindString(1002), "  Quit  ");
	EXPECT_STREQ(strings.FindString(1003), "Start Media Server");
	// An empty text that has its NUL is a valid string and differs from the null returned for an
	// unterminated or absent one.
	EXPECT_STREQ(strings.FindString(1004), "");
	EXPECT_EQ(strings.FindString(1005), nullptr) << "a text without its NUL is no string";
	EXPECT_EQ(strings.FindString(1006), nullptr);
	EXPECT_EQ(strings.FindString(-1), nullptr);

	// The texts belong to the reader and stay put.
	EXPECT_EQ(strings.FindString(1002), strings.FindString(1002));

	// NewString() hands over a new object that the caller deletes. It returns null in the same
	// cases as FindString().
	BString* copy = strings.NewString(1003);
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->String(), "Start Media Server");
	delete copy;
	EXPECT_EQ(strings.NewString(1005), nullptr);
	EXPECT_EQ(strings.NewString(4711), nullptr);
}


TEST(ResourceStringsTest, ThreadsShareTheFirstLoad)
{
	// Every thread starts its first lookup at once, so that the loading of
	// the program's own resources is raced for.
	const int kThreads = 8;
	// The latch holds the threads back until the eighth has arrived.
	std::latch start(kThreads);
	// Both vectors have their full size before a thread starts, so each thread writes its own
	// element and needs no lock.
	std::vector<const char*> found(kThreads);
	std::vector<BResources*> shared(kThreads);
	std::vector<std::thread> threads;
	for (int i = 0; i < kThreads; i++) {
		// The index is captured by value because the loop changes it while the threads run.
		threads.emplace_back([&, i] {
			start.arrive_and_wait();
			// This reader is destroyed when its thread ends, but the text it found is read after
			// the join. FindString() must therefore return a pointer into the shared resources,
			// not into the reader.
			BResourceStrings strings;
			shared[i] = AppResources();
			found[i] = strings.FindString(1003);
		});
	}
	// Joining before the checks ends the writes to both vectors and makes them visible here.
	for (std::thread& thread : threads)
		thread.join();

	for (int i = 0; i < kThreads; i++) {
		EXPECT_EQ(shared[i], shared[0]);
		EXPECT_STREQ(found[i], "Start Media Server");
		EXPECT_EQ(found[i], found[0]) << "one copy of the resources for everyone";
	}
}


TEST(ResourceStringsTest, ReadsAnotherFileAndSwitchesBack)
{
	BResourceStrings strings(CARRIER_PATH);
	ASSERT_EQ(strings.InitCheck(), B_OK);
	EXPECT_STREQ(strings.FindString(1001), "carried");
	EXPECT_EQ(strings.FindString(1002), nullptr);

	// A null path switches back to the program itself. Id 1002 shows it, since the carrier has no
	// such string.
	EXPECT_EQ(strings.SetStringFile(nullptr), B_OK);
	EXPECT_STREQ(strings.FindString(1002), "  Quit  ");

	// A failed switch must not leave the former strings in place. Id 1001 exists in both files
	// read so far, so finding null proves that they were dropped.
	EXPECT_EQ(strings.SetStringFile(COMPILER_PATH), B_NAME_NOT_FOUND);
	EXPECT_EQ(strings.InitCheck(), B_NAME_NOT_FOUND);
	EXPECT_EQ(strings.FindString(1001), nullptr);

	BResourceStrings missing("/nonexistent/vix2/file");
	EXPECT_EQ(missing.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(missing.FindString(1001), nullptr);
}


TEST(ResourcesTest, ReadsAnotherExecutableByPathAndByFile)
{
	BResources byPath(CARRIER_PATH);
	ASSERT_EQ(byPath.InitCheck(), B_OK);
	EXPECT_EQ(StringResource(byPath, 'MIMS', 1), "application/x-vnd.vix2-resource-carrier");
	EXPECT_FALSE(byPath.HasResource('MIMS', 2));

	BFile file(CARRIER_PATH, B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BResources byFile;
	// An object without a file reports B_NO_INIT until SetTo() succeeds.
	EXPECT_EQ(byFile.InitCheck(), B_NO_INIT);
	ASSERT_EQ(byFile.SetTo(&file), B_OK);
	EXPECT_EQ(StringResource(byFile, 'CSTR', 1001), "carried");

	version_info info;
	// This form takes a path and opens the file itself. In 9.8.7d6 the major number is 9 and the
	// internal one 6.
	ASSERT_EQ(ReadVersionInfo(CARRIER_PATH, B_APP_VERSION_KIND, &info), B_OK);
	EXPECT_EQ(info.major, 9u);
	EXPECT_EQ(info.internal, 6u);
	EXPECT_STREQ(info.short_info, "9.8.7d6");
	ASSERT_EQ(ReadVersionInfo(CARRIER_PATH, B_SYSTEM_VERSION_KIND, &info), B_OK);
	EXPECT_EQ(info.major, 2u);
	EXPECT_EQ(info.middle, 1u);
	EXPECT_STREQ(info.long_info, "Carrier system 2.1");
}


TEST(ResourcesTest, LookupsByEveryKey)
{
	const BResources& resources = *AppResources();

	// Walking by index meets every resource once, in the definition's order.
	int32 count = 0;
	type_code type;
	int32 id;
	const char* name;
	size_t size;
	// The walk ends at the first index that is refused, which leaves the number of resources in
	// count. Adding a resource to the definition changes the 14 below.
	while (resources.GetResourceInfo(count, &type, &id, &name, &size))
		count++;
	EXPECT_EQ(count, 14);
	ASSERT_TRUE(resources.GetResourceInfo(0, &type, &id, &name, &size));
	EXPECT_EQ(type, (type_code)'MIMS');
	EXPECT_EQ(id, 1);
	EXPECT_STREQ(name, "BEOS:APP_SIG");
	EXPECT_FALSE(resources.GetResourceInfo(-1, &type, &id, &name, &size));

	// The n-th resource of one type.
	ASSERT_TRUE(resources.GetResourceInfo('CSTR', 2, &id, &name, &size));
	EXPECT_EQ(id, 1003);
	EXPECT_STREQ(name, "") << "a resource without a name reports an empty one";
	EXPECT_EQ(size, strlen("Start Media Server") + 1);
	EXPECT_FALSE(resources.GetResourceInfo('CSTR', 5, &id, &name, &size));

	ASSERT_TRUE(resources.GetResourceInfo('RAWT', 7, &name, &size));
	EXPECT_STREQ(name, "raw");
	EXPECT_EQ(size, 5u);
	ASSERT_TRUE(resources.GetResourceInfo('RAWT', "payload", &id, &size));
	EXPECT_EQ(id, 8);
	EXPECT_FALSE(resources.GetResourceInfo('RAWT', "nothing", &id, &size));
	// Id 7 exists, but under RAWT, so the type has to take part in the match.
	EXPECT_FALSE(resources.GetResourceInfo('CSTR', 7, &name, &size)) << "type and id together";

	// The pointer from LoadResource() serves as a key to find the resource it belongs to. The
	// address of a local variable, tried last, belongs to none.
	const void* data = resources.LoadResource('APPF', 1, nullptr);
	ASSERT_TRUE(resources.GetResourceInfo(data, &type, &id, &size, &name));
	EXPECT_EQ(type, (type_code)'APPF');
	EXPECT_STREQ(name, "BEOS:APP_FLAGS");
	EXPECT_FALSE(resources.GetResourceInfo(&count, &type, &id, &size, &name));
}


TEST(ResourcesTest, CopiesAndPartialReads)
{
	const BResources& resources = *AppResources();

	size_t size = 0;
	// FindResource() returns a copy that the caller frees, which is why its address must differ
	// from that of LoadResource(). The size 9 is the eight characters with their spaces plus the
	// NUL.
	char* copy = (char*)resources.FindResource('CSTR', 1002, &size);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(size, 9u);
	EXPECT_STREQ(copy, "  Quit  ");
	EXPECT_NE((const void*)copy, resources.LoadResource('CSTR', 1002, nullptr));
	free(copy);
	copy = (char*)resources.FindResource('MIMS', "BEOS:APP_SIG", &size);
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy, "application/x-vnd.vix2-resource-tests");
	free(copy);
	EXPECT_EQ(resources.FindResource('CSTR', 4711, &size), nullptr);

	uint8 bytes[8];
	// The fill pattern makes untouched bytes visible. Resource 7 holds 00 01 fe ff 7f, so reading
	// 8 bytes from offset 2 copies only three, and the fourth byte must still be 0xaa.
	memset(bytes, 0xaa, sizeof(bytes));
	EXPECT_EQ(resources.ReadResource('RAWT', 7, bytes, 2, sizeof(bytes)), B_OK);
	const uint8 tail[] = { 0xfe, 0xff, 0x7f, 0xaa };
	EXPECT_EQ(memcmp(bytes, tail, sizeof(tail)), 0) << "only what the resource holds";
	// Offset 5 equals the size and is a valid read of nothing. Offset 6 is past the end and is
	// refused, as is a negative one.
	EXPECT_EQ(resources.ReadResource('RAWT', 7, bytes, 5, 4), B_OK) << "its very end";
	EXPECT_EQ(resources.ReadResource('RAWT', 7, bytes, 6, 1), B_BAD_VALUE);
	EXPECT_EQ(resources.ReadResource('RAWT', 7, bytes, -1, 1), B_BAD_VALUE);
	EXPECT_EQ(resources.ReadResource('RAWT', 70, bytes, 0, 1), B_ENTRY_NOT_FOUND);
}


struct FileCase {
	const char* what;
	// An owning string, because some paths are temporaries joined while the table is built and a
	// plain pointer to them would dangle.
	std::string path;
	status_t expected;
};


TEST(ResourcesTest, FilesWithoutResources)
{
	TemporaryFolder folder;
	// The folder has to outlive the table, since two of the cases use files or paths inside it.
	const FileCase cases[] = {
		{ "an executable without the section", COMPILER_PATH, B_NAME_NOT_FOUND },
		{ "a text file", SOURCE_FOLDER "/TestResources.rdef", B_NOT_AN_EXECUTABLE },
		{ "an empty file", folder.Write("empty", ""), B_NOT_AN_EXECUTABLE },
		{ "a folder", folder.Path(), B_IS_A_DIRECTORY },
		{ "a missing file", folder.Path() + "/missing", B_ENTRY_NOT_FOUND },
		{ "an empty path", "", B_BAD_VALUE },
	};
	for (const FileCase& test : cases) {
		SCOPED_TRACE(test.what);
		BResources resources(test.path.c_str());
		EXPECT_EQ(resources.InitCheck(), test.expected);
		// After a failed open the object can still be asked, and the lookups report nothing found.
		EXPECT_FALSE(resources.HasResource('CSTR', 1001));
		EXPECT_EQ(resources.LoadResource('CSTR', 1001, nullptr), nullptr);
		EXPECT_FALSE(resources.GetResourceInfo(0, nullptr, nullptr, nullptr, nullptr));

		version_info info;
		// Here it matters only that no version is reported, so the exact status is left open.
		EXPECT_NE(ReadVersionInfo(test.path.c_str(), B_APP_VERSION_KIND, &info), B_OK);
	}

	BResources resources;
	// The cast selects the form that takes a file. A null file is a bad argument, while an
	// existing BFile that was never opened gives B_NO_INIT.
	EXPECT_EQ(resources.SetTo((BFile*)nullptr), B_BAD_VALUE);
	BFile unset;
	EXPECT_EQ(resources.SetTo(&unset), B_NO_INIT);
}
