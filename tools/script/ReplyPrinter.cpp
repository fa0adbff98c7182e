/*
 * Turns a BMessage into indented text by walking its fields and choosing a format from each item's
 * type code. An item's label is written without a line end, and whatever prints the value finishes
 * that line. Nested messages go back through _PrintMessage() at a greater depth, and data without
 * a format of its own, or that fails to unflatten, ends as a hex dump. Nothing is kept between
 * calls.
 */
#include "ReplyPrinter.h"

#include <ctype.h>
#include <inttypes.h>
#include <string.h>

#include <AppDefs.h>
#include <Messenger.h>
#include <PropertyInfo.h>
#include <TypeConstants.h>


namespace {

struct Named {
	uint32 code;
	const char* name;
};

const Named kCodes[] = {
	{ B_REPLY, "B_REPLY" },
	{ B_NO_REPLY, "B_NO_REPLY" },
	{ B_MESSAGE_NOT_UNDERSTOOD, "B_MESSAGE_NOT_UNDERSTOOD" },
	{ B_GET_PROPERTY, "B_GET_PROPERTY" },
	{ B_SET_PROPERTY, "B_SET_PROPERTY" },
	{ B_COUNT_PROPERTIES, "B_COUNT_PROPERTIES" },
	{ B_CREATE_PROPERTY, "B_CREATE_PROPERTY" },
	{ B_DELETE_PROPERTY, "B_DELETE_PROPERTY" },
	{ B_EXECUTE_PROPERTY, "B_EXECUTE_PROPERTY" },
	{ B_GET_SUPPORTED_SUITES, "B_GET_SUPPORTED_SUITES" },
	{ B_QUIT_REQUESTED, "B_QUIT_REQUESTED" },
	{ B_ZOOM, "B_ZOOM" },
};

const Named kTypes[] = {
	{ B_BOOL_TYPE, "B_BOOL_TYPE" },
	{ B_DOUBLE_TYPE, "B_DOUBLE_TYPE" },
	{ B_FLOAT_TYPE, "B_FLOAT_TYPE" },
	{ B_INT8_TYPE, "B_INT8_TYPE" },
	{ B_INT16_TYPE, "B_INT16_TYPE" },
	{ B_INT32_TYPE, "B_INT32_TYPE" },
	{ B_INT64_TYPE, "B_INT64_TYPE" },
	{ B_UINT8_TYPE, "B_UINT8_TYPE" },
	{ B_UINT16_TYPE, "B_UINT16_TYPE" },
	{ B_UINT32_TYPE, "B_UINT32_TYPE" },
	{ B_UINT64_TYPE, "B_UINT64_TYPE" },
	{ B_MESSAGE_TYPE, "B_MESSAGE_TYPE" },
	{ B_MESSENGER_TYPE, "B_MESSENGER_TYPE" },
	{ B_POINTER_TYPE, "B_POINTER_TYPE" },
	{ B_POINT_TYPE, "B_POINT_TYPE" },
	{ B_PROPERTY_INFO_TYPE, "B_PROPERTY_INFO_TYPE" },
	{ B_RAW_TYPE, "B_RAW_TYPE" },
	{ B_RECT_TYPE, "B_RECT_TYPE" },
	{ B_STRING_TYPE, "B_STRING_TYPE" },
};

const Named kSpecifiers[] = {
	{ B_DIRECT_SPECIFIER, "DIRECT" },
	{ B_INDEX_SPECIFIER, "INDEX" },
	{ B_REVERSE_INDEX_SPECIFIER, "REVERSE_INDEX" },
	{ B_RANGE_SPECIFIER, "RANGE" },
	{ B_REVERSE_RANGE_SPECIFIER, "REVERSE_RANGE" },
	{ B_NAME_SPECIFIER, "NAME" },
	{ B_ID_SPECIFIER, "ID" },
};


// Takes the bytes from the highest down, so 0x73697a65 reads 'size'. Unprintable bytes become
// dots, so the code 5 gives '....'.
std::string
FourCharacters(uint32 code)
{
	std::string text = "'";
	for (int shift = 24; shift >= 0; shift -= 8) {
		char character = char(code >> shift);
		// Where char is signed, a byte above 0x7f would be negative, which isprint() does not
		// accept; hence the cast.
		text += isprint((unsigned char)character) ? character : '.';
	}
	return text + "'";
}


// The first match wins, and a code missing from the table is still shown, through
// FourCharacters().
std::string
NameOf(uint32 code, const Named* table, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		if (table[i].code == code)
			return table[i].name;
	}
	return FourCharacters(code);
}


void
Indent(FILE* stream, int depth)
{
	for (int i = 0; i < depth; i++)
		fputs("    ", stream);
}


// Copies the bytes out because data need not be aligned for T. It must point to at least sizeof(T)
// bytes.
template <typename T>
T
ValueOf(const void* data)
{
	T value;
	memcpy(&value, data, sizeof(value));
	return value;
}

}


void
ReplyPrinter::Print(const BMessage& message, FILE* stream)
{
	fprintf(stream, "Reply ");
	_PrintMessage(message, stream, 0);
}


std::string
ReplyPrinter::CodeName(uint32 code)
{
	return NameOf(code, kCodes, sizeof(kCodes) / sizeof(kCodes[0]));
}


std::string
ReplyPrinter::TypeName(type_code type)
{
	return NameOf(type, kTypes, sizeof(kTypes) / sizeof(kTypes[0]));
}


// The heading continues the line the caller began, either "Reply " or an item's label; the fields
// go one level below depth.
void
ReplyPrinter::_PrintMessage(const BMessage& message, FILE* stream, int depth)
{
	fprintf(stream, "BMessage(%s)\n", CodeName(message.what).c_str());
	const char* name;
	type_code type;
	int32 count;
	for (int32 field = 0; message.GetInfo(B_ANY_TYPE, field, &name, &type, &count) == B_OK;
		 field++) {
		for (int32 item = 0; item < count; item++) {
			const void* data;
			ssize_t size;
			if (message.FindData(name, type, item, &data, &size) != B_OK)
				continue;
			Indent(stream, depth + 1);
			// The index appears only when a name holds several items; the second of two reads
			// "name"[1].
			if (count > 1)
				fprintf(stream, "\"%s\"[%" PRId32 "] (%s) : ", name, item, TypeName(type).c_str());
			else
				fprintf(stream, "\"%s\" (%s) : ", name, TypeName(type).c_str());
			_PrintItem(type, data, size, stream, depth + 1);
		}
	}
}


// Cases that print a value also end the line and return. Leaving the switch means that the type
// has no case or that a nested message could not be unflattened, and the bytes are dumped instead.
void
ReplyPrinter::_PrintItem(type_code type, const void* data, ssize_t size, FILE* stream, int depth)
{
	switch (type) {
		case B_BOOL_TYPE:
			fprintf(stream, "%s\n", ValueOf<bool>(data) ? "true" : "false");
			return;
		case B_INT8_TYPE:
			fprintf(stream, "%d\n", int(ValueOf<int8>(data)));
			return;
		case B_INT16_TYPE:
			fprintf(stream, "%d\n", int(ValueOf<int16>(data)));
			return;
		case B_INT32_TYPE: {
			int32 value = ValueOf<int32>(data);
			// A value of -1 prints as -1 (0xffffffff), followed by the system's text for that
			// code.
			fprintf(stream, "%" PRId32 " (0x%08" PRIx32 ")", value, uint32(value));
			// Status codes are named.
			if (value < 0)
				fprintf(stream, " %s", strerror(value));
			fputc('\n', stream);
			return;
		}
		case B_INT64_TYPE:
			fprintf(stream, "%" PRId64 "\n", ValueOf<int64>(data));
			return;
		case B_UINT8_TYPE:
			fprintf(stream, "%u\n", unsigned(ValueOf<uint8>(data)));
			return;
		case B_UINT16_TYPE:
			fprintf(stream, "%u\n", unsigned(ValueOf<uint16>(data)));
			return;
		case B_UINT32_TYPE:
			fprintf(stream, "%" PRIu32 " (0x%08" PRIx32 ")\n", ValueOf<uint32>(data),
				ValueOf<uint32>(data));
			return;
		case B_UINT64_TYPE:
			fprintf(stream, "%" PRIu64 "\n", ValueOf<uint64>(data));
			return;
		case B_FLOAT_TYPE:
			fprintf(stream, "%g\n", double(ValueOf<float>(data)));
			return;
		case B_DOUBLE_TYPE:
			fprintf(stream, "%g\n", ValueOf<double>(data));
			return;
		// The size counts the terminating NUL, so "hello" has size 6 and is printed with a
		// precision of 5. The precision also keeps the output within the item, and a size of 0
		// prints empty quotes.
		case B_STRING_TYPE:
			fprintf(
				stream, "\"%.*s\"\n", int(size > 0 ? size - 1 : 0), static_cast<const char*>(data));
			return;
		case B_POINT_TYPE: {
			BPoint point = ValueOf<BPoint>(data);
			fprintf(stream, "BPoint(%g, %g)\n", double(point.x), double(point.y));
			return;
		}
		case B_RECT_TYPE: {
			BRect rect = ValueOf<BRect>(data);
			fprintf(stream, "BRect(%g, %g, %g, %g)\n", double(rect.left), double(rect.top),
				double(rect.right), double(rect.bottom));
			return;
		}
		case B_MESSENGER_TYPE: {
			// The record is read as port, token and team in that order, but printed with the team
			// first.
			int32 record[3];
			memcpy(record, data, sizeof(record));
			fprintf(stream, "BMessenger(team %" PRId32 ", port %" PRId32 ", token %" PRId32 ")\n",
				record[2], record[0], record[1]);
			return;
		}
		case B_POINTER_TYPE:
			fprintf(stream, "%p\n", ValueOf<void*>(data));
			return;
		case B_MESSAGE_TYPE: {
			BMessage inner;
			if (inner.Unflatten(static_cast<const char*>(data), size) == B_OK) {
				// depth is already that of the item's own line, so the inner fields land one level
				// further in.
				_PrintMessage(inner, stream, depth);
				return;
			}
			break;
		}
		case B_PROPERTY_INFO_TYPE:
			_PrintPropertyInfo(data, size, stream, depth);
			return;
	}
	_PrintHex(data, size, stream);
}


void
ReplyPrinter::_PrintPropertyInfo(const void* data, ssize_t size, FILE* stream, int depth)
{
	BPropertyInfo info;
	if (info.Unflatten(B_PROPERTY_INFO_TYPE, data, size) != B_OK) {
		_PrintHex(data, size, stream);
		return;
	}
	// Ends the label's line so that the table starts on its own; the hex dump above stays on the
	// label's line instead.
	fputc('\n', stream);
	Indent(stream, depth + 1);
	fprintf(stream, "%-16s %-44s %-36s %s\n", "property", "commands", "specifiers", "types");
	for (const property_info* property = info.Properties();
		 property != nullptr && property->name != nullptr; property++) {
		std::string commands;
		// A list ends at a 0 or after 10 entries. A full one has no 0 to stop at, so the bound is
		// tested before the entry is read.
		for (int i = 0; i < 10 && property->commands[i] != 0; i++)
			commands += (i > 0 ? " " : "") + CodeName(property->commands[i]);
		std::string specifiers;
		for (int i = 0; i < 10 && property->specifiers[i] != 0; i++) {
			specifiers += (i > 0 ? " " : "")
				+ NameOf(property->specifiers[i], kSpecifiers,
					sizeof(kSpecifiers) / sizeof(kSpecifiers[0]));
		}
		std::string types;
		for (int i = 0; i < 10 && property->types[i] != 0; i++)
			types += (i > 0 ? " " : "") + TypeName(property->types[i]);
		Indent(stream, depth + 1);
		// The widths are minimums: a long list pushes the later columns right and is not cut.
		// Empty commands or specifiers show as (any), empty types as nothing.
		fprintf(stream, "%-16s %-44s %-36s %s\n", property->name,
			commands.empty() ? "(any)" : commands.c_str(),
			specifiers.empty() ? "(any)" : specifiers.c_str(), types.c_str());
		if (property->usage != nullptr && property->usage[0] != '\0') {
			Indent(stream, depth + 2);
			fprintf(stream, "%s\n", property->usage);
		}
	}
}


void
ReplyPrinter::_PrintHex(const void* data, ssize_t size, FILE* stream)
{
	const uint8* bytes = static_cast<const uint8*>(data);
	fprintf(stream, "%zd bytes:", size);
	// Limits the bytes shown, not the count printed before them. Exactly 64 bytes appear in full
	// without the dots.
	const ssize_t kShown = 64;
	for (ssize_t i = 0; i < size && i < kShown; i++)
		fprintf(stream, " %02x", bytes[i]);
	fputs(size > kShown ? " ...\n" : "\n", stream);
}
