/*
 * Checks the compiled table format by writing tables with ResourceTableWriter and reading them
 * back with ResourceTable. SampleTable supplies a valid table of two entries, one with a name and
 * one without, and Field and SetField reach into its bytes to break single fields. A refused table
 * must report B_BAD_DATA and also stay empty, so that no lookup can return an entry from damaged
 * bytes.
 */
#include <string.h>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "ResourceTable.h"
#include "ResourceTableWriter.h"

using BPrivate::ResourceTable;

namespace {

// Offsets of the fields that the corruptions below change.
const size_t kCount = 8;
// The header takes 16 bytes and an index entry 24, so the second entry starts at 16 + 24 = 40 and
// the index of the sample ends at 64. The four offsets after the entries are relative to an entry,
// whose type is at 0 and id at 4.
const size_t kTableSize = 12;
const size_t kFirstEntry = 16;
const size_t kSecondEntry = 40;
const size_t kNameOffset = 8;
const size_t kNameLength = 12;
const size_t kDataOffset = 16;
const size_t kDataSize = 20;


// The order matters: the corruptions expect the named resource in the first entry and the nameless
// one in the second. The size 6 counts the NUL of "hello".
std::vector<uint8>
SampleTable()
{
	ResourceTableWriter writer;
	writer.AddResource('CSTR', 1001, "greeting", "hello", 6);
	writer.AddResource('RAWT', -7, nullptr, "\x01\x02\x03", 3);
	std::vector<uint8> bytes;
	EXPECT_EQ(writer.Flatten(bytes), B_OK);
	return bytes;
}


uint32
Field(const std::vector<uint8>& bytes, size_t offset)
{
	return ResourceTable::ReadUInt32(bytes.data() + offset);
}


void
SetField(std::vector<uint8>& bytes, size_t offset, uint32 value)
{
	ResourceTable::WriteUInt32(bytes.data() + offset, value);
}

}


TEST(ResourceTableTest, WrittenTableReadsBack)
{
	ResourceTable table;
	ASSERT_EQ(table.SetTo(SampleTable()), B_OK);
	ASSERT_EQ(table.CountEntries(), 2);

	const ResourceTable::Entry* greeting = table.Find('CSTR', 1001);
	ASSERT_NE(greeting, nullptr);
	EXPECT_STREQ(greeting->name, "greeting");
	EXPECT_EQ(greeting->size, 6u);
	EXPECT_STREQ((const char*)greeting->data, "hello");
	// Compares pointers, not contents: the lookups by name and by data must lead to the same entry
	// as the one by type and id.
	EXPECT_EQ(table.Find('CSTR', "greeting"), greeting);
	EXPECT_EQ(table.FindByData(greeting->data), greeting);
	EXPECT_EQ((uintptr_t)greeting->data % ResourceTable::kDataAlignment, 0u);

	const ResourceTable::Entry* raw = table.EntryAt(1);
	ASSERT_NE(raw, nullptr);
	EXPECT_EQ(raw->id, -7);
	EXPECT_EQ(raw->name, nullptr);
	EXPECT_EQ(memcmp(raw->data, "\x01\x02\x03", 3), 0);
	EXPECT_EQ(table.Find('RAWT', -7), raw);
	EXPECT_EQ(table.Find('RAWT', 7), nullptr);
	// The raw entry has a null name, yet searching for a null name must find nothing.
	EXPECT_EQ(table.Find('CSTR', (const char*)nullptr), nullptr);
}


TEST(ResourceTableTest, EmptyTableAndTrailingBytes)
{
	ResourceTableWriter writer;
	std::vector<uint8> bytes;
	ASSERT_EQ(writer.Flatten(bytes), B_OK);
	EXPECT_EQ(bytes.size(), ResourceTable::kHeaderSize);
	ResourceTable table;
	ASSERT_EQ(table.SetTo(std::vector<uint8>(bytes)), B_OK);
	EXPECT_EQ(table.CountEntries(), 0);

	// A section may be padded past the table's own size.
	bytes = SampleTable();
	// The size field in the header still holds the old length, so the reader has to stop there and
	// ignore the 13 extra bytes.
	bytes.resize(bytes.size() + 13, 0xee);
	EXPECT_EQ(table.SetTo(std::move(bytes)), B_OK);
	EXPECT_EQ(table.CountEntries(), 2);
}


TEST(ResourceTableTest, WriterRefusesDuplicates)
{
	ResourceTableWriter writer;
	writer.AddResource('CSTR', 1, nullptr, "a", 2);
	writer.AddResource('CSTR', 1, nullptr, "b", 2);
	std::vector<uint8> bytes;
	// The clash shows up when the table is flattened. The writer answers B_BAD_VALUE for bad
	// input, while the reader calls the same clash in a finished table B_BAD_DATA.
	EXPECT_EQ(writer.Flatten(bytes), B_BAD_VALUE);
}


TEST(ResourceTableTest, EveryTruncationIsRefused)
{
	std::vector<uint8> whole = SampleTable();
	for (size_t length = 0; length < whole.size(); length++) {
		SCOPED_TRACE(length);
		ResourceTable table;
		// An exact-size copy, so that ASan sees any read past its end.
		EXPECT_EQ(
			table.SetTo(std::vector<uint8>(whole.begin(), whole.begin() + length)), B_BAD_DATA);
		// Length 0 and cuts within the header are covered too, where not even the size field can
		// be read.
		EXPECT_EQ(table.CountEntries(), 0);
	}
}


struct Corruption {
	const char* what;
	std::function<void(std::vector<uint8>&)> apply;
};


TEST(ResourceTableTest, CorruptionsAreRefused)
{
	// Each change leaves the rest of the sample valid, so one check at a time is put to the test.
	// The index entry size, 24 in a valid table, is set to 20. A data offset of 20 lies within the
	// first index entry, and a name offset of 4 within the header.
	const Corruption corruptions[] = {
		{ "bad magic", [](auto& bytes) { bytes[0] ^= 0x20; } },
		{ "unknown version", [](auto& bytes) { bytes[4] = 2; } },
		{ "other index entry size", [](auto& bytes) { bytes[6] = 20; } },
		{ "huge count", [](auto& bytes) { SetField(bytes, kCount, 0xffffffff); } },
		{ "one entry more than the table holds",
			[](auto& bytes) {
				// Takes the largest count that fits the whole table and adds one. With a table of
				// 100 bytes that is (100 - 16) / 24 + 1 = 4, whose index would end at 112.
				SetField(bytes, kCount, (Field(bytes, kTableSize) - 16) / 24 + 1);
			} },
		{ "table size past the bytes",
			[](auto& bytes) { SetField(bytes, kTableSize, bytes.size() + 1); } },
		{ "table size below the header", [](auto& bytes) { SetField(bytes, kTableSize, 8); } },
		{ "table size cuts the data",
			[](auto& bytes) { SetField(bytes, kTableSize, bytes.size() - 1); } },
		{ "data offset past the end",
			[](auto& bytes) { SetField(bytes, kFirstEntry + kDataOffset, bytes.size() + 1); } },
		{ "data size past the end",
			[](auto& bytes) { SetField(bytes, kFirstEntry + kDataSize, bytes.size()); } },
		{ "data offset and size wrap around",
			[](auto& bytes) {
				// In 32 bits 0xfffffff0 + 0x20 wraps to 0x10, which a check of the sum alone would
				// accept.
				SetField(bytes, kSecondEntry + kDataOffset, 0xfffffff0);
				SetField(bytes, kSecondEntry + kDataSize, 0x20);
			} },
		{ "data inside the index",
			[](auto& bytes) { SetField(bytes, kSecondEntry + kDataOffset, 20); } },
		{ "name offset past the end",
			[](auto& bytes) { SetField(bytes, kFirstEntry + kNameOffset, 0x7fffffff); } },
		{ "name inside the header",
			[](auto& bytes) { SetField(bytes, kFirstEntry + kNameOffset, 4); } },
		{ "name length past the end",
			[](auto& bytes) { SetField(bytes, kFirstEntry + kNameLength, 0xffffffff); } },
		{ "name without its NUL",
			[](auto& bytes) {
				// The stored length leaves out the NUL, so name offset plus length is the
				// terminator's place, 8 bytes after the start of "greeting".
				size_t name = Field(bytes, kFirstEntry + kNameOffset);
				bytes[name + Field(bytes, kFirstEntry + kNameLength)] = 'x';
			} },
		{ "name with a NUL inside",
			[](auto& bytes) { bytes[Field(bytes, kFirstEntry + kNameOffset) + 2] = '\0'; } },
		{ "length of an absent name",
			[](auto& bytes) { SetField(bytes, kSecondEntry + kNameLength, 3); } },
		{ "two resources with one type and id",
			[](auto& bytes) {
				// Copies type and id, the two fields that must be unique together, from the first
				// entry to the second.
				SetField(bytes, kSecondEntry, Field(bytes, kFirstEntry));
				SetField(bytes, kSecondEntry + 4, Field(bytes, kFirstEntry + 4));
			} },
	};

	for (const Corruption& corruption : corruptions) {
		SCOPED_TRACE(corruption.what);
		std::vector<uint8> bytes = SampleTable();
		corruption.apply(bytes);
		ResourceTable table;
		// The vector is moved from here, so only the table may be asked afterwards.
		EXPECT_EQ(table.SetTo(std::move(bytes)), B_BAD_DATA);
		EXPECT_EQ(table.CountEntries(), 0);
		EXPECT_EQ(table.Find('CSTR', 1001), nullptr);
	}
}
