/*
 * Checks BString's construction, editing, searching, comparison and buffer access. Edits and
 * searches are tables of named cases, each giving a call and its expected result. Offsets and
 * lengths count bytes, and the edit cases show them being cut to the text instead of failing.
 * Searches are stricter: a negative offset or a null pattern is an error of its own, distinct from
 * finding nothing.
 */
#include <string.h>

#include <functional>

#include <gtest/gtest.h>

#include <String.h>


TEST(StringTest, ConstructionNeverGivesNull)
{
	EXPECT_STREQ("", BString().String());
	EXPECT_STREQ("", BString(nullptr).String());
	// A null text counts as empty even with a length given, so nothing may be read through it.
	EXPECT_STREQ("", BString(nullptr, 5).String());
	EXPECT_STREQ("abc", BString("abcdef", 3).String());
	EXPECT_STREQ("ab", BString("ab", 10).String());
	EXPECT_STREQ("", BString("abc", -1).String());
	EXPECT_EQ(3, BString("abc").Length());

	BString moved("moved");
	BString target(std::move(moved));
	EXPECT_STREQ("moved", target.String());
	// A moved-from string must stay usable and be empty, not null.
	EXPECT_STREQ("", moved.String());
	// The two bytes \xc3\xa9 form one UTF-8 character, so these four bytes count as three
	// characters.
	EXPECT_EQ(3, BString("h\xc3\xa9!").CountChars());
}


TEST(StringTest, EditsCutOffsetsAndLengthsToTheString)
{
	struct Case {
		const char* name;
		const char* start;
		std::function<void(BString&)> edit;
		const char* expected;
	};
	// Insert("xbcdx", 1, 3, 1) skips one byte, takes three and puts them at offset 1. Remove(-1,
	// 3) covers offsets -1, 0 and 1, of which only the last two exist, so "ab" goes. Where a
	// string is its own source, the text must be read before the buffer it lives in changes.
	// ReplaceAll("X", "XX") must not search what it has just put in, or it would never end.
	const Case cases[] = {
		{ "append", "ab", [](BString& s) { s.Append("cdef", 2); }, "abcd" },
		{ "append more than there is", "ab", [](BString& s) { s.Append("c", 9); }, "abc" },
		{ "append chars", "ab", [](BString& s) { s.Append('x', 3); }, "abxxx" },
		{ "append itself", "ab", [](BString& s) { s.Append(s); }, "abab" },
		{ "prepend", "cd", [](BString& s) { s.Prepend("ab"); }, "abcd" },
		{ "prepend part", "cd", [](BString& s) { s.Prepend(BString("xyz"), 1); }, "xcd" },
		{ "insert", "ad", [](BString& s) { s.Insert("bc", 1); }, "abcd" },
		{ "insert past the end", "ab", [](BString& s) { s.Insert("c", 10); }, "abc" },
		{ "insert before the start", "bc", [](BString& s) { s.Insert("a", -4); }, "abc" },
		{ "insert part", "ae", [](BString& s) { s.Insert("xbcdx", 1, 3, 1); }, "abcde" },
		{ "insert own text", "ab", [](BString& s) { s.Insert(s.String(), 1); }, "aabb" },
		{ "insert chars", "ab", [](BString& s) { s.Insert('-', 2, 1); }, "a--b" },
		{ "truncate", "abcdef", [](BString& s) { s.Truncate(2); }, "ab" },
		{ "truncate longer", "ab", [](BString& s) { s.Truncate(10); }, "ab" },
		{ "truncate negative", "ab", [](BString& s) { s.Truncate(-1); }, "" },
		{ "remove", "abcdef", [](BString& s) { s.Remove(1, 2); }, "adef" },
		{ "remove past the end", "abcdef", [](BString& s) { s.Remove(4, 100); }, "abcd" },
		{ "remove from before the start", "abcdef", [](BString& s) { s.Remove(-1, 3); }, "cdef" },
		{ "remove beyond", "abc", [](BString& s) { s.Remove(5, 1); }, "abc" },
		{ "remove first", "a-b-c", [](BString& s) { s.RemoveFirst("-"); }, "ab-c" },
		{ "remove last", "a-b-c", [](BString& s) { s.RemoveLast("-"); }, "a-bc" },
		{ "remove all", "a--b--c", [](BString& s) { s.RemoveAll("--"); }, "abc" },
		{ "remove all of nothing", "abc", [](BString& s) { s.RemoveAll(""); }, "abc" },
		{ "remove set", "a,b;c", [](BString& s) { s.RemoveSet(",;"); }, "abc" },
		{ "replace first", "aXbXc", [](BString& s) { s.ReplaceFirst("X", "--"); }, "a--bXc" },
		{ "replace last", "aXbXc", [](BString& s) { s.ReplaceLast("X", ""); }, "aXbc" },
		{ "replace all, growing", "aXbX", [](BString& s) { s.ReplaceAll("X", "XX"); }, "aXXbXX" },
		{ "replace all from offset", "XaXbX", [](BString& s) { s.ReplaceAll("X", "_", 1); },
			"Xa_b_" },
		{ "replace counted", "XXXX", [](BString& s) { s.Replace("X", "y", 2); }, "yyXX" },
		{ "replace all ignoring case", "aXbx", [](BString& s) { s.IReplaceAll("x", "-"); },
			"a-b-" },
		{ "replace chars", "a.b.c", [](BString& s) { s.ReplaceAll('.', '/'); }, "a/b/c" },
		{ "replace first char", "a.b.c", [](BString& s) { s.ReplaceFirst('.', '/'); }, "a/b.c" },
		{ "replace last char", "a.b.c", [](BString& s) { s.ReplaceLast('.', '/'); }, "a.b/c" },
		{ "lower", "MiXeD 1", [](BString& s) { s.ToLower(); }, "mixed 1" },
		{ "upper", "MiXeD 1", [](BString& s) { s.ToUpper(); }, "MIXED 1" },
		{ "capitalize", "hELLO wORLD", [](BString& s) { s.Capitalize(); }, "Hello world" },
		{ "capitalize words", "hELLO wORLD", [](BString& s) { s.CapitalizeEachWord(); },
			"Hello World" },
		{ "trim", "  \tab c\n ", [](BString& s) { s.Trim(); }, "ab c" },
		{ "adopt", "old",
			[](BString& s) {
				BString other("new");
				s.Adopt(other);
			},
			"new" },
		{ "set to chars", "old", [](BString& s) { s.SetTo('z', 3); }, "zzz" },
		{ "set to part of itself", "abcdef", [](BString& s) { s.SetTo(s, 3); }, "abc" },
		{ "format", "old", [](BString& s) { s.SetToFormat("%s %ld", "Vix2", 1L); }, "Vix2 1" },
		{ "stream", "",
			[](BString& s) {
				// The casts choose the overload for each integer width. The 64-bit value lies
				// outside the 32-bit range, and a float is written with two decimals.
				s << "n=" << (int32)-5 << ' ' << (uint32)7 << ' ' << (int64)-9000000000LL << ' '
				  << 1.5f << BString("!");
			},
			"n=-5 7 -9000000000 1.50!" },
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		BString string(testCase.start);
		testCase.edit(string);
		EXPECT_STREQ(testCase.expected, string.String());
		// The stored length is checked apart from the text, because a wrong one would not show in
		// String().
		EXPECT_EQ((int32)strlen(testCase.expected), string.Length());
	}
}


TEST(StringTest, FindsFirstAndLast)
{
	BString string("abcabc");
	struct Case {
		const char* name;
		// Filled in while the table is built, so all searches run before the first check.
		int32 found;
		int32 expected;
	};
	// In "abcabc" the text "bc" is at 1 and 4. FindLast() takes its offset as the end of the
	// searched part: with 5 the match at 4 would end at 6, too far, so 1 is found, while with 6 it
	// just fits. For the same reason FindLast('a', 3) passes over the 'a' at 3 and gives 0.
	const Case cases[] = {
		{ "first", string.FindFirst("bc"), 1 },
		{ "first from offset", string.FindFirst("bc", 2), 4 },
		{ "first from past the end", string.FindFirst("a", 10), B_ERROR },
		{ "first missing", string.FindFirst("x"), B_ERROR },
		{ "first char", string.FindFirst('c'), 2 },
		{ "first char from offset", string.FindFirst('c', 3), 5 },
		{ "first negative offset", string.FindFirst("a", -1), B_BAD_VALUE },
		{ "first null", string.FindFirst((const char*)nullptr), B_BAD_VALUE },
		{ "last", string.FindLast("bc"), 4 },
		{ "last wholly before offset", string.FindLast("bc", 5), 1 },
		{ "last ending at offset", string.FindLast("bc", 6), 4 },
		{ "last before start", string.FindLast("a", 0), B_ERROR },
		{ "last char", string.FindLast('a'), 3 },
		{ "last char before offset", string.FindLast('a', 3), 0 },
		{ "first ignoring case", string.IFindFirst("CA"), 2 },
		{ "last ignoring case", string.IFindLast("AB"), 3 },
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		EXPECT_EQ(testCase.expected, testCase.found);
	}
}


TEST(StringTest, ComparesAsCStrings)
{
	BString b("b");
	EXPECT_TRUE(b == "b");
	EXPECT_TRUE("b" == b);
	EXPECT_TRUE(b != "B");
	EXPECT_TRUE(BString("a") < b);
	// With the plain text on the left, this needs an operator that is not a member of BString.
	EXPECT_TRUE("a" < b);
	EXPECT_TRUE(b > "a");
	EXPECT_TRUE(b >= "b" && b <= "b");
	EXPECT_LT(BString("abc").Compare("abd"), 0);
	// Only the first two bytes are compared, and these are equal.
	EXPECT_EQ(0, BString("abc").Compare("abd", 2));
	EXPECT_EQ(0, BString("ABC").ICompare("abc"));
	EXPECT_EQ(0, ICompare(BString("x"), BString("X")));
	EXPECT_GT(Compare(BString("b"), BString("a")), 0);
	// Null compares as the empty string.
	EXPECT_TRUE(BString() == (const char*)nullptr);
}


TEST(StringTest, BytesAndBuffers)
{
	BString string("abc");
	EXPECT_EQ('a', string[0]);
	EXPECT_EQ('c', string.ByteAt(2));
	// ByteAt() answers 0 outside the text, at the end as well as before the start.
	EXPECT_EQ(0, string.ByteAt(3));
	EXPECT_EQ(0, string.ByteAt(-1));

	// The length asked for leaves out the terminating null: strcpy() writes ten digits and a null,
	// eleven bytes in all.
	char* buffer = string.LockBuffer(10);
	strcpy(buffer, "0123456789");
	// Without a length, the string measures itself up to the first null, so one must be in the
	// buffer by now.
	string.UnlockBuffer();
	EXPECT_STREQ("0123456789", string.String());
	EXPECT_EQ(10, string.Length());

	buffer = string.LockBuffer(4);
	// The buffer still holds the earlier digits, so a null at index 2 leaves "01".
	buffer[2] = '\0';
	string.UnlockBuffer();
	EXPECT_STREQ("01", string.String());
	string.LockBuffer(8);
	// A given length cuts the text there: "01" becomes "0".
	string.UnlockBuffer(1);
	EXPECT_STREQ("0", string.String());

	BString source("hello world");
	BString part;
	// Only five bytes follow offset 6, so the length 100 is cut to 5.
	source.CopyInto(part, 6, 100);
	EXPECT_STREQ("world", part.String());
	char bytes[4] = { '-', '-', '-', '-' };
	// Copying into a plain array adds no terminating null, so the last two dashes must survive.
	source.CopyInto(bytes, 1, 2);
	EXPECT_EQ(0, memcmp(bytes, "el--", 4));
	BString moved;
	// Unlike CopyInto(), this takes the bytes out of the source.
	source.MoveInto(moved, 0, 6);
	EXPECT_STREQ("hello ", moved.String());
	EXPECT_STREQ("world", source.String());
}
