/*
 * Locates a named section in an ELF file and hands back its place or its bytes. Find checks the
 * identification bytes and picks the 32-bit or 64-bit FindIn, which reads the section header
 * table, then the section that holds the names, and compares names until one matches.
 * DecodeSectionHeader turns both classes into one SectionHeader with 64-bit offsets and sizes, so
 * the checks are written once. Read builds on Find and copies the bytes out through ReadExactly.
 */
#include "ElfSection.h"

#include <elf.h>
#include <string.h>

#include <File.h>


namespace BPrivate {

const char* const kResourceSectionName = ".vix2.resources";

namespace {

// Section names are short; a names table larger than this is corrupt.
const uint64 kMaxNamesSize = 1024 * 1024;

// What one section header says, in either ELF class.
struct SectionHeader {
	uint32 name;
	uint32 type;
	uint32 link;
	uint64 offset;
	uint64 size;
};


// Loops because ReadAt may return fewer bytes than asked. A result of 0 means the file ended
// early, which counts as bad data.
status_t
ReadExactly(BFile& file, off_t position, void* buffer, size_t size)
{
	uint8* bytes = (uint8*)buffer;
	while (size > 0) {
		ssize_t result = file.ReadAt(position, bytes, size);
		if (result < 0)
			return (status_t)result;
		if (result == 0)
			return B_BAD_DATA;
		bytes += result;
		position += result;
		size -= result;
	}
	return B_OK;
}


// The fields are copied out of the raw bytes, so their alignment in the
// file does not matter.
template <typename Header>
SectionHeader
DecodeSectionHeader(const uint8* bytes)
{
	Header header;
	memcpy(&header, bytes, sizeof(header));
	return SectionHeader { header.sh_name, header.sh_type, header.sh_link, header.sh_offset,
		header.sh_size };
}


template <typename FileHeader, typename Header>
status_t
FindIn(BFile& file, uint64 fileSize, const char* name, off_t* _offset, size_t* _size)
{
	FileHeader fileHeader;
	if (fileSize < sizeof(fileHeader))
		return B_BAD_DATA;
	status_t status = ReadExactly(file, 0, &fileHeader, sizeof(fileHeader));
	if (status != B_OK)
		return status;

	uint64 tableOffset = fileHeader.e_shoff;
	uint64 entrySize = fileHeader.e_shentsize;
	uint64 count = fileHeader.e_shnum;
	uint32 namesIndex = fileHeader.e_shstrndx;
	if (tableOffset == 0)
		return B_NAME_NOT_FOUND;
	// tableOffset is compared first so that the subtraction cannot wrap. Entries may be larger
	// than Header; the stride is entrySize.
	if (entrySize < sizeof(Header) || tableOffset > fileSize || fileSize - tableOffset < entrySize)
		return B_BAD_DATA;

	// Files with very many sections keep their real count and the index of
	// the names' section in the first section header.
	uint8 first[sizeof(Header)];
	status = ReadExactly(file, tableOffset, first, sizeof(first));
	if (status != B_OK)
		return status;
	SectionHeader zero = DecodeSectionHeader<Header>(first);
	if (count == 0)
		count = zero.size;
	if (namesIndex == SHN_XINDEX)
		namesIndex = zero.link;

	// Dividing avoids an overflow in count * entrySize: with 400 bytes left and 64-byte entries, 6
	// fit and a count of 7 is refused.
	if (count > (fileSize - tableOffset) / entrySize)
		return B_BAD_DATA;
	if (namesIndex == SHN_UNDEF || namesIndex >= count)
		return B_BAD_DATA;

	std::vector<uint8> table(count * entrySize);
	status = ReadExactly(file, tableOffset, table.data(), table.size());
	if (status != B_OK)
		return status;

	auto sectionAt = [&](uint64 index) {
		return DecodeSectionHeader<Header>(table.data() + index * entrySize);
	};
	// SHT_NOBITS sections occupy no file space, so their size may exceed the file.
	auto fits = [fileSize](const SectionHeader& section) {
		return section.type == SHT_NOBITS
			|| (section.offset <= fileSize && section.size <= fileSize - section.offset);
	};

	SectionHeader names = sectionAt(namesIndex);
	if (names.type != SHT_STRTAB || !fits(names) || names.size > kMaxNamesSize)
		return B_BAD_DATA;
	std::vector<char> nameBytes(names.size);
	status = ReadExactly(file, names.offset, nameBytes.data(), nameBytes.size());
	if (status != B_OK)
		return status;

	size_t nameLength = strlen(name);
	for (uint64 index = 1; index < count; index++) {
		SectionHeader section = sectionAt(index);
		// The comparison takes in the terminating null, so ".text" does not match ".text2". In a
		// 20-byte names table, a name of 7 characters may start at 12 but not at 13, where only 7
		// bytes are left for 8.
		if (section.name >= nameBytes.size() || nameBytes.size() - section.name < nameLength + 1
			|| memcmp(nameBytes.data() + section.name, name, nameLength + 1) != 0)
			continue;

		// A match without usable file bytes ends the search as bad data; later sections of the
		// same name are not tried.
		if (section.type == SHT_NOBITS || !fits(section))
			return B_BAD_DATA;
		*_offset = (off_t)section.offset;
		*_size = (size_t)section.size;
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

}


status_t
ElfSection::Find(BFile& file, const char* name, off_t* offset, size_t* size)
{
	if (name == nullptr || offset == nullptr || size == nullptr)
		return B_BAD_VALUE;
	status_t status = file.InitCheck();
	if (status != B_OK)
		return status;

	off_t fileSize;
	status = file.GetSize(&fileSize);
	if (status != B_OK)
		return status;

	uint8 ident[EI_NIDENT];
	if (fileSize < (off_t)sizeof(ident))
		return B_NOT_AN_EXECUTABLE;
	status = ReadExactly(file, 0, ident, sizeof(ident));
	if (status != B_OK)
		return status;
	if (memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB
		|| ident[EI_VERSION] != EV_CURRENT)
		return B_NOT_AN_EXECUTABLE;

	switch (ident[EI_CLASS]) {
		case ELFCLASS32:
			return FindIn<Elf32_Ehdr, Elf32_Shdr>(file, fileSize, name, offset, size);
		case ELFCLASS64:
			return FindIn<Elf64_Ehdr, Elf64_Shdr>(file, fileSize, name, offset, size);
		default:
			return B_NOT_AN_EXECUTABLE;
	}
}


status_t
ElfSection::Read(BFile& file, const char* name, size_t maxSize, std::vector<uint8>& bytes)
{
	off_t offset;
	size_t size;
	status_t status = Find(file, name, &offset, &size);
	if (status != B_OK)
		return status;
	// Checked before the resize, so an oversized section allocates nothing. bytes is left as it
	// was here, but emptied when the read below fails.
	if (size > maxSize)
		return B_BAD_DATA;

	bytes.resize(size);
	status = ReadExactly(file, offset, bytes.data(), size);
	if (status != B_OK)
		bytes.clear();
	return status;
}

}
