// libFuzzer entry: any bytes as a compiled resource table, and as a
// definition file, must be refused or read without a fault.

#include <string>
#include <vector>

#include "DefinitionParser.h"
#include "ResourceTable.h"


extern "C" int
LLVMFuzzerTestOneInput(const uint8* data, size_t size)
{
	BPrivate::ResourceTable table;
	if (table.SetTo(std::vector<uint8>(data, data + size)) == B_OK) {
		for (int32 i = 0; i < table.CountEntries(); i++) {
			const BPrivate::ResourceTable::Entry* entry = table.EntryAt(i);
			table.Find(entry->type, entry->id);
			if (entry->name != nullptr)
				table.Find(entry->type, entry->name);
		}
	}

	DefinitionParser parser;
	parser.ParseText(std::string((const char*)data, size), "fuzz.rdef");
	return 0;
}
