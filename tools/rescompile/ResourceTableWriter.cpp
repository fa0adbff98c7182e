/*
 * Copies resources as they are added, then builds one table of header, index, names and data.
 * Flatten() first checks the keys and names and measures the layout, then fills a buffer of
 * exactly that size. Both passes must go through the resources in the same order, since the second
 * writes where the first reserved room.
 */
#include "ResourceTableWriter.h"

#include <string.h>

#include <algorithm>
#include <utility>

#include "ResourceTable.h"

using BPrivate::ResourceTable;


ResourceTableWriter::ResourceTableWriter()
{
}


// An empty name still counts as a name, because hasName records only whether the pointer was null.
void
ResourceTableWriter::AddResource(
	type_code type, int32 id, const char* name, const void* data, size_t size)
{
	Resource resource;
	resource.type = type;
	resource.id = id;
	resource.hasName = name != nullptr;
	if (name != nullptr)
		resource.name = name;
	const uint8* bytes = (const uint8*)data;
	resource.data.assign(bytes, bytes + size);
	fResources.push_back(std::move(resource));
}


status_t
ResourceTableWriter::Flatten(std::vector<uint8>& bytes) const
{
	std::vector<std::pair<type_code, int32>> keys;
	for (const Resource& resource : fResources) {
		if (resource.hasName && memchr(resource.name.data(), '\0', resource.name.size()) != nullptr)
			return B_BAD_VALUE;
		keys.emplace_back(resource.type, resource.id);
	}
	// Sorting the separate keys brings equal ones together, while the index keeps the order of the
	// AddResource() calls.
	std::sort(keys.begin(), keys.end());
	if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
		return B_BAD_VALUE;

	// Names follow the index, then every resource's data, aligned.
	uint64 indexEnd
		= ResourceTable::kHeaderSize + fResources.size() * ResourceTable::kIndexEntrySize;
	uint64 size = indexEnd;
	for (const Resource& resource : fResources) {
		if (resource.hasName)
			size += resource.name.size() + 1;
	}
	std::vector<uint64> dataOffsets;
	for (const Resource& resource : fResources) {
		// Rounding up this way needs a power of two: with an alignment of 8, offset 29 becomes (29
		// + 7) & ~7 = 32.
		uint64 mask = ResourceTable::kDataAlignment - 1;
		size = (size + mask) & ~mask;
		dataOffsets.push_back(size);
		size += resource.data.size();
		if (size > ResourceTable::kMaxTableSize)
			return B_BAD_DATA;
	}
	if (size > ResourceTable::kMaxTableSize)
		return B_BAD_DATA;

	// Zero filling supplies the NUL after each name, the padding before data and the empty name
	// fields of a nameless resource. The error returns come earlier, so a failed call leaves bytes
	// untouched.
	bytes.assign(size, 0);
	uint8* base = bytes.data();
	ResourceTable::WriteUInt32(base, ResourceTable::kMagic);
	ResourceTable::WriteUInt16(base + 4, ResourceTable::kFormatVersion);
	ResourceTable::WriteUInt16(base + 6, ResourceTable::kIndexEntrySize);
	ResourceTable::WriteUInt32(base + 8, (uint32)fResources.size());
	ResourceTable::WriteUInt32(base + 12, (uint32)size);

	uint64 nameOffset = indexEnd;
	for (size_t i = 0; i < fResources.size(); i++) {
		const Resource& resource = fResources[i];
		uint8* record = base + ResourceTable::kHeaderSize + i * ResourceTable::kIndexEntrySize;
		ResourceTable::WriteUInt32(record, resource.type);
		ResourceTable::WriteUInt32(record + 4, (uint32)resource.id);
		if (resource.hasName) {
			ResourceTable::WriteUInt32(record + 8, (uint32)nameOffset);
			ResourceTable::WriteUInt32(record + 12, (uint32)resource.name.size());
			memcpy(base + nameOffset, resource.name.data(), resource.name.size());
			nameOffset += resource.name.size() + 1;
		}
		ResourceTable::WriteUInt32(record + 16, (uint32)dataOffsets[i]);
		ResourceTable::WriteUInt32(record + 20, (uint32)resource.data.size());
		if (!resource.data.empty())
			memcpy(base + dataOffsets[i], resource.data.data(), resource.data.size());
	}
	return B_OK;
}
