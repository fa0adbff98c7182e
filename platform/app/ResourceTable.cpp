/*
 * Parses a resource table held in memory and answers lookups in it without copying names or data.
 * SetTo() takes the bytes over and _Parse() checks them while building fEntries, whose pointers
 * lead into fBytes, and fSorted, which orders the entries for the search by type and id. Entries
 * and their pointers therefore end with the next SetTo() or Unset().
 */
#include "ResourceTable.h"

#include <string.h>

#include <algorithm>
#include <utility>


namespace BPrivate {

ResourceTable::ResourceTable()
{
}


status_t
ResourceTable::SetTo(std::vector<uint8>&& bytes)
{
	fBytes = std::move(bytes);
	fEntries.clear();
	fSorted.clear();

	// A failed parse can leave some entries behind, so everything is cleared again.
	status_t status = _Parse();
	if (status != B_OK)
		Unset();
	return status;
}


void
ResourceTable::Unset()
{
	fBytes.clear();
	fBytes.shrink_to_fit();
	fEntries.clear();
	fSorted.clear();
}


int32
ResourceTable::CountEntries() const
{
	return (int32)fEntries.size();
}


const ResourceTable::Entry*
ResourceTable::EntryAt(int32 index) const
{
	if (index < 0 || (size_t)index >= fEntries.size())
		return nullptr;
	return &fEntries[index];
}


const ResourceTable::Entry*
ResourceTable::Find(type_code type, int32 id) const
{
	// Binary search for the first entry not below the pair. The 0 is a dummy, since the lambda
	// captures what is sought.
	auto found = std::lower_bound(fSorted.begin(), fSorted.end(), 0,
		[this, type, id](uint32 index, int) { return _Less(fEntries[index], type, id); });
	if (found == fSorted.end())
		return nullptr;
	const Entry& entry = fEntries[*found];
	return entry.type == type && entry.id == id ? &entry : nullptr;
}


const ResourceTable::Entry*
ResourceTable::Find(type_code type, const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// Names are not checked for duplicates; the first match in index order wins.
	for (const Entry& entry : fEntries) {
		if (entry.type == type && entry.name != nullptr && strcmp(entry.name, name) == 0)
			return &entry;
	}
	return nullptr;
}


const ResourceTable::Entry*
ResourceTable::FindByData(const void* data) const
{
	if (data == nullptr)
		return nullptr;
	for (const Entry& entry : fEntries) {
		// Entries may share a data address, for instance when one is empty; the first in index
		// order is returned.
		if (entry.data == data)
			return &entry;
	}
	return nullptr;
}


uint16
ResourceTable::ReadUInt16(const uint8* bytes)
{
	return (uint16)(bytes[0] | bytes[1] << 8);
}


uint32
ResourceTable::ReadUInt32(const uint8* bytes)
{
	return (uint32)bytes[0] | (uint32)bytes[1] << 8 | (uint32)bytes[2] << 16
		| (uint32)bytes[3] << 24;
}


void
ResourceTable::WriteUInt16(uint8* bytes, uint16 value)
{
	bytes[0] = (uint8)value;
	bytes[1] = (uint8)(value >> 8);
}


void
ResourceTable::WriteUInt32(uint8* bytes, uint32 value)
{
	// Lowest byte first: 300 is written as 0x2C, 0x01, 0, 0.
	for (int i = 0; i < 4; i++)
		bytes[i] = (uint8)(value >> (8 * i));
}


bool
ResourceTable::_Less(const Entry& entry, type_code type, int32 id)
{
	// Ids compare as signed numbers, so -1 comes before 0 within a type.
	return entry.type != type ? entry.type < type : entry.id < id;
}


status_t
ResourceTable::_Parse()
{
	const uint8* base = fBytes.data();
	// The size has to be known to cover the header before any field is read.
	if (fBytes.size() < kHeaderSize || fBytes.size() > kMaxTableSize)
		return B_BAD_DATA;
	if (ReadUInt32(base) != kMagic || ReadUInt16(base + 4) != kFormatVersion
		|| ReadUInt16(base + 6) != kIndexEntrySize)
		return B_BAD_DATA;

	// All arithmetic below is in 64 bits, where no sum of two 32-bit fields
	// can wrap.
	uint64 count = ReadUInt32(base + 8);
	uint64 tableSize = ReadUInt32(base + 12);
	if (tableSize < kHeaderSize || tableSize > fBytes.size())
		return B_BAD_DATA;
	// Bounds count before it sizes the reservation below. A table of 64 bytes has room for (64 -
	// 16) / 24 = 2 entries, and its index then ends at 16 + 2 * 24 = 64.
	if (count > (tableSize - kHeaderSize) / kIndexEntrySize)
		return B_BAD_DATA;
	uint64 indexEnd = kHeaderSize + count * kIndexEntrySize;

	fEntries.reserve(count);
	for (uint64 i = 0; i < count; i++) {
		const uint8* record = base + kHeaderSize + i * kIndexEntrySize;
		uint64 nameOffset = ReadUInt32(record + 8);
		uint64 nameLength = ReadUInt32(record + 12);
		uint64 dataOffset = ReadUInt32(record + 16);
		uint64 dataSize = ReadUInt32(record + 20);

		Entry entry;
		entry.type = ReadUInt32(record);
		entry.id = (int32)ReadUInt32(record + 4);
		entry.name = nullptr;

		// Offset 0 lies in the header, where no name can be, so it is free to mean "no name".
		if (nameOffset == 0) {
			if (nameLength != 0)
				return B_BAD_DATA;
		} else {
			// The extra byte is the NUL: a name of 3 bytes at offset 64 needs a table of at least
			// 68.
			if (nameOffset < indexEnd || nameOffset + nameLength + 1 > tableSize)
				return B_BAD_DATA;
			const char* name = (const char*)base + nameOffset;
			if (name[nameLength] != '\0' || memchr(name, '\0', nameLength) != nullptr)
				return B_BAD_DATA;
			entry.name = name;
		}

		// Empty data may begin exactly at the end of the table.
		if (dataOffset < indexEnd || dataOffset + dataSize > tableSize)
			return B_BAD_DATA;
		entry.data = base + dataOffset;
		entry.size = dataSize;

		fEntries.push_back(entry);
	}

	// Sorted by type and id for lookups; a sorted run also shows duplicates
	// without a quadratic search through a table of a million entries.
	fSorted.resize(fEntries.size());
	for (size_t i = 0; i < fSorted.size(); i++)
		fSorted[i] = (uint32)i;
	std::sort(fSorted.begin(), fSorted.end(), [this](uint32 a, uint32 b) {
		return _Less(fEntries[a], fEntries[b].type, fEntries[b].id);
	});
	// After sorting, equal pairs are neighbours, so comparing each entry with the one before it
	// finds every duplicate.
	for (size_t i = 1; i < fSorted.size(); i++) {
		const Entry& previous = fEntries[fSorted[i - 1]];
		const Entry& current = fEntries[fSorted[i]];
		if (previous.type == current.type && previous.id == current.id)
			return B_BAD_DATA;
	}
	return B_OK;
}

}
