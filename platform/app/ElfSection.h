#ifndef _ELF_SECTION_H
#define _ELF_SECTION_H

#include <vector>

#include <SupportDefs.h>

class BFile;

namespace BPrivate {

// The section of an executable that holds its compiled resource table.
extern const char* const kResourceSectionName;

// Finds a named section in an ELF file (32 or 64 bits, little-endian) by
// its section headers, without trusting any of them: every offset, count
// and size is checked against the file's real size before it is read.
class ElfSection {
public:
	// B_NOT_AN_EXECUTABLE when the file is no ELF file of a kind this reader
	// knows, B_BAD_DATA when its headers are inconsistent, B_NAME_NOT_FOUND
	// when it has no section of that name; errors of the file pass through.
	static status_t Find(BFile& file, const char* name, off_t* offset, size_t* size);

	// Find(), then the section's bytes, at most maxSize of them (a larger
	// section is B_BAD_DATA).
	static status_t Read(BFile& file, const char* name, size_t maxSize, std::vector<uint8>& bytes);
};

}

#endif
