#ifndef _RESOURCE_TABLE_H
#define _RESOURCE_TABLE_H

#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

// The compiled resource table, as vix2-rescompile writes it and as it is
// attached to an executable in the ELF section kResourceSectionName. Every
// number is little-endian; offsets count from the table's first byte.
//
//	header, 16 bytes
//		0	4	magic: the bytes 'V' 'X' 'R' 'S'
//		4	2	format version: 1
//		6	2	size of one index entry: 24
//		8	4	number of entries
//		12	4	size of the whole table in bytes, header included
//	index, one entry of 24 bytes per resource
//		0	4	type code
//		4	4	id (signed)
//		8	4	offset of the name, 0 when the resource has none
//		12	4	length of the name in bytes; a NUL follows it in the table
//		16	4	offset of the data
//		20	4	size of the data in bytes
//	names and data, after the index; the writer aligns data to 8 bytes
//
// Nothing in a table is trusted: SetTo() checks every count, offset and
// length against the table's size before anything is looked up, names must
// be NUL-terminated without a NUL inside, and no two resources share a type
// and an id.
class ResourceTable {
public:
	struct Entry {
		type_code type;
		int32 id;
		// Null when the resource has no name; otherwise into the table.
		const char* name;
		const uint8* data;
		size_t size;
	};

	static constexpr uint32 kMagic = 0x53525856; // "VXRS" read little-endian
	static constexpr uint16 kFormatVersion = 1;
	static constexpr size_t kHeaderSize = 16;
	static constexpr size_t kIndexEntrySize = 24;
	static constexpr size_t kDataAlignment = 8;
	// Far beyond any real table; keeps a corrupt size from becoming a huge
	// allocation before it can be checked.
	static constexpr size_t kMaxTableSize = 64 * 1024 * 1024;

	ResourceTable();

	// Takes the bytes over and checks them; on failure the table is empty.
	status_t SetTo(std::vector<uint8>&& bytes);
	void Unset();

	int32 CountEntries() const;
	const Entry* EntryAt(int32 index) const;
	const Entry* Find(type_code type, int32 id) const;
	const Entry* Find(type_code type, const char* name) const;
	// The entry whose data starts at data, as LoadResource() handed it out.
	const Entry* FindByData(const void* data) const;

	static uint16 ReadUInt16(const uint8* bytes);
	static uint32 ReadUInt32(const uint8* bytes);
	static void WriteUInt16(uint8* bytes, uint16 value);
	static void WriteUInt32(uint8* bytes, uint32 value);

private:
	static bool _Less(const Entry& entry, type_code type, int32 id);
	status_t _Parse();

	std::vector<uint8> fBytes;
	// In the order of the index, which GetResourceInfo() by index follows.
	std::vector<Entry> fEntries;
	// Indices into fEntries, sorted by type and id.
	std::vector<uint32> fSorted;
};

}

#endif
