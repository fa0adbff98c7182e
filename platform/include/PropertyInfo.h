#ifndef _PROPERTY_INFO_H
#define _PROPERTY_INFO_H

#include <Flattenable.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BMessage;

struct compound_type {
	struct field_pair {
		const char* name;
		type_code type;
	};
	field_pair pairs[5];
};

// One scripting property: the commands and specifier forms it answers
// (lists end at the first 0; an empty list accepts anything). A table ends
// with an entry whose name is null.
struct property_info {
	const char* name;
	uint32 commands[10];
	uint32 specifiers[10];
	const char* usage;
	uint32 extra_data;
	uint32 types[10];
	compound_type ctypes[3];
	uint32 _reserved[10];
};

enum value_kind { B_COMMAND_KIND = 0, B_TYPE_CODE_KIND = 1 };

struct value_info {
	const char* name;
	uint32 value;
	value_kind kind;
	const char* usage;
	uint32 extra_data;
	uint32 _reserved[10];
};

// A property table (and optional value table) that scripting clients can
// read. It flattens as B_PROPERTY_INFO_TYPE:
//
//   uint32 magic "V2PI", uint32 property count, uint32 value count
//   each property: string name, list commands, list specifiers, string
//     usage, uint32 extra data, list types, then for each of the 3 compound
//     types a uint32 pair count (at most 5) and that many (string, uint32)
//   each value: string name, uint32 value, uint32 kind, string usage,
//     uint32 extra data
//   string: uint32 length (0xffffffff for none), then that many bytes
//   list: uint32 count (at most 10), then that many uint32
//
// all integers little-endian. Unflattening makes an owning copy and checks
// every count and length against the bytes that are there.
class BPropertyInfo : public BFlattenable {
public:
	// freeOnDelete: the tables were allocated with new[] and are deleted
	// with this object (their strings are not).
	explicit BPropertyInfo(const property_info* properties = nullptr,
		const value_info* values = nullptr, bool freeOnDelete = false);
	~BPropertyInfo() override;

	// The index of the property that matches, or -1. The command counts only
	// for the last specifier (index 0), which addresses the property itself.
	virtual int32 FindMatch(BMessage* message, int32 index, BMessage* specifier, int32 form,
		const char* property, void* data = nullptr) const;

	bool IsFixedSize() const override;
	type_code TypeCode() const override;
	ssize_t FlattenedSize() const override;
	status_t Flatten(void* buffer, ssize_t size) const override;
	bool AllowsTypeCode(type_code code) const override;
	status_t Unflatten(type_code code, const void* buffer, ssize_t size) override;

	const property_info* Properties() const;
	const value_info* Values() const;
	int32 CountProperties() const;
	int32 CountValues() const;

	void PrintToStream() const;

	BPropertyInfo(const BPropertyInfo&) = delete;
	BPropertyInfo& operator=(const BPropertyInfo&) = delete;

private:
	void _Free();

	const property_info* fProperties;
	const value_info* fValues;
	int32 fPropertyCount;
	int32 fValueCount;
	bool fFreeTables;
	bool fOwnsStrings;
};

#endif
