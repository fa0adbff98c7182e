/*
 * Builds minimal ELF images in memory, damages them in one place and checks which status
 * BResources reports. ElfImage lays out a valid file around a one-entry resource table; a test
 * edits its bytes, and OpenResources writes them to a temporary folder and opens the result. Since
 * an image starts out valid, a refusal can be put down to the change made to it. The last test
 * repeats the idea on a real executable, where ElfSection::Find tells where the table lies.
 */
#include <elf.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <File.h>
#include <Resources.h>

#include "ElfSection.h"
#include "ResourceTableWriter.h"
#include "TemporaryFolder.h"

using BPrivate::ElfSection;
using BPrivate::kResourceSectionName;

namespace {

// The literal starts with an empty name at offset 0. The nine characters of .shstrtab and their
// NUL fill 1 to 10, so .vix2.resources starts at 11. The two indexes below must change with the
// text. Counting the final NUL the array has 27 bytes.
const char kNames[] = "\0.shstrtab\0.vix2.resources";
const uint32 kNamesName = 1;
const uint32 kResourcesName = 11;


std::vector<uint8>
SampleTable()
{
	ResourceTableWriter writer;
	writer.AddResource('CSTR', 1, nullptr, "one", 4);
	std::vector<uint8> bytes;
	EXPECT_EQ(writer.Flatten(bytes), B_OK);
	return bytes;
}


// A small ELF file of either class: its header, the section names, the
// resource table, then three section headers (none, names, resources).
template <typename FileHeader, typename SectionHeader> class ElfImage {
public:
	// The class byte is not derived from the header types, so the caller must pass the one that
	// fits them.
	explicit ElfImage(unsigned char elfClass)
	{
		std::vector<uint8> table = SampleTable();
		size_t namesOffset = sizeof(FileHeader);
		size_t tableOffset = namesOffset + sizeof(kNames);
		// Rounds up to a multiple of 8 for the section headers. The table itself is not aligned:
		// behind a 64-byte file header it starts at 64 + 27 = 91.
		size_t headersOffset = (tableOffset + table.size() + 7) & ~(size_t)7;
		// The buffer gets its final size before a header is touched, because File() and Section()
		// return references into it. The zero fill also leaves section 0 as the null header.
		bytes.assign(headersOffset + 3 * sizeof(SectionHeader), 0);

		FileHeader& header = File();
		memcpy(header.e_ident, ELFMAG, SELFMAG);
		header.e_ident[EI_CLASS] = elfClass;
		header.e_ident[EI_DATA] = ELFDATA2LSB;
		header.e_ident[EI_VERSION] = EV_CURRENT;
		header.e_type = ET_EXEC;
		header.e_version = EV_CURRENT;
		header.e_ehsize = sizeof(FileHeader);
		header.e_shoff = headersOffset;
		header.e_shentsize = sizeof(SectionHeader);
		header.e_shnum = 3;
		header.e_shstrndx = 1;

		memcpy(bytes.data() + namesOffset, kNames, sizeof(kNames));
		memcpy(bytes.data() + tableOffset, table.data(), table.size());
		Section(1).sh_name = kNamesName;
		Section(1).sh_type = SHT_STRTAB;
		Section(1).sh_offset = namesOffset;
		Section(1).sh_size = sizeof(kNames);
		Section(2).sh_name = kResourcesName;
		Section(2).sh_type = SHT_PROGBITS;
		Section(2).sh_offset = tableOffset;
		Section(2).sh_size = table.size();
	}

	// The headers are edited in place; the file's offsets keep them aligned.
	FileHeader& File() { return *(FileHeader*)bytes.data(); }
	// Finds the headers through e_shoff, so that field must be set first, and a corruption that
	// moves it must not call this afterwards.
	SectionHeader& Section(size_t index)
	{
		return ((SectionHeader*)(bytes.data() + File().e_shoff))[index];
	}

	std::vector<uint8> bytes;
};

typedef ElfImage<Elf64_Ehdr, Elf64_Shdr> Elf64Image;
typedef ElfImage<Elf32_Ehdr, Elf32_Shdr> Elf32Image;


// Turns an open that succeeds without yielding the sample resource into B_ERROR, so B_OK means
// that the table was really read.
status_t
OpenResources(const TemporaryFolder& folder, const std::vector<uint8>& bytes)
{
	BResources resources(folder.Write("image", bytes).c_str());
	if (resources.InitCheck() == B_OK && !resources.HasResource('CSTR', 1))
		return B_ERROR;
	return resources.InitCheck();
}


struct ElfCorruption {
	const char* what;
	std::function<void(Elf64Image&)> apply;
	status_t expected;
};

}


TEST(ElfSectionTest, FindsTheSectionInBothClasses)
{
	TemporaryFolder folder;
	EXPECT_EQ(OpenResources(folder, Elf64Image(ELFCLASS64).bytes), B_OK);
	EXPECT_EQ(OpenResources(folder, Elf32Image(ELFCLASS32).bytes), B_OK);
}


TEST(ElfSectionTest, CorruptHeadersAreRefused)
{
	// B_NOT_AN_EXECUTABLE stands for a wrong magic, class or byte order, B_NAME_NOT_FOUND for a
	// file where no section bears the wanted name, and B_BAD_DATA for headers or a table that
	// contradict the file. The wrapping cases are chosen so that a plain 64-bit sum would look
	// valid: UINT64_MAX - 16 plus three headers of 64 bytes gives 175, and a size of UINT64_MAX -
	// 8 from offset 91 ends at 82.
	const ElfCorruption corruptions[] = {
		{ "no section headers", [](Elf64Image& image) { image.File().e_shoff = 0; },
			B_NAME_NOT_FOUND },
		{ "section headers past the end",
			[](Elf64Image& image) { image.File().e_shoff = image.bytes.size(); }, B_BAD_DATA },
		{ "section header offset wraps around",
			[](Elf64Image& image) { image.File().e_shoff = UINT64_MAX - 16; }, B_BAD_DATA },
		{ "section headers too small", [](Elf64Image& image) { image.File().e_shentsize = 16; },
			B_BAD_DATA },
		{ "too many sections", [](Elf64Image& image) { image.File().e_shnum = 0xfff0; },
			B_BAD_DATA },
		{ "huge count in the first section header",
			[](Elf64Image& image) {
				// With e_shnum at 0 the count is taken from sh_size of section 0. UINT64_MAX / 2
				// headers of 64 bytes come to -64 modulo 2^64, so a plain product would put the
				// end of the headers 64 bytes before their start.
				image.File().e_shnum = 0;
				image.Section(0).sh_size = UINT64_MAX / 2;
			},
			B_BAD_DATA },
		{ "real count in the first section header",
			[](Elf64Image& image) {
				// The same escape with the true count must still open, so a zero e_shnum alone is
				// no error.
				image.File().e_shnum = 0;
				image.Section(0).sh_size = 3;
			},
			B_OK },
		{ "names index in the first section header",
			[](Elf64Image& image) {
				// SHN_XINDEX says that the index of the names section is in sh_link of section 0.
				image.File().e_shstrndx = SHN_XINDEX;
				image.Section(0).sh_link = 1;
			},
			B_OK },
		{ "names index out of range", [](Elf64Image& image) { image.File().e_shstrndx = 3; },
			B_BAD_DATA },
		{ "names section of the wrong type",
			[](Elf64Image& image) { image.Section(1).sh_type = SHT_PROGBITS; }, B_BAD_DATA },
		{ "names past the end",
			[](Elf64Image& image) { image.Section(1).sh_offset = image.bytes.size(); },
			B_BAD_DATA },
		{ "names run past the end",
			[](Elf64Image& image) { image.Section(1).sh_size = image.bytes.size(); }, B_BAD_DATA },
		{ "section name index past the names",
			[](Elf64Image& image) { image.Section(2).sh_name = 0x10000; }, B_NAME_NOT_FOUND },
		{ "section name cut by the end of the names",
			[](Elf64Image& image) { image.Section(1).sh_size = sizeof(kNames) - 2; },
			B_NAME_NOT_FOUND },
		{ "other section name",
			[](Elf64Image& image) { image.bytes[sizeof(Elf64_Ehdr) + kResourcesName + 1] = 'w'; },
			B_NAME_NOT_FOUND },
		{ "section past the end",
			[](Elf64Image& image) { image.Section(2).sh_offset = image.bytes.size() + 1; },
			B_BAD_DATA },
		{ "section runs past the end",
			[](Elf64Image& image) { image.Section(2).sh_size += image.bytes.size(); }, B_BAD_DATA },
		{ "section offset and size wrap around",
			[](Elf64Image& image) { image.Section(2).sh_size = UINT64_MAX - 8; }, B_BAD_DATA },
		{ "section without contents",
			[](Elf64Image& image) { image.Section(2).sh_type = SHT_NOBITS; }, B_BAD_DATA },
		{ "corrupt table in the section",
			[](Elf64Image& image) { image.bytes[image.Section(2).sh_offset] = 'X'; }, B_BAD_DATA },
		{ "no ELF magic", [](Elf64Image& image) { image.bytes[1] = 'e'; }, B_NOT_AN_EXECUTABLE },
		{ "unknown class", [](Elf64Image& image) { image.bytes[EI_CLASS] = 3; },
			B_NOT_AN_EXECUTABLE },
		{ "big-endian", [](Elf64Image& image) { image.bytes[EI_DATA] = ELFDATA2MSB; },
			B_NOT_AN_EXECUTABLE },
	};

	TemporaryFolder folder;
	for (const ElfCorruption& corruption : corruptions) {
		SCOPED_TRACE(corruption.what);
		// A fresh image for each case keeps one corruption from hiding another.
		Elf64Image image(ELFCLASS64);
		corruption.apply(image);
		EXPECT_EQ(OpenResources(folder, image.bytes), corruption.expected);
	}
}


TEST(ElfSectionTest, EveryTruncationIsRefused)
{
	TemporaryFolder folder;
	std::vector<uint8> whole = Elf64Image(ELFCLASS64).bytes;
	for (size_t length = 0; length < whole.size(); length++) {
		SCOPED_TRACE(length);
		std::vector<uint8> bytes(whole.begin(), whole.begin() + length);
		// The section headers end the image, so even a cut of one byte damages the last of them.
		// Which check refuses depends on the length, hence no particular status is expected.
		EXPECT_NE(OpenResources(folder, bytes), B_OK);
	}
}


TEST(ElfSectionTest, DamagedCopiesOfARealExecutable)
{
	TemporaryFolder folder;
	std::vector<uint8> carrier = TemporaryFolder::ReadFile(CARRIER_PATH);
	ASSERT_GT(carrier.size(), 0u);

	BFile file(CARRIER_PATH, B_READ_ONLY);
	off_t offset;
	size_t size;
	ASSERT_EQ(ElfSection::Find(file, kResourceSectionName, &offset, &size), B_OK);
	// The writes below index the copy with this offset, so the section must lie inside it.
	ASSERT_LE((size_t)offset + size, carrier.size());

	std::vector<uint8> bytes = carrier;
	// The table's entry count is a little-endian 32-bit field at offset 8. Setting its lowest and
	// highest byte gives at least 0xff0000ff entries, whatever the two middle bytes hold.
	bytes[offset + 8] = 0xff;
	bytes[offset + 11] = 0xff;
	EXPECT_EQ(BResources(folder.Write("huge-count", bytes).c_str()).InitCheck(), B_BAD_DATA);

	// Section headers sit at the end of the file, so every cut loses them.
	for (size_t length : { carrier.size() / 2, carrier.size() - 1, (size_t)offset + size / 2 }) {
		SCOPED_TRACE(length);
		// Starts again from the intact carrier, so the huge count is gone and only the cut is
		// tested. The third length ends in the middle of the resource section itself.
		bytes.assign(carrier.begin(), carrier.begin() + length);
		EXPECT_NE(BResources(folder.Write("cut", bytes).c_str()).InitCheck(), B_OK);
	}
}
