/*
 * Checks the byte form of messages: its exact layout, and that damaged input is refused with an
 * error and not half read. A small two-field message with known offsets serves as the template.
 * Tests patch single values in it, copy the result into a buffer of exactly its size and expect
 * Unflatten() to return B_BAD_DATA. Further tests cut a richer message at every length, hide
 * garbage in a nested message and round-trip an empty one.
 */
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>


namespace {

// "a": one int32 (fixed size), "s": one string (variable size). The layout
// below follows the flattened form the message header documents.
std::string
SmallFlattened()
{
	BMessage message('smal');
	message.AddInt32("a", 42);
	message.AddString("s", "hi");
	std::string buffer(message.FlattenedSize(), '\0');
	// EXPECT is used because ASSERT cannot appear in a function that returns a value.
	EXPECT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);
	return buffer;
}


// Offsets into the bytes of SmallFlattened(). The header takes 24 bytes, and each field has 12
// bytes before its name. The first name is one byte at 36, its item size is at 37, and the int32
// fills 41 to 44, so the second field starts at 45. Its name is at 57 and its item size at 58, and
// "hi" with its NUL fills 62 to 64, giving 65 in all. Any change to the template message moves
// these numbers.
enum {
	kSizeOffset = 4,
	kSpecifierOffset = 12,
	kFieldCountOffset = 16,
	kReservedOffset = 20,
	kFirstType = 24,
	kFirstCount = 28,
	kFirstNameLength = 32,
	kFirstFlags = 34,
	kFirstName = 36,
	kFirstItemSize = 37,
	kSecondType = 45,
	kSecondCount = 49,
	kSecondName = 57,
	kSecondItemSize = 58,
	kSecondLastByte = 64,
	kSmallSize = 65
};


void
Put32(std::string& buffer, size_t offset, uint32 value)
{
	// Offsets such as 37 are not aligned for a uint32, so the value is copied bytewise, in the
	// byte order of the host.
	memcpy(&buffer[offset], &value, 4);
}


void
Put16(std::string& buffer, size_t offset, uint16 value)
{
	memcpy(&buffer[offset], &value, 2);
}


status_t
Unflatten(const std::string& buffer)
{
	// Starts with contents of its own, so that a refusal which had already overwritten something
	// would show.
	BMessage message('keep');
	message.AddInt32("old", 1);
	status_t status = message.Unflatten(buffer.data(), buffer.size());
	if (status != B_OK) {
		// A refused buffer leaves the message as it was.
		EXPECT_EQ(message.what, (uint32)'keep');
		EXPECT_TRUE(message.HasInt32("old"));
	}
	return status;
}

}


TEST(MessageFlatTest, LayoutIsAsDocumented)
{
	std::string buffer = SmallFlattened();
	ASSERT_EQ(buffer.size(), (size_t)kSmallSize);
	EXPECT_EQ(buffer.substr(0, 4), "V2MF");
	EXPECT_EQ(buffer[kFirstName], 'a');
	EXPECT_EQ(buffer[kSecondName], 's');
	EXPECT_EQ(buffer[kSecondLastByte], '\0');
	EXPECT_EQ(Unflatten(buffer), B_OK);
}


TEST(MessageFlatTest, EveryTruncationIsRefused)
{
	// Mixes fixed, variable, repeated, nested and specifier data, so the cuts fall inside each
	// kind of record.
	BMessage message('full');
	message.AddInt32("int", 1);
	message.AddString("text", "some words");
	message.AddString("text", "more");
	message.AddRect("rect", BRect(1, 2, 3, 4));
	BMessage inner('innr');
	inner.AddBool("flag", true);
	message.AddMessage("inner", &inner);
	message.AddSpecifier("Property");
	std::string buffer(message.FlattenedSize(), '\0');
	ASSERT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);

	// Begins with no bytes at all and stops one short of the full size, the only length that would
	// be accepted.
	for (size_t length = 0; length < buffer.size(); length++) {
		SCOPED_TRACE(length);
		// A copy of exactly this length, so that ASan sees any over-read.
		std::unique_ptr<char[]> truncated(new char[length]);
		memcpy(truncated.get(), buffer.data(), length);
		BMessage target;
		EXPECT_EQ(target.Unflatten(truncated.get(), length), B_BAD_DATA);
	}
	BMessage target;
	EXPECT_EQ(target.Unflatten(nullptr, 10), B_BAD_VALUE);
	EXPECT_EQ(target.Unflatten(buffer.data(), -1), B_BAD_VALUE);
}


TEST(MessageFlatTest, CorruptFieldsAreRefused)
{
	// Each entry damages one thing in a fresh template whose real length stays 65. The huge
	// numbers aim at overflow in size sums: 0x40000000 items of 4 bytes make 2^32, which is 0 in
	// 32 bits, so a check done in that width would let them pass.
	struct Case {
		const char* label;
		std::function<void(std::string&)> corrupt;
	} cases[] = {
		{ "wrong magic", [](std::string& b) { b[0] = 'X'; } },
		{ "size larger than the data",
			[](std::string& b) { Put32(b, kSizeOffset, kSmallSize + 1); } },
		{ "size smaller than the data",
			[](std::string& b) { Put32(b, kSizeOffset, kSmallSize - 1); } },
		{ "reserved header word", [](std::string& b) { Put32(b, kReservedOffset, 1); } },
		{ "huge field count", [](std::string& b) { Put32(b, kFieldCountOffset, 0xffffffff); } },
		{ "one field too many", [](std::string& b) { Put32(b, kFieldCountOffset, 3); } },
		{ "one field too few (bytes left over)",
			[](std::string& b) { Put32(b, kFieldCountOffset, 1); } },
		{ "zero item count", [](std::string& b) { Put32(b, kFirstCount, 0); } },
		{ "huge item count, fixed", [](std::string& b) { Put32(b, kFirstCount, 0x40000000); } },
		{ "huge item count, variable", [](std::string& b) { Put32(b, kSecondCount, 0xffffffff); } },
		{ "huge fixed item size", [](std::string& b) { Put32(b, kFirstItemSize, 0xfffffffc); } },
		{ "huge variable item size",
			[](std::string& b) { Put32(b, kSecondItemSize, 0x7fffffff); } },
		{ "zero item size", [](std::string& b) { Put32(b, kFirstItemSize, 0); } },
		{ "huge name length", [](std::string& b) { Put16(b, kFirstNameLength, 0xffff); } },
		{ "NUL inside a name", [](std::string& b) { b[kFirstName] = '\0'; } },
		{ "unknown flag bits", [](std::string& b) { b[kFirstFlags] = 0x81; } },
		{ "int32 turned into int16", [](std::string& b) { Put32(b, kFirstType, B_INT16_TYPE); } },
		{ "int32 turned into rect", [](std::string& b) { Put32(b, kFirstType, B_RECT_TYPE); } },
		{ "string turned into int64", [](std::string& b) { Put32(b, kSecondType, B_INT64_TYPE); } },
		{ "wildcard type code", [](std::string& b) { Put32(b, kFirstType, B_ANY_TYPE); } },
		{ "string without its NUL", [](std::string& b) { b[kSecondLastByte] = '!'; } },
		{ "duplicate names", [](std::string& b) { b[kSecondName] = 'a'; } },
		{ "current specifier without specifiers",
			[](std::string& b) { Put32(b, kSpecifierOffset, 0); } },
		{ "current specifier below -1",
			[](std::string& b) { Put32(b, kSpecifierOffset, (uint32)-5); } },
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.label);
		std::string buffer = SmallFlattened();
		test.corrupt(buffer);
		// A std::string keeps a terminator after its data, which could hide a read one byte too
		// far. The vector has exactly the bytes of the message.
		std::vector<char> exact(buffer.begin(), buffer.end());
		BMessage message;
		EXPECT_EQ(message.Unflatten(exact.data(), exact.size()), B_BAD_DATA);
	}
}


TEST(MessageFlatTest, NestedGarbageIsRefusedWhenRead)
{
	// A raw item that claims to be a message is only looked into on demand.
	BMessage message;
	const char garbage[] = "V2MF but not really a message";
	ASSERT_EQ(message.AddData("inner", B_MESSAGE_TYPE, garbage, sizeof(garbage), false), B_OK);
	std::string buffer(message.FlattenedSize(), '\0');
	ASSERT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(buffer.data(), buffer.size()), B_OK);
	BMessage inner;
	// Unflatten() accepted the outer message because the item's own sizes are right. The contents
	// are parsed only here, and fail here.
	EXPECT_EQ(copy.FindMessage("inner", &inner), B_BAD_DATA);
	// Nothing is compared. Printing must simply get past the unreadable item.
	copy.PrintToStream();
}


TEST(MessageFlatTest, FlattenNeedsRoomAndAnEmptyMessageRoundTrips)
{
	BMessage empty;
	ASSERT_EQ(empty.FlattenedSize(), 24);
	// One byte less than the 24 an empty message needs.
	char small[23];
	EXPECT_EQ(empty.Flatten(small, sizeof(small)), B_BAD_VALUE);
	char exact[24];
	ASSERT_EQ(empty.Flatten(exact, sizeof(exact)), B_OK);
	// The old code and field must both disappear, so success has to replace the contents and not
	// add to them.
	BMessage copy('full');
	copy.AddInt32("x", 1);
	ASSERT_EQ(copy.Unflatten(exact, sizeof(exact)), B_OK);
	EXPECT_EQ(copy.what, 0u);
	EXPECT_TRUE(copy.IsEmpty());
}
