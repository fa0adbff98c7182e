#ifndef _DEFINITION_PARSER_H
#define _DEFINITION_PARSER_H

#include <string>
#include <vector>

#include <SupportDefs.h>

class BMessage;

// Reads a resource definition file, the text from which vix2-rescompile
// builds an executable's resource table.
//
// A definition is a list of statements, each ending in a semicolon:
//
//	resource TYPE ID [NAME] DATA... ;
//
// TYPE is a four-character code in single quotes ('CSTR'), ID a signed
// 32-bit number, NAME an optional string. The data items that follow are
// laid end to end:
//
//	string "text" ["more"...]   the texts joined, with a terminating NUL
//	int8 | int16 | int32 | int64 | uint8 | uint16 | uint32 | uint64 N
//	                            a little-endian number of that width
//	hex "00 1f ab" [...]        raw bytes, two hex digits each; blanks ignored
//	file "path"                 a file's contents; a relative path starts at
//	                            the definition file's folder
//	cmap8 "picture.png"         a PNG picture's pixels in the system palette,
//	                            row after row (PaletteImage.h), as the 32 and
//	                            16 pixel icons 'ICON' and 'MICN' hold them
//	version(major 1, middle 0, minor 0, variety 0, internal 1,
//	        short "1.0d1", long "Name 1.0d1")
//	                            one 340-byte version record; fields may be
//	                            left out (0 or empty); variety is 0 to 5 or
//	                            development, alpha, beta, gamma,
//	                            golden_master, final; short holds at most 63
//	                            bytes, long 255
//	message(WHAT [, TYPE "name" VALUE]...)
//	                            a flattened message; WHAT is a code in quotes
//	                            or a number; TYPE is bool (true or false),
//	                            int8 to int64, uint8 to uint64, float, double
//	                            or string; a name given again adds an item
//
// Numbers are decimal, or hexadecimal after 0x; a minus sign may precede
// them. Strings take the escapes \\ \" \' \n \r \t and \xHH (not \x00).
// '#' starts a comment that runs to the end of the line.
//
// Every error is reported as "file:line: message"; the parser goes on after
// the next semicolon, so that one run shows every faulty statement.
class DefinitionParser {
public:
	struct Resource {
		type_code type;
		int32 id;
		bool hasName;
		std::string name;
		std::vector<uint8> data;
		int32 line;
	};

	DefinitionParser();

	// True when the whole file was read without an error.
	bool ParseFile(const char* path);
	// As ParseFile(), with text standing for the contents of fileName.
	bool ParseText(const std::string& text, const std::string& fileName);

	const std::vector<Resource>& Resources() const;
	const std::vector<std::string>& Errors() const;
	// The files that "file" and "cmap8" items read, for the build's
	// dependencies.
	const std::vector<std::string>& Dependencies() const;

private:
	enum TokenKind { kWord, kNumber, kString, kTypeCode, kPunctuation, kBadToken, kEnd };

	struct Token {
		TokenKind kind;
		std::string text;
		uint32 code;
		int32 line;
	};

	void _Tokenize(const std::string& text);
	bool _ReadString(const std::string& text, size_t& position, int32 line, std::string& value);

	bool _ParseStatement();
	bool _ParseItem(Resource& resource);
	bool _ParseInteger(const Token& token, int bits, bool isSigned, uint64* value);
	bool _ParseStrings(std::string& value);
	bool _ParseHex(std::vector<uint8>& data);
	bool _ParseFileItem(std::vector<uint8>& data);
	bool _ParsePictureItem(std::vector<uint8>& data);
	// The path a "file" or "cmap8" item names, relative ones from the
	// definition's folder; false after reporting an empty one.
	bool _ParsePath(std::string* path);
	bool _ParseVersion(std::vector<uint8>& data);
	bool _ParseMessage(std::vector<uint8>& data);
	bool _ParseMessageField(BMessage& message);
	bool _ParseFloat(const Token& token, double* value);

	const Token& _Peek() const;
	const Token& _Next();
	bool _IsPunctuation(const Token& token, char character) const;
	bool _Expect(char character, const char* what);
	void _SkipStatement();
	bool _Error(int32 line, const std::string& message);
	bool _ErrorAt(const Token& token, const std::string& message);
	static std::string _Describe(const Token& token);

	std::string fFileName;
	std::string fFolder;
	std::vector<Token> fTokens;
	size_t fPosition;
	std::vector<Resource> fResources;
	std::vector<std::string> fErrors;
	std::vector<std::string> fDependencies;
};

#endif
