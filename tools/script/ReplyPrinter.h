#ifndef VIX2_SCRIPT_REPLY_PRINTER_H
#define VIX2_SCRIPT_REPLY_PRINTER_H

#include <stdio.h>

#include <string>

#include <Message.h>

// Writes a reply for a person to read: its code, then every field with its
// type and each of its items, messages inside messages indented, property
// tables as tables, and data of unknown types in hexadecimal.
class ReplyPrinter {
public:
	static void Print(const BMessage& message, FILE* stream);

	static std::string CodeName(uint32 code);
	static std::string TypeName(type_code type);

private:
	static void _PrintMessage(const BMessage& message, FILE* stream, int depth);
	static void _PrintItem(type_code type, const void* data, ssize_t size, FILE* stream, int depth);
	static void _PrintPropertyInfo(const void* data, ssize_t size, FILE* stream, int depth);
	static void _PrintHex(const void* data, ssize_t size, FILE* stream);
};

#endif
