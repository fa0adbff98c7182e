/*
 * Loads the resource table out of an ELF file and serves lookups by id, name, position or data
 * pointer. SetTo() reads the whole section into memory and attaches a table only once it has
 * passed its checks, so fTable is non-null exactly when fInitStatus is B_OK. LoadResource() and
 * the names reported by GetResourceInfo() point into that table and end with the next SetTo(),
 * Unset() or the destructor, whereas FindResource() returns a copy.
 */
#include <Resources.h>

#include <stdlib.h>
#include <string.h>

#include <new>
#include <utility>
#include <vector>

#include <File.h>

#include "ElfSection.h"
#include "ResourceTable.h"

using BPrivate::ElfSection;
using BPrivate::ResourceTable;


BResources::BResources()
	: fTable(nullptr),
	  fInitStatus(B_NO_INIT)
{
}


BResources::BResources(BFile* file)
	: fTable(nullptr),
	  fInitStatus(B_NO_INIT)
{
	SetTo(file);
}


BResources::BResources(const char* path)
	: fTable(nullptr),
	  fInitStatus(B_NO_INIT)
{
	SetTo(path);
}


BResources::~BResources()
{
	Unset();
}


status_t
BResources::SetTo(BFile* file)
{
	// The old table goes first, so a failed load leaves the object empty, not with its former
	// contents.
	Unset();
	if (file == nullptr)
		return fInitStatus = B_BAD_VALUE;

	std::vector<uint8> bytes;
	status_t status = ElfSection::Read(
		*file, BPrivate::kResourceSectionName, ResourceTable::kMaxTableSize, bytes);
	if (status != B_OK)
		return fInitStatus = status;

	ResourceTable* table = new (std::nothrow) ResourceTable;
	if (table == nullptr)
		return fInitStatus = B_NO_MEMORY;
	status = table->SetTo(std::move(bytes));
	if (status != B_OK) {
		// Not attached yet, so the table must be deleted here.
		delete table;
		return fInitStatus = status;
	}

	fTable = table;
	return fInitStatus = B_OK;
}


status_t
BResources::SetTo(const char* path)
{
	if (path == nullptr) {
		Unset();
		return fInitStatus = B_BAD_VALUE;
	}
	// A local file is enough, because nothing is read from it after SetTo() returns.
	BFile file(path, B_READ_ONLY);
	status_t status = file.InitCheck();
	if (status != B_OK) {
		Unset();
		return fInitStatus = status;
	}
	return SetTo(&file);
}


void
BResources::Unset()
{
	delete fTable;
	fTable = nullptr;
	// SetTo() relies on this order: it calls Unset() first and then stores its own status.
	fInitStatus = B_NO_INIT;
}


status_t
BResources::InitCheck() const
{
	return fInitStatus;
}


const void*
BResources::LoadResource(type_code type, int32 id, size_t* outSize) const
{
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->Find(type, id) : nullptr;
	if (entry == nullptr)
		return nullptr;
	// Left untouched when nothing is found, so callers must test the returned pointer first.
	if (outSize != nullptr)
		*outSize = entry->size;
	return entry->data;
}


const void*
BResources::LoadResource(type_code type, const char* name, size_t* outSize) const
{
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->Find(type, name) : nullptr;
	if (entry == nullptr)
		return nullptr;
	if (outSize != nullptr)
		*outSize = entry->size;
	return entry->data;
}


void*
BResources::FindResource(type_code type, int32 id, size_t* outSize) const
{
	// A local size, because the copy needs it even when the caller passes no outSize.
	size_t size;
	const void* data = LoadResource(type, id, &size);
	if (data == nullptr)
		return nullptr;

	// An empty resource still gets a block of its own, so that null keeps
	// meaning "not found".
	void* copy = malloc(size > 0 ? size : 1);
	if (copy == nullptr)
		return nullptr;
	memcpy(copy, data, size);
	if (outSize != nullptr)
		*outSize = size;
	// The block comes from malloc() and belongs to the caller, who releases it with free().
	return copy;
}


void*
BResources::FindResource(type_code type, const char* name, size_t* outSize) const
{
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->Find(type, name) : nullptr;
	if (entry == nullptr)
		return nullptr;
	// Going on by id reaches the same entry, since the table refuses two entries with one type and
	// id.
	return FindResource(type, entry->id, outSize);
}


status_t
BResources::ReadResource(type_code type, int32 id, void* data, off_t offset, size_t length) const
{
	if (fInitStatus != B_OK)
		return fInitStatus;
	// Null data is accepted together with length 0, which only checks that the resource exists and
	// the offset is within it.
	if (offset < 0 || (data == nullptr && length > 0))
		return B_BAD_VALUE;

	size_t size;
	const uint8* bytes = (const uint8*)LoadResource(type, id, &size);
	if (bytes == nullptr)
		return B_ENTRY_NOT_FOUND;
	// An offset equal to the size passes and copies nothing.
	if ((uint64)offset > size)
		return B_BAD_VALUE;

	size_t available = size - (size_t)offset;
	// A request past the end is cut short and still returns B_OK: with 10 bytes, offset 8 and
	// length 5, only 2 are copied. The caller isn't told how many.
	if (length > available)
		length = available;
	if (length > 0)
		memcpy(data, bytes + offset, length);
	return B_OK;
}


bool
BResources::HasResource(type_code type, int32 id) const
{
	return fTable != nullptr && fTable->Find(type, id) != nullptr;
}


bool
BResources::HasResource(type_code type, const char* name) const
{
	return fTable != nullptr && fTable->Find(type, name) != nullptr;
}


// Fills in whichever results the caller asked for; each pointer may be null.
static void
ReportInfo(const ResourceTable::Entry& entry, type_code* typeFound, int32* idFound,
	const char** nameFound, size_t* sizeFound)
{
	if (typeFound != nullptr)
		*typeFound = entry.type;
	if (idFound != nullptr)
		*idFound = entry.id;
	// A resource without a name reports an empty string, so callers never receive a null name.
	if (nameFound != nullptr)
		*nameFound = entry.name != nullptr ? entry.name : "";
	if (sizeFound != nullptr)
		*sizeFound = entry.size;
}


bool
BResources::GetResourceInfo(int32 index, type_code* typeFound, int32* idFound,
	const char** nameFound, size_t* sizeFound) const
{
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->EntryAt(index) : nullptr;
	if (entry == nullptr)
		return false;
	ReportInfo(*entry, typeFound, idFound, nameFound, sizeFound);
	return true;
}


bool
BResources::GetResourceInfo(
	type_code type, int32 index, int32* idFound, const char** nameFound, size_t* sizeFound) const
{
	if (fTable == nullptr || index < 0)
		return false;
	for (int32 i = 0; i < fTable->CountEntries(); i++) {
		const ResourceTable::Entry* entry = fTable->EntryAt(i);
		// index counts down on entries of the wanted type only, as the first test skips the
		// others. With index 1, the first match lowers it to 0 and is passed over, and the second
		// is reported.
		if (entry->type != type || index-- > 0)
			continue;
		ReportInfo(*entry, nullptr, idFound, nameFound, sizeFound);
		return true;
	}
	return false;
}


bool
BResources::GetResourceInfo(
	type_code type, int32 id, const char** nameFound, size_t* sizeFound) const
{
	// Here the number is an id, not a position; the missing int32* argument is what tells this
	// overload from the one above.
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->Find(type, id) : nullptr;
	if (entry == nullptr)
		return false;
	ReportInfo(*entry, nullptr, nullptr, nameFound, sizeFound);
	return true;
}


bool
BResources::GetResourceInfo(
	type_code type, const char* name, int32* idFound, size_t* sizeFound) const
{
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->Find(type, name) : nullptr;
	if (entry == nullptr)
		return false;
	ReportInfo(*entry, nullptr, idFound, nullptr, sizeFound);
	return true;
}


bool
BResources::GetResourceInfo(const void* resource, type_code* typeFound, int32* idFound,
	size_t* sizeFound, const char** nameFound) const
{
	// Matches only the exact start of the data, as LoadResource() returns it; a copy from
	// FindResource() is not recognised.
	const ResourceTable::Entry* entry = fTable != nullptr ? fTable->FindByData(resource) : nullptr;
	if (entry == nullptr)
		return false;
	ReportInfo(*entry, typeFound, idFound, nameFound, sizeFound);
	return true;
}
