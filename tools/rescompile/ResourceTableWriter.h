#ifndef _RESOURCE_TABLE_WRITER_H
#define _RESOURCE_TABLE_WRITER_H

#include <string>
#include <vector>

#include <SupportDefs.h>

// Lays resources out in the compiled table format that the application
// kit's reader checks and reads (described in its ResourceTable.h).
class ResourceTableWriter {
public:
	ResourceTableWriter();

	// name may be null for a resource without one.
	void AddResource(type_code type, int32 id, const char* name, const void* data, size_t size);

	// B_BAD_VALUE when two resources share a type and an id or a name holds
	// a NUL, B_BAD_DATA when the table would be larger than a reader takes.
	status_t Flatten(std::vector<uint8>& bytes) const;

private:
	struct Resource {
		type_code type;
		int32 id;
		bool hasName;
		std::string name;
		std::vector<uint8> data;
	};

	std::vector<Resource> fResources;
};

#endif
