/*
 * Describes properties and values in two tables, matches requests against them and turns them into
 * flat data and back. WriteTables() defines the flat layout and Unflatten() reads it in the same
 * order, so a change to one needs the same change in the other. In memory a table ends at an entry
 * with a null name. Tables may belong to the caller or to the object, which two flags record:
 * fFreeTables for the arrays and fOwnsStrings for the strings in them.
 */
#include <PropertyInfo.h>

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include <Message.h>

#include "FlatReader.h"
#include "FlatWriter.h"


using BPrivate::FlatReader;
using BPrivate::FlatWriter;


namespace {

const uint32 kPropertyMagic = 'V' | ('2' << 8) | ('P' << 16) | ((uint32)'I' << 24);
// Stands in place of a length for a null string, which so stays distinct from an empty one, whose
// length is 0.
const uint32 kNoString = 0xffffffff;
const int kListLength = 10;
const int kCompoundTypes = 3;
const int kPairs = 5;


// Counts what a FlatWriter would write.
class SizeCounter {
public:
	// Offers the two write calls WriteTables() needs, so size and data come from the same walk
	// over the tables.
	template <typename T> void Write(T) { fSize += sizeof(T); }
	void WriteBytes(const void*, size_t size) { fSize += size; }
	size_t Size() const { return fSize; }

private:
	size_t fSize = 0;
};


// The terminating zero is not written: "abc" takes 4 bytes for the length and 3 for the text, 7 in
// all. A null string takes 4.
template <typename Writer>
void
WriteString(Writer& writer, const char* string)
{
	if (string == nullptr) {
		writer.template Write<uint32>(kNoString);
		return;
	}
	size_t length = strlen(string);
	writer.template Write<uint32>((uint32)length);
	writer.WriteBytes(string, length);
}


// A full list of 10 has no closing 0, so the length is tested before the entry. The list 5, 6, 0
// is written as the count 2, then 5 and 6.
template <typename Writer>
void
WriteList(Writer& writer, const uint32* list)
{
	uint32 count = 0;
	while (count < kListLength && list[count] != 0)
		count++;
	writer.template Write<uint32>(count);
	for (uint32 i = 0; i < count; i++)
		writer.template Write<uint32>(list[i]);
}


// With null strings and empty lists a property takes 36 bytes: two strings, three lists,
// extra_data and three pair counts, nine words of 4. A value takes at least five words, 20 bytes.
// Unflatten() divides by these numbers, so they must change with the layout.
template <typename Writer>
void
WriteTables(Writer& writer, const property_info* properties, int32 propertyCount,
	const value_info* values, int32 valueCount)
{
	writer.template Write<uint32>(kPropertyMagic);
	writer.template Write<uint32>((uint32)propertyCount);
	writer.template Write<uint32>((uint32)valueCount);
	for (int32 i = 0; i < propertyCount; i++) {
		const property_info& property = properties[i];
		WriteString(writer, property.name);
		WriteList(writer, property.commands);
		WriteList(writer, property.specifiers);
		WriteString(writer, property.usage);
		writer.template Write<uint32>(property.extra_data);
		WriteList(writer, property.types);
		for (int c = 0; c < kCompoundTypes; c++) {
			const compound_type& compound = property.ctypes[c];
			uint32 pairs = 0;
			while (pairs < kPairs && compound.pairs[pairs].name != nullptr)
				pairs++;
			writer.template Write<uint32>(pairs);
			for (uint32 p = 0; p < pairs; p++) {
				WriteString(writer, compound.pairs[p].name);
				writer.template Write<uint32>(compound.pairs[p].type);
			}
		}
	}
	for (int32 i = 0; i < valueCount; i++) {
		const value_info& value = values[i];
		WriteString(writer, value.name);
		writer.template Write<uint32>(value.value);
		writer.template Write<uint32>((uint32)value.kind);
		WriteString(writer, value.usage);
		writer.template Write<uint32>(value.extra_data);
	}
}


// Reads a string into a new allocation; false on bad data.
bool
ReadString(FlatReader& reader, const char** string)
{
	uint32 length = 0;
	if (!reader.Read(&length))
		return false;
	if (length == kNoString) {
		*string = nullptr;
		return true;
	}
	// Skipping first checks the length against the data before any memory is asked for. A zero
	// byte inside the text is refused, as it would cut the C string short.
	const void* bytes = reader.Skip(length);
	if (bytes == nullptr || memchr(bytes, '\0', length) != nullptr)
		return false;
	char* copy = static_cast<char*>(malloc(length + 1));
	if (copy == nullptr)
		return false;
	memcpy(copy, bytes, length);
	copy[length] = '\0';
	*string = copy;
	return true;
}


// Needs a list filled with zeros, so that the entries after the last one read end it. A 0 among
// the entries is refused because it would hide those behind it.
bool
ReadList(FlatReader& reader, uint32* list)
{
	uint32 count = 0;
	if (!reader.Read(&count) || count > kListLength)
		return false;
	for (uint32 i = 0; i < count; i++) {
		if (!reader.Read(&list[i]) || list[i] == 0)
			return false;
	}
	return true;
}


// An empty list sets no limit and accepts every value.
bool
Contains(const uint32* list, uint32 value)
{
	if (list[0] == 0)
		return true;
	for (int i = 0; i < kListLength && list[i] != 0; i++) {
		if (list[i] == value)
			return true;
	}
	return false;
}


// Works on half-read tables too: a string not yet read is null, which free() ignores.
void
FreeStrings(property_info* properties, int32 propertyCount, value_info* values, int32 valueCount)
{
	for (int32 i = 0; properties != nullptr && i < propertyCount; i++) {
		free(const_cast<char*>(properties[i].name));
		free(const_cast<char*>(properties[i].usage));
		for (int c = 0; c < kCompoundTypes; c++) {
			for (int p = 0; p < kPairs; p++)
				free(const_cast<char*>(properties[i].ctypes[c].pairs[p].name));
		}
	}
	for (int32 i = 0; values != nullptr && i < valueCount; i++) {
		free(const_cast<char*>(values[i].name));
		free(const_cast<char*>(values[i].usage));
	}
}


// Takes the highest byte first: 0x4D455353 gives "MESS", and 1 gives four dots.
void
CodeToText(uint32 code, char text[5])
{
	for (int i = 0; i < 4; i++) {
		char c = (char)(code >> (24 - 8 * i));
		text[i] = isprint((unsigned char)c) ? c : '.';
	}
	text[4] = '\0';
}

}


// A table that is not null must end with an entry whose name is null, or the count runs past it.
// With freeOnDelete the arrays must come from new[]; their strings stay the caller's.
BPropertyInfo::BPropertyInfo(
	const property_info* properties, const value_info* values, bool freeOnDelete)
	: fProperties(properties),
	  fValues(values),
	  fPropertyCount(0),
	  fValueCount(0),
	  fFreeTables(freeOnDelete),
	  fOwnsStrings(false)
{
	while (fProperties != nullptr && fProperties[fPropertyCount].name != nullptr)
		fPropertyCount++;
	while (fValues != nullptr && fValues[fValueCount].name != nullptr)
		fValueCount++;
}


BPropertyInfo::~BPropertyInfo()
{
	_Free();
}


void
BPropertyInfo::_Free()
{
	// The strings go first, as they are reached through the arrays. Resetting the fields
	// afterwards leaves an empty object, on which a second call does nothing.
	if (fOwnsStrings) {
		FreeStrings(const_cast<property_info*>(fProperties), fPropertyCount,
			const_cast<value_info*>(fValues), fValueCount);
	}
	if (fFreeTables) {
		delete[] fProperties;
		delete[] fValues;
	}
	fProperties = nullptr;
	fValues = nullptr;
	fPropertyCount = fValueCount = 0;
	fFreeTables = fOwnsStrings = false;
}


// Returns the index of the first entry that fits, or -1. The command is compared only for index 0
// and when there is a message; name and specifier form have to fit in either case. data, if given,
// must point to a uint32, which receives extra_data.
int32
BPropertyInfo::FindMatch(BMessage* message, int32 index, BMessage* /*specifier*/, int32 form,
	const char* property, void* data) const
{
	if (property == nullptr)
		return -1;
	for (int32 i = 0; i < fPropertyCount; i++) {
		const property_info& info = fProperties[i];
		if (strcmp(info.name, property) != 0)
			continue;
		if (index == 0 && message != nullptr && !Contains(info.commands, message->what))
			continue;
		if (!Contains(info.specifiers, (uint32)form))
			continue;
		if (data != nullptr)
			*static_cast<uint32*>(data) = info.extra_data;
		return i;
	}
	return -1;
}


bool
BPropertyInfo::IsFixedSize() const
{
	return false;
}


type_code
BPropertyInfo::TypeCode() const
{
	return B_PROPERTY_INFO_TYPE;
}


bool
BPropertyInfo::AllowsTypeCode(type_code code) const
{
	return code == B_PROPERTY_INFO_TYPE;
}


// Empty tables still take 12 bytes, for the magic number and the two counts.
ssize_t
BPropertyInfo::FlattenedSize() const
{
	SizeCounter counter;
	WriteTables(counter, fProperties, fPropertyCount, fValues, fValueCount);
	return (ssize_t)counter.Size();
}


status_t
BPropertyInfo::Flatten(void* buffer, ssize_t size) const
{
	if (buffer == nullptr || size < FlattenedSize())
		return B_BAD_VALUE;
	FlatWriter writer(buffer, size);
	WriteTables(writer, fProperties, fPropertyCount, fValues, fValueCount);
	return writer.Failed() ? B_ERROR : B_OK;
}


// Builds new tables aside and puts them in place only when all the data has been read, so on
// failure the object keeps its old ones.
status_t
BPropertyInfo::Unflatten(type_code code, const void* buffer, ssize_t size)
{
	if (!AllowsTypeCode(code))
		return B_BAD_TYPE;
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;

	FlatReader reader(buffer, size);
	uint32 magic = 0, propertyCount = 0, valueCount = 0;
	reader.Read(&magic);
	reader.Read(&propertyCount);
	reader.Read(&valueCount);
	// A property takes at least 36 bytes and a value 20, so the counts are
	// bounded by the data before anything is allocated.
	if (reader.Failed() || magic != kPropertyMagic || propertyCount > reader.Remaining() / 36
		|| valueCount > reader.Remaining() / 20)
		return B_BAD_DATA;

	// The one entry beyond the count stays zeroed and serves as the null-named end. The zero
	// filling also gives short lists their closing 0 and FreeStrings() its nulls.
	property_info* properties = new (std::nothrow) property_info[propertyCount + 1]();
	value_info* values = new (std::nothrow) value_info[valueCount + 1]();
	if (properties == nullptr || values == nullptr) {
		delete[] properties;
		delete[] values;
		return B_NO_MEMORY;
	}

	bool ok = true;
	for (uint32 i = 0; ok && i < propertyCount; i++) {
		property_info& property = properties[i];
		// A null name is refused, since it would end the table early for code that looks for the
		// end entry.
		ok = ReadString(reader, &property.name) && property.name != nullptr
			&& ReadList(reader, property.commands) && ReadList(reader, property.specifiers)
			&& ReadString(reader, &property.usage) && reader.Read(&property.extra_data)
			&& ReadList(reader, property.types);
		for (int c = 0; ok && c < kCompoundTypes; c++) {
			uint32 pairs = 0;
			ok = reader.Read(&pairs) && pairs <= kPairs;
			for (uint32 p = 0; ok && p < pairs; p++) {
				compound_type::field_pair& pair = property.ctypes[c].pairs[p];
				ok = ReadString(reader, &pair.name) && pair.name != nullptr
					&& reader.Read(&pair.type);
			}
		}
	}
	for (uint32 i = 0; ok && i < valueCount; i++) {
		value_info& value = values[i];
		uint32 kind = 0;
		ok = ReadString(reader, &value.name) && value.name != nullptr && reader.Read(&value.value)
			&& reader.Read(&kind) && (kind == B_COMMAND_KIND || kind == B_TYPE_CODE_KIND)
			&& ReadString(reader, &value.usage) && reader.Read(&value.extra_data);
		value.kind = (value_kind)kind;
	}
	// Bytes left over mean that the counts and the data disagree.
	if (ok && reader.Remaining() != 0)
		ok = false;

	if (!ok) {
		// Every string read so far was stored, the rest are null.
		FreeStrings(properties, propertyCount, values, valueCount);
		delete[] properties;
		delete[] values;
		return B_BAD_DATA;
	}

	// _Free() clears the flags and counts, so the new ones are set after it. Pointers taken
	// earlier from Properties() or Values() end here if the object owned the tables.
	_Free();
	fProperties = properties;
	fValues = values;
	fPropertyCount = (int32)propertyCount;
	fValueCount = (int32)valueCount;
	fFreeTables = true;
	fOwnsStrings = true;
	return B_OK;
}


const property_info*
BPropertyInfo::Properties() const
{
	return fProperties;
}


const value_info*
BPropertyInfo::Values() const
{
	return fValues;
}


int32
BPropertyInfo::CountProperties() const
{
	return fPropertyCount;
}


int32
BPropertyInfo::CountValues() const
{
	return fValueCount;
}


void
BPropertyInfo::PrintToStream() const
{
	printf("      property   commands                       specifiers              types\n");
	printf("-------------------------------------------------------------------------------\n");
	for (int32 i = 0; i < fPropertyCount; i++) {
		const property_info& info = fProperties[i];
		printf("%14s", info.name);
		char code[5];
		// The length test is needed for a full list, which has no closing 0.
		for (int c = 0; c < kListLength && info.commands[c] != 0; c++) {
			CodeToText(info.commands[c], code);
			printf("   %s", code);
		}
		printf("    ");
		for (int s = 0; s < kListLength && info.specifiers[s] != 0; s++)
			printf("%" PRIu32 " ", info.specifiers[s]);
		printf("    ");
		for (int t = 0; t < kListLength && info.types[t] != 0; t++) {
			CodeToText(info.types[t], code);
			printf("%s ", code);
		}
		printf("\n");
		if (info.usage != nullptr)
			printf("                %s\n", info.usage);
	}
	for (int32 i = 0; i < fValueCount; i++) {
		const value_info& value = fValues[i];
		char code[5];
		CodeToText(value.value, code);
		printf("%14s   '%s'   %s   %s\n", value.name, code,
			value.kind == B_COMMAND_KIND ? "command" : "type code",
			value.usage != nullptr ? value.usage : "");
	}
}
