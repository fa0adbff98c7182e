/*
 * Compiles a text of resource statements into a list of typed, numbered and optionally named
 * blocks of bytes. The text is first cut into tokens as a whole, and a recursive descent over them
 * then appends each item's bytes to the resource being built. A resource joins the list only when
 * its whole statement is good; after a bad one, parsing resumes behind the next semicolon, so one
 * run can report many errors. A parse function that returns false has already recorded why, or has
 * met a bad token that the tokenizer reported, so callers just pass the failure on. Results and
 * errors stay in the object until the next text is parsed.
 */
#include "DefinitionParser.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <Message.h>
#include <TypeConstants.h>

#include "PaletteImage.h"
#include "ResourceTable.h"

using BPrivate::ResourceTable;

namespace {

// Checked between statements only. Errors of the tokenizer count as well, so a text with this many
// bad tokens has none of its statements parsed.
const size_t kMaxErrors = 50;
// Both sizes include a terminating NUL, so the texts themselves may take 63 and 255 bytes.
const size_t kShortInfoSize = 64;
const size_t kLongInfoSize = 256;

struct IntegerKind {
	const char* name;
	int bits;
	bool isSigned;
};

const IntegerKind kIntegerKinds[] = {
	{ "int8", 8, true },
	{ "int16", 16, true },
	{ "int32", 32, true },
	{ "int64", 64, true },
	{ "uint8", 8, false },
	{ "uint16", 16, false },
	{ "uint32", 32, false },
	{ "uint64", 64, false },
};

// The position in this list is the number stored: "beta" gives 2.
const char* const kVarietyNames[]
	= { "development", "alpha", "beta", "gamma", "golden_master", "final" };


// Writes the low byte first whatever the host's byte order, and drops bits above the width: 0x1234
// as 16 bits becomes 34 12. A negative value arrives in two's complement and so needs no case of
// its own.
void
AppendInteger(std::vector<uint8>& data, uint64 value, int bits)
{
	for (int shift = 0; shift < bits; shift += 8)
		data.push_back((uint8)(value >> shift));
}


// Undoes the packing done by the tokenizer, with the first character in the highest byte.
std::string
TypeCodeText(uint32 code)
{
	std::string text = "'";
	for (int shift = 24; shift >= 0; shift -= 8)
		text += (char)(code >> shift);
	return text + "'";
}


int
HexValue(char character)
{
	if (character >= '0' && character <= '9')
		return character - '0';
	if (character >= 'a' && character <= 'f')
		return character - 'a' + 10;
	if (character >= 'A' && character <= 'F')
		return character - 'A' + 10;
	return -1;
}

}


DefinitionParser::DefinitionParser()
	: fPosition(0)
{
}


bool
DefinitionParser::ParseFile(const char* path)
{
	std::ifstream stream(path, std::ios::binary);
	if (!stream) {
		fErrors.push_back(std::string(path) + ": cannot open: " + strerror(errno));
		return false;
	}
	std::ostringstream contents;
	contents << stream.rdbuf();
	// An empty file sets the fail bit of contents but not the bad bit of stream, so it passes as a
	// text without statements.
	if (stream.bad()) {
		fErrors.push_back(std::string(path) + ": cannot read: " + strerror(errno));
		return false;
	}
	return ParseText(contents.str(), path);
}


bool
DefinitionParser::ParseText(const std::string& text, const std::string& fileName)
{
	fFileName = fileName;
	size_t slash = fileName.rfind('/');
	fFolder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
	fResources.clear();
	fErrors.clear();
	fDependencies.clear();

	_Tokenize(text);
	fPosition = 0;
	// Each attempt at a statement takes at least one token, so the loop ends even if nothing in
	// the text makes sense.
	while (_Peek().kind != kEnd && fErrors.size() < kMaxErrors) {
		if (!_ParseStatement())
			_SkipStatement();
	}
	if (fErrors.size() >= kMaxErrors)
		fErrors.push_back(fFileName + ": too many errors, giving up");
	// Resources from good statements stay in the list even when this is false, so a caller has to
	// look at the result before using them.
	return fErrors.empty();
}


const std::vector<DefinitionParser::Resource>&
DefinitionParser::Resources() const
{
	return fResources;
}


const std::vector<std::string>&
DefinitionParser::Errors() const
{
	return fErrors;
}


// Lists the files that file and cmap8 items have read successfully, in order of use. A file used
// twice is listed twice, and the definition file itself is not included.
const std::vector<std::string>&
DefinitionParser::Dependencies() const
{
	return fDependencies;
}


// Does not stop at a bad spot but records the error there and adds a kBadToken, which the parser
// later refuses without a second message. The closing kEnd is what keeps _Peek() and _Next()
// within the list.
void
DefinitionParser::_Tokenize(const std::string& text)
{
	fTokens.clear();
	int32 line = 1;
	size_t position = 0;
	while (position < text.size()) {
		char character = text[position];
		size_t start = position;
		if (character == '\n') {
			line++;
			position++;
		} else if (character == ' ' || character == '\t' || character == '\r') {
			position++;
		} else if (character == '#') {
			// Stops in front of the newline, so that the branch above counts the line.
			while (position < text.size() && text[position] != '\n')
				position++;
		} else if (isalpha((unsigned char)character) || character == '_') {
			while (position < text.size()
				&& (isalnum((unsigned char)text[position]) || text[position] == '_'))
				position++;
			fTokens.push_back(Token { kWord, text.substr(start, position - start), 0, line });
		} else if (isdigit((unsigned char)character)
			|| ((character == '-' || character == '+') && position + 1 < text.size()
				&& isdigit((unsigned char)text[position + 1]))) {
			// Greedy, so that "12abc" is one bad number rather than two tokens.
			position++;
			while (position < text.size()) {
				char next = text[position];
				char previous = text[position - 1];
				// A sign belongs to the number only right after an exponent letter, as in 1e-5. In
				// 0x1e-5 the e is a digit, so the token ends before the sign.
				bool exponentSign = (next == '-' || next == '+')
					&& (previous == 'e' || previous == 'E') && text.compare(start, 2, "0x") != 0;
				if (!isalnum((unsigned char)next) && next != '.' && next != '_' && !exponentSign)
					break;
				position++;
			}
			fTokens.push_back(Token { kNumber, text.substr(start, position - start), 0, line });
		} else if (character == '"') {
			std::string value;
			bool good = _ReadString(text, position, line, value);
			fTokens.push_back(Token { good ? kString : kBadToken, value, 0, line });
		} else if (character == '\'') {
			size_t end = text.find_first_of("'\n", position + 1);
			bool closed = end != std::string::npos && text[end] == '\'';
			// The opening quote and four characters make a distance of 5 to the closing one.
			bool good = closed && end - position == 5;
			uint32 code = 0;
			for (size_t i = position + 1; good && i < end; i++) {
				unsigned char byte = (unsigned char)text[i];
				good = byte >= 0x20 && byte < 0x7f;
				// The first character ends up in the highest byte: 'CSTR' becomes 0x43535452.
				code = code << 8 | byte;
			}
			if (!good) {
				_Error(
					line, "a type code is four printable characters in single quotes, like 'CSTR'");
				fTokens.push_back(Token { kBadToken, "", 0, line });
			} else
				fTokens.push_back(Token { kTypeCode, text.substr(position, 6), code, line });
			// Without a closing quote the newline is left in place to be counted, and the next
			// line is read normally.
			position = closed ? end + 1 : (end == std::string::npos ? text.size() : end);
		} else if (strchr("(),;", character) != nullptr) {
			fTokens.push_back(Token { kPunctuation, std::string(1, character), 0, line });
			position++;
		} else {
			char shown[16];
			if (isprint((unsigned char)character))
				snprintf(shown, sizeof(shown), "'%c'", character);
			else
				snprintf(shown, sizeof(shown), "byte 0x%02x", (unsigned char)character);
			_Error(line, std::string("unexpected ") + shown);
			fTokens.push_back(Token { kBadToken, "", 0, line });
			position++;
		}
	}
	fTokens.push_back(Token { kEnd, "", 0, line });
}


// Expects position on the opening quote and leaves it behind the closing one, or on the newline if
// the string is not closed. A bad escape is recorded but reading goes on to the closing quote, as
// otherwise the rest of the string would be taken for tokens.
bool
DefinitionParser::_ReadString(
	const std::string& text, size_t& position, int32 line, std::string& value)
{
	bool good = true;
	position++;
	while (true) {
		if (position >= text.size() || text[position] == '\n')
			return _Error(line, "unterminated string");
		char character = text[position++];
		if (character == '"')
			return good;
		if (character != '\\') {
			value += character;
			continue;
		}
		if (position >= text.size())
			return _Error(line, "unterminated string");
		char escape = text[position++];
		switch (escape) {
			case '\\':
			case '"':
			case '\'':
				value += escape;
				break;
			case 'n':
				value += '\n';
				break;
			case 'r':
				value += '\r';
				break;
			case 't':
				value += '\t';
				break;
			case 'x': {
				// The digits are looked at before position moves. If one is missing, a closing
				// quote in its place is still found by the loop. For \x41 the halves 4 and 1 give
				// 0x41, the letter A.
				int high = position < text.size() ? HexValue(text[position]) : -1;
				int low = position + 1 < text.size() ? HexValue(text[position + 1]) : -1;
				if (high < 0 || low < 0) {
					good = _Error(line, "\\x needs two hex digits");
					break;
				}
				position += 2;
				// String items and message strings end at their first NUL, so one inside would cut
				// the text short.
				if (high == 0 && low == 0) {
					good = _Error(line, "a string may not hold a NUL; use a hex item");
					break;
				}
				value += (char)(high << 4 | low);
				break;
			}
			default:
				good = _Error(line, std::string("unknown escape \\") + escape);
				break;
		}
	}
}


// Reads the keyword, type code, id, an optional name, one or more items and the semicolon. On
// failure the position stays where the trouble was, and _SkipStatement() goes on from there.
bool
DefinitionParser::_ParseStatement()
{
	// The token list does not change while statements are parsed, so references like this one
	// remain valid after further calls of _Next().
	const Token& keyword = _Next();
	if (keyword.kind == kBadToken)
		return false;
	if (keyword.kind != kWord || keyword.text != "resource")
		return _ErrorAt(keyword, "expected 'resource', found " + _Describe(keyword));

	const Token& type = _Next();
	if (type.kind != kTypeCode) {
		if (type.kind == kBadToken)
			return false;
		return _ErrorAt(
			type, "expected a type code in single quotes, like 'CSTR', found " + _Describe(type));
	}

	const Token& idToken = _Next();
	uint64 id;
	if (!_ParseInteger(idToken, 32, true, &id))
		return false;

	Resource resource;
	resource.type = type.code;
	// The id was checked as a signed 32-bit number but comes as 64 bits in two's complement; the
	// low half holds the value, so -1 stays -1.
	resource.id = (int32)(uint32)id;
	resource.hasName = false;
	resource.line = keyword.line;
	std::string title = "resource " + TypeCodeText(resource.type) + " " + idToken.text;

	// A string right behind the id can only be the name, since string data needs the word "string"
	// in front of it.
	if (_Peek().kind == kString) {
		const Token& name = _Next();
		if (name.text.empty())
			return _ErrorAt(name, title + ": a name may not be empty; leave it out instead");
		resource.hasName = true;
		resource.name = name.text;
	}
	// The semicolon is only peeked at, so that skipping the statement ends at it and not at the
	// next one's.
	if (_IsPunctuation(_Peek(), ';'))
		return _ErrorAt(_Peek(), title + " has no data");

	while (!_IsPunctuation(_Peek(), ';')) {
		if (_Peek().kind == kEnd)
			return _ErrorAt(_Peek(), title + ": missing ';' at the end of the file");
		if (!_ParseItem(resource))
			return false;
	}
	// Taken before the check for duplicates: if that fails, _SkipStatement() sees the semicolon
	// behind it and leaves the next statement alone.
	_Next();

	// Type and id together must be unique; the same id under another type is fine, and names are
	// not compared. The first definition is kept.
	for (const Resource& other : fResources) {
		if (other.type == resource.type && other.id == resource.id) {
			return _Error(
				resource.line, title + " is already defined at line " + std::to_string(other.line));
		}
	}
	fResources.push_back(std::move(resource));
	return true;
}


// Items are appended without padding, so an int8 followed by an int32 takes five bytes. Bytes left
// by an item that fails do no harm, because the caller then drops the whole resource.
bool
DefinitionParser::_ParseItem(Resource& resource)
{
	const Token& kind = _Next();
	if (kind.kind == kBadToken)
		return false;
	if (kind.kind != kWord) {
		return _ErrorAt(kind,
			"expected a data item (string, int32, uint32, hex, file, cmap8, version...), found "
				+ _Describe(kind));
	}

	if (kind.text == "string") {
		std::string value;
		if (!_ParseStrings(value))
			return false;
		resource.data.insert(resource.data.end(), value.begin(), value.end());
		// One NUL ends the joined text, not each part: "ab" "c" gives four bytes.
		resource.data.push_back('\0');
		return true;
	}
	for (const IntegerKind& integer : kIntegerKinds) {
		if (kind.text != integer.name)
			continue;
		uint64 value;
		if (!_ParseInteger(_Next(), integer.bits, integer.isSigned, &value))
			return false;
		AppendInteger(resource.data, value, integer.bits);
		return true;
	}
	if (kind.text == "hex")
		return _ParseHex(resource.data);
	if (kind.text == "file")
		return _ParseFileItem(resource.data);
	if (kind.text == "cmap8")
		return _ParsePictureItem(resource.data);
	if (kind.text == "version")
		return _ParseVersion(resource.data);
	if (kind.text == "message")
		return _ParseMessage(resource.data);
	return _ErrorAt(kind, "unknown data item '" + kind.text + "'");
}


// Returns the value in two's complement over all 64 bits, so callers can cut it to their width.
// The range is checked on the magnitude, which means that hex digits are a value and not a bit
// pattern: 0xff does not fit in int8.
bool
DefinitionParser::_ParseInteger(const Token& token, int bits, bool isSigned, uint64* value)
{
	if (token.kind == kBadToken)
		return false;
	if (token.kind != kNumber)
		return _ErrorAt(token, "expected a number, found " + _Describe(token));

	const std::string& text = token.text;
	size_t position = 0;
	bool negative = false;
	if (text[position] == '-' || text[position] == '+')
		negative = text[position++] == '-';
	int base = 10;
	if (text.compare(position, 2, "0x") == 0 || text.compare(position, 2, "0X") == 0) {
		base = 16;
		position += 2;
	}
	// Only a bare "0x" gets here with nothing left, since a number token holds at least one digit.
	if (position == text.size())
		return _ErrorAt(token, "'" + text + "' is no number");

	uint64 magnitude = 0;
	for (; position < text.size(); position++) {
		// Letters count as digits from 10 upwards, so the comparison with the base refuses them in
		// decimal numbers: 12abc fails at the a.
		int digit = HexValue(text[position]);
		if (digit < 0 || digit >= base)
			return _ErrorAt(token, "'" + text + "' is no number");
		// Tested before multiplying, because afterwards the overflow could no longer be seen. With
		// 18446744073709551616 the last digit is refused, as 1844674407370955161 is above
		// (UINT64_MAX - 6) / 10.
		if (magnitude > (UINT64_MAX - digit) / base)
			return _ErrorAt(token, text + " is too large");
		magnitude = magnitude * base + digit;
	}

	std::string kind = std::string(isSigned ? "int" : "uint") + std::to_string(bits);
	// Minus zero is let through for unsigned types.
	if (negative && !isSigned && magnitude != 0)
		return _ErrorAt(token, text + " is negative, but " + kind + " is unsigned");
	// Negative numbers reach one further than positive ones: for int8 the limit is 128 with a
	// minus and 127 without. Unsigned 64 bits need their own case, since a shift by the full width
	// is undefined.
	uint64 limit;
	if (isSigned)
		limit = (uint64)1 << (bits - 1);
	else
		limit = bits == 64 ? UINT64_MAX : ((uint64)1 << bits) - 1;
	if (isSigned && !negative)
		limit--;
	if (magnitude > limit)
		return _ErrorAt(token, text + " does not fit in " + kind);

	*value = negative ? ~magnitude + 1 : magnitude;
	return true;
}


// Joins one or more adjacent strings onto value. A bad string behind a good one ends the run and
// is left for whoever reads the next token.
bool
DefinitionParser::_ParseStrings(std::string& value)
{
	if (_Peek().kind != kString) {
		if (_Peek().kind == kBadToken) {
			_Next();
			return false;
		}
		return _ErrorAt(_Peek(), "expected a string, found " + _Describe(_Peek()));
	}
	while (_Peek().kind == kString)
		value += _Next().text;
	return true;
}


// Two digits make a byte, and the pairs are formed after the strings are joined, so "4" "1" is the
// single byte 0x41. Blanks may stand anywhere, even within a pair. An empty string adds nothing.
bool
DefinitionParser::_ParseHex(std::vector<uint8>& data)
{
	// Remembered before the strings are consumed, so that an error points at the first of them.
	int32 line = _Peek().line;
	std::string digits;
	if (!_ParseStrings(digits))
		return false;

	int high = -1;
	for (char character : digits) {
		if (character == ' ' || character == '\t' || character == '\n')
			continue;
		int digit = HexValue(character);
		if (digit < 0) {
			return _Error(
				line, std::string("hex data holds '") + character + "', which is no hex digit");
		}
		if (high < 0)
			high = digit;
		else {
			data.push_back((uint8)(high << 4 | digit));
			high = -1;
		}
	}
	if (high >= 0)
		return _Error(line, "hex data has an odd number of digits");
	return true;
}


bool
DefinitionParser::_ParsePath(std::string* path)
{
	int32 line = _Peek().line;
	if (!_ParseStrings(*path))
		return false;
	if (path->empty())
		return _Error(line, "a file item needs a path");
	if ((*path)[0] != '/')
		*path = fFolder + *path;
	return true;
}


bool
DefinitionParser::_ParseFileItem(std::vector<uint8>& data)
{
	int32 line = _Peek().line;
	std::string path;
	if (!_ParsePath(&path))
		return false;

	int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0)
		return _Error(line, "cannot open '" + path + "': " + strerror(errno));
	struct stat info;
	// Only a regular file has a size that says how much there is to read; directories and pipes
	// are refused.
	if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
		close(descriptor);
		return _Error(line, "'" + path + "' is no regular file");
	}
	// Checked before the buffer grows, so an oversized file costs no memory.
	if ((uint64)info.st_size > ResourceTable::kMaxTableSize) {
		close(descriptor);
		return _Error(line, "'" + path + "' is too large for a resource");
	}

	size_t start = data.size();
	data.resize(start + info.st_size);
	size_t done = 0;
	while (done < (size_t)info.st_size) {
		ssize_t result = read(descriptor, data.data() + start + done, info.st_size - done);
		if (result < 0 && errno == EINTR)
			continue;
		// A read of zero bytes before the expected size means that the file shrank after fstat().
		// Going on would leave zeros in the resource. Bytes added to the file meanwhile are not
		// read.
		if (result <= 0) {
			// The reason is fetched before close(), which may change errno.
			std::string reason = result < 0 ? strerror(errno) : "it became shorter";
			close(descriptor);
			return _Error(line, "cannot read '" + path + "': " + reason);
		}
		done += result;
	}
	close(descriptor);
	fDependencies.push_back(path);
	return true;
}


// The same size limit is handed to the PNG reader, and its error text is reported at the line of
// the item's path.
bool
DefinitionParser::_ParsePictureItem(std::vector<uint8>& data)
{
	int32 line = _Peek().line;
	std::string path;
	if (!_ParsePath(&path))
		return false;
	std::string error;
	if (!PaletteImage::ReadPng(path, ResourceTable::kMaxTableSize, &data, &error))
		return _Error(line, error);
	fDependencies.push_back(path);
	return true;
}


// The fields may come in any order, each at most once; those left out become zero or empty. The
// result has a fixed size of 340 bytes: five 32-bit numbers in the order of kNumberFields, then 64
// and 256 bytes of text. A comma before the closing parenthesis is accepted.
bool
DefinitionParser::_ParseVersion(std::vector<uint8>& data)
{
	if (!_Expect('(', "after 'version'"))
		return false;

	static const char* const kNumberFields[]
		= { "major", "middle", "minor", "variety", "internal" };
	uint64 numbers[5] = {};
	std::string texts[2];
	bool seen[7] = {};

	while (!_IsPunctuation(_Peek(), ')')) {
		const Token& field = _Next();
		if (field.kind == kBadToken)
			return false;
		// 0 to 4 stand for the numbers, 5 and 6 for the two texts; the same index serves seen, and
		// less 5 it serves texts.
		int index = -1;
		for (int i = 0; i < 5; i++) {
			if (field.kind == kWord && field.text == kNumberFields[i])
				index = i;
		}
		if (field.kind == kWord && field.text == "short")
			index = 5;
		if (field.kind == kWord && field.text == "long")
			index = 6;
		if (index < 0) {
			return _ErrorAt(field,
				"expected a version field (major, middle, minor, variety, "
				"internal, short, long), found "
					+ _Describe(field));
		}
		if (seen[index])
			return _ErrorAt(field, "version field '" + field.text + "' is given twice");
		seen[index] = true;

		// The variety may be given by name or by number, so "beta" and 2 store the same. Only the
		// numeric form needs the range check further down.
		if (index == 3 && _Peek().kind == kWord) {
			const Token& name = _Next();
			int variety = -1;
			for (int i = 0; i < 6; i++) {
				if (name.text == kVarietyNames[i])
					variety = i;
			}
			if (variety < 0)
				return _ErrorAt(name, "unknown variety '" + name.text + "'");
			numbers[3] = variety;
		} else if (index < 5) {
			const Token& number = _Next();
			if (!_ParseInteger(number, 32, false, &numbers[index]))
				return false;
			if (index == 3 && numbers[3] > 5)
				return _ErrorAt(number, "variety runs from 0 to 5");
		} else {
			int32 line = _Peek().line;
			std::string& text = texts[index - 5];
			if (!_ParseStrings(text))
				return false;
			size_t limit = (index == 5 ? kShortInfoSize : kLongInfoSize) - 1;
			if (text.size() > limit) {
				return _Error(line,
					"version text '" + field.text + "' is longer than " + std::to_string(limit)
						+ " bytes");
			}
		}

		if (_IsPunctuation(_Peek(), ','))
			_Next();
		else if (!_IsPunctuation(_Peek(), ')'))
			return _ErrorAt(
				_Peek(), "expected ',' or ')' in a version, found " + _Describe(_Peek()));
	}
	_Next();

	for (uint64 number : numbers)
		AppendInteger(data, number, 32);
	size_t sizes[2] = { kShortInfoSize, kLongInfoSize };
	for (int i = 0; i < 2; i++) {
		data.insert(data.end(), texts[i].begin(), texts[i].end());
		// The length check above guarantees at least one zero here. A short text of 3 bytes is
		// followed by 61 zeros.
		data.insert(data.end(), sizes[i] - texts[i].size(), 0);
	}
	return true;
}


bool
DefinitionParser::_ParseMessage(std::vector<uint8>& data)
{
	if (!_Expect('(', "after 'message'"))
		return false;

	// Kept until the end, because errors in flattening are reported at the line of the what code.
	const Token& what = _Next();
	uint64 code;
	if (what.kind == kTypeCode)
		code = what.code;
	else if (what.kind == kNumber) {
		if (!_ParseInteger(what, 32, false, &code))
			return false;
	} else if (what.kind == kBadToken)
		return false;
	else
		return _ErrorAt(what, "expected the message's what code, found " + _Describe(what));

	BMessage message((uint32)code);
	while (_IsPunctuation(_Peek(), ',')) {
		_Next();
		if (!_ParseMessageField(message))
			return false;
	}
	if (!_Expect(')', "at the end of the message"))
		return false;

	ssize_t size = message.FlattenedSize();
	if (size < 0)
		return _ErrorAt(what, "the message cannot be flattened");
	// The old end is kept as an offset and the address is worked out after the resize, which may
	// move the buffer.
	size_t start = data.size();
	data.resize(start + size);
	if (message.Flatten((char*)data.data() + start, size) != B_OK)
		return _ErrorAt(what, "the message cannot be flattened");
	return true;
}


// Reads a type, a name and a value. Repeating a name with the same type adds a further item to
// that field; with another type BMessage refuses it, which is reported below.
bool
DefinitionParser::_ParseMessageField(BMessage& message)
{
	const Token& type = _Next();
	if (type.kind == kBadToken)
		return false;
	if (type.kind != kWord) {
		return _ErrorAt(type,
			"expected the type of a message field (bool, int32, string...), "
			"found "
				+ _Describe(type));
	}

	const Token& name = _Next();
	if (name.kind == kBadToken)
		return false;
	if (name.kind != kString)
		return _ErrorAt(name, "expected the field's name as a string, found " + _Describe(name));
	if (name.text.empty() || name.text.size() > B_FIELD_NAME_LENGTH) {
		return _ErrorAt(
			name, "a field name holds 1 to " + std::to_string(B_FIELD_NAME_LENGTH) + " bytes");
	}
	const char* fieldName = name.text.c_str();

	status_t status = B_OK;
	// Only peeked at, because the string branch needs the token still in place for
	// _ParseStrings(). The other branches consume it themselves.
	const Token& value = _Peek();
	if (type.text == "bool") {
		_Next();
		if (value.kind != kWord || (value.text != "true" && value.text != "false"))
			return _ErrorAt(value, "expected true or false, found " + _Describe(value));
		status = message.AddBool(fieldName, value.text == "true");
	} else if (type.text == "string") {
		std::string text;
		if (!_ParseStrings(text))
			return false;
		status = message.AddString(fieldName, text.c_str());
	} else if (type.text == "float" || type.text == "double") {
		_Next();
		double number;
		if (!_ParseFloat(value, &number))
			return false;
		// Compared while still a double, since converting a value outside a float's range is
		// undefined. 1e39 is thus refused as a float but accepted as a double.
		if (type.text == "float" && fabs(number) > 3.402823466e38)
			return _ErrorAt(value, value.text + " does not fit in a float");
		status = type.text == "float" ? message.AddFloat(fieldName, (float)number)
									  : message.AddDouble(fieldName, number);
	} else {
		const IntegerKind* kind = nullptr;
		for (const IntegerKind& integer : kIntegerKinds) {
			if (type.text == integer.name)
				kind = &integer;
		}
		if (kind == nullptr)
			return _ErrorAt(type, "unknown message field type '" + type.text + "'");
		uint64 number;
		if (!_ParseInteger(_Next(), kind->bits, kind->isSigned, &number))
			return false;
		// Signed kinds are turned into negative widths so that one switch can tell them apart:
		// int16 is -16 and uint16 is 16. What remains for the default is uint64.
		switch (kind->bits * (kind->isSigned ? -1 : 1)) {
			case -8:
				status = message.AddInt8(fieldName, (int8)number);
				break;
			case -16:
				status = message.AddInt16(fieldName, (int16)number);
				break;
			case -32:
				status = message.AddInt32(fieldName, (int32)number);
				break;
			case -64:
				status = message.AddInt64(fieldName, (int64)number);
				break;
			case 8:
				status = message.AddUInt8(fieldName, (uint8)number);
				break;
			case 16:
				status = message.AddUInt16(fieldName, (uint16)number);
				break;
			case 32:
				status = message.AddUInt32(fieldName, (uint32)number);
				break;
			default:
				status = message.AddUInt64(fieldName, number);
				break;
		}
	}

	if (status == B_BAD_TYPE)
		return _ErrorAt(name, "field '" + name.text + "' already holds items of another type");
	if (status != B_OK)
		return _ErrorAt(name, "field '" + name.text + "' cannot be added");
	return true;
}


bool
DefinitionParser::_ParseFloat(const Token& token, double* value)
{
	if (token.kind == kBadToken)
		return false;
	if (token.kind != kNumber)
		return _ErrorAt(token, "expected a number, found " + _Describe(token));

	// strtod() sets errno only on failure, so an old value would be mistaken for one.
	errno = 0;
	char* end;
	*value = strtod(token.text.c_str(), &end);
	// The whole token must be used up, which refuses 1.5x, and the range check refuses 1e400.
	if (*end != '\0' || errno == ERANGE || !isfinite(*value))
		return _ErrorAt(token, "'" + token.text + "' is no finite number");
	return true;
}


const DefinitionParser::Token&
DefinitionParser::_Peek() const
{
	return fTokens[fPosition];
}


// Does not move past kEnd, so calls at the end of the text keep returning it and fPosition stays a
// valid index.
const DefinitionParser::Token&
DefinitionParser::_Next()
{
	const Token& token = fTokens[fPosition];
	if (token.kind != kEnd)
		fPosition++;
	return token;
}


bool
DefinitionParser::_IsPunctuation(const Token& token, char character) const
{
	return token.kind == kPunctuation && token.text[0] == character;
}


// The text in what completes the message, as in: expected '(' after 'version'.
bool
DefinitionParser::_Expect(char character, const char* what)
{
	const Token& token = _Next();
	if (_IsPunctuation(token, character))
		return true;
	if (token.kind == kBadToken)
		return false;
	return _ErrorAt(
		token, std::string("expected '") + character + "' " + what + ", found " + _Describe(token));
}


// Works on tokens, so a semicolon inside a string does not end the skipping. If a statement lacks
// its semicolon, the one after it is skipped as well.
void
DefinitionParser::_SkipStatement()
{
	// The statement's own semicolon may be what it tripped over.
	if (fPosition > 0 && _IsPunctuation(fTokens[fPosition - 1], ';'))
		return;
	while (_Peek().kind != kEnd && !_IsPunctuation(_Next(), ';'))
		;
}


// Returns false so that a parse function can record an error and fail in one statement.
bool
DefinitionParser::_Error(int32 line, const std::string& message)
{
	fErrors.push_back(fFileName + ":" + std::to_string(line) + ": " + message);
	return false;
}


bool
DefinitionParser::_ErrorAt(const Token& token, const std::string& message)
{
	return _Error(token.line, message);
}


// Words and numbers are quoted in the message, while the contents of a string are left out.
std::string
DefinitionParser::_Describe(const Token& token)
{
	switch (token.kind) {
		case kWord:
			return "'" + token.text + "'";
		case kNumber:
			return "the number " + token.text;
		case kString:
			return "a string";
		case kTypeCode:
			return "the type code " + token.text;
		case kPunctuation:
			return "'" + token.text + "'";
		case kBadToken:
			return "a bad token";
		case kEnd:
			return "the end of the file";
	}
	return "something unexpected";
}
