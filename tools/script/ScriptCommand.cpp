/*
 * Turns the words of a command line into a scripting BMessage. Parse() walks the words once from
 * left to right: the verb gives the message's code, the properties become its specifiers, and the
 * values after "to" and "with" become fields through AddValue(). The helpers at the top compare
 * keywords without regard to case and accept a number when the whole text is one. Nothing is kept
 * between calls, and the first error ends the work with its reason in *error.
 */
#include "ScriptCommand.h"

#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <AppDefs.h>


namespace {

struct NamedCode {
	const char* name;
	uint32 code;
};

// Searched before a word is taken as a four-character code, so quit gives B_QUIT_REQUESTED and not
// the code 'quit'.
const NamedCode kVerbs[] = {
	{ "get", B_GET_PROPERTY },
	{ "set", B_SET_PROPERTY },
	{ "count", B_COUNT_PROPERTIES },
	{ "create", B_CREATE_PROPERTY },
	{ "delete", B_DELETE_PROPERTY },
	{ "execute", B_EXECUTE_PROPERTY },
	{ "getsuites", B_GET_SUPPORTED_SUITES },
	{ "quit", B_QUIT_REQUESTED },
	{ "B_ABOUT_REQUESTED", B_ABOUT_REQUESTED },
	{ "B_QUIT_REQUESTED", B_QUIT_REQUESTED },
	{ "B_SCREEN_CHANGED", B_SCREEN_CHANGED },
	{ "B_ZOOM", B_ZOOM },
	{ "B_MINIMIZE", B_MINIMIZE },
};


bool
IsWord(const std::string& word, const char* keyword)
{
	return strcasecmp(word.c_str(), keyword) == 0;
}


// An integer from low to high, written in decimal, octal or hexadecimal.
bool
ParseInteger(const std::string& text, int64 low, int64 high, int64* value)
{
	// strtoll() would read empty text as 0 and leave end at the terminator, so the check below
	// could not tell.
	if (text.empty())
		return false;
	char* end;
	errno = 0;
	// Base 0 picks the base from the prefix: 0x1F is 31 and 010 is 8.
	long long parsed = strtoll(text.c_str(), &end, 0);
	if (errno != 0 || *end != '\0' || parsed < low || parsed > high)
		return false;
	*value = parsed;
	return true;
}


bool
ParseNumber(const std::string& text, double* value)
{
	if (text.empty())
		return false;
	char* end;
	errno = 0;
	*value = strtod(text.c_str(), &end);
	// errno refuses an overflow such as 1e999, while inf and nan pass as numbers.
	return errno == 0 && *end == '\0';
}


// "name(inside)" gives inside.
bool
Unwrap(const std::string& text, const char* name, std::string* inside)
{
	size_t length = strlen(name);
	// The 2 stands for the parentheses: int8(5) has 7 characters, so one character from position 5
	// is taken. int8() matches too, with an empty inside.
	if (text.size() < length + 2 || strncasecmp(text.c_str(), name, length) != 0
		|| text[length] != '(' || text.back() != ')')
		return false;
	*inside = text.substr(length + 1, text.size() - length - 2);
	return true;
}


bool
ParseNumbers(const std::string& text, size_t count, float* values)
{
	std::string rest = text;
	for (size_t i = 0; i < count; i++) {
		size_t comma = rest.find(',');
		// A comma must follow every item but the last. With count 4, "1,2,3" fails at i = 2 and a
		// fifth number fails at i = 3.
		if ((comma == std::string::npos) != (i == count - 1))
			return false;
		std::string item = rest.substr(0, comma);
		// For a blank item both searches return npos, which leaves it empty, and ParseNumber()
		// then refuses it.
		item.erase(0, item.find_first_not_of(' '));
		item.erase(item.find_last_not_of(' ') + 1);
		double number;
		if (!ParseNumber(item, &number))
			return false;
		values[i] = float(number);
		rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
	}
	return true;
}

}


// The message is filled while the words are read, so after false it may already hold a code,
// specifiers or fields.
bool
ScriptCommand::Parse(const std::vector<std::string>& words, BMessage* message, std::string* error)
{
	if (words.empty()) {
		*error = "no command given";
		return false;
	}
	if (!_ParseVerb(words[0], &message->what)) {
		*error = "unknown command \"" + words[0] + "\"";
		return false;
	}

	// Properties with their specifiers, innermost first. A message that is
	// no scripting command reads well with an "of" before its target
	// ("size of Window 0").
	std::vector<BMessage> specifiers;
	size_t at = 1;
	if (at < words.size() && IsWord(words[at], "of"))
		at++;
	while (at < words.size() && !IsWord(words[at], "to") && !IsWord(words[at], "with")) {
		if (!specifiers.empty()) {
			if (!IsWord(words[at], "of")) {
				*error = "\"of\" expected before \"" + words[at] + "\"";
				return false;
			}
			if (++at == words.size()) {
				*error = "a property is missing after \"of\"";
				return false;
			}
		}
		const std::string& property = words[at++];
		BMessage specifier(B_DIRECT_SPECIFIER);
		specifier.AddString("property", property.c_str());
		// The word after a property is its specifier unless it is a keyword: "Frame of Window 0"
		// gives Frame a direct specifier and Window the index 0.
		if (at < words.size() && !IsWord(words[at], "of") && !IsWord(words[at], "to")
			&& !IsWord(words[at], "with")) {
			_ParseSpecifier(property, words[at], &specifier);
			at++;
		}
		specifiers.push_back(specifier);
	}
	// The receiver starts with the specifier added last, so adding the innermost first lets Window
	// 0 be resolved before its Frame.
	for (const BMessage& specifier : specifiers)
		message->AddSpecifier(&specifier);

	if (at < words.size() && IsWord(words[at], "to")) {
		if (++at == words.size()) {
			*error = "a value is missing after \"to\"";
			return false;
		}
		if (!AddValue(words[at++], "data", message, error))
			return false;
	}
	if (at < words.size() && IsWord(words[at], "with")) {
		// The first step moves past "with", later ones past "and".
		do {
			if (++at == words.size()) {
				*error = "a field is missing";
				return false;
			}
			const std::string& field = words[at++];
			// The first equals sign divides the field, so a value may contain more of them: a=b=c
			// sets a to "b=c".
			size_t equals = field.find('=');
			if (equals == std::string::npos || equals == 0) {
				*error = "\"" + field + "\" is not name=value";
				return false;
			}
			std::string name = field.substr(0, equals);
			if (!AddValue(field.substr(equals + 1), name.c_str(), message, error))
				return false;
		} while (at < words.size() && IsWord(words[at], "and"));
	}
	// Reached with words left over, such as the 6 in "set Width to 5 6".
	if (at < words.size()) {
		*error = "\"" + words[at] + "\" was not expected";
		return false;
	}
	return true;
}


// Explicit forms are tried before the type is guessed from the text. Among plain words, 42 becomes
// an int32 and 1.5 a float, but 5000000000 and 1e5 go as strings, the first being too large for an
// int32 and the second having no point. string(42) sends digits as text.
bool
ScriptCommand::AddValue(
	const std::string& text, const char* name, BMessage* message, std::string* error)
{
	// A value that names its type must fit it: it is never cut down to the
	// type, nor sent as text instead.
	auto refuse = [&](const char* form) {
		*error = "\"" + text + "\" is not " + form;
		return false;
	};
	std::string inside;
	int64 integer;
	double number;
	float values[4];
	status_t status;
	if (IsWord(text, "true") || IsWord(text, "false"))
		status = message->AddBool(name, IsWord(text, "true"));
	else if (Unwrap(text, "bool", &inside)) {
		if (!IsWord(inside, "true") && !IsWord(inside, "false"))
			return refuse("bool(true or false)");
		status = message->AddBool(name, IsWord(inside, "true"));
	} else if (Unwrap(text, "int8", &inside)) {
		if (!ParseInteger(inside, INT8_MIN, INT8_MAX, &integer))
			return refuse("int8(-128 to 127)");
		status = message->AddInt8(name, int8(integer));
	} else if (Unwrap(text, "int16", &inside)) {
		if (!ParseInteger(inside, INT16_MIN, INT16_MAX, &integer))
			return refuse("int16(-32768 to 32767)");
		status = message->AddInt16(name, int16(integer));
	} else if (Unwrap(text, "int32", &inside)) {
		if (!ParseInteger(inside, INT32_MIN, INT32_MAX, &integer))
			return refuse("int32(-2147483648 to 2147483647)");
		status = message->AddInt32(name, int32(integer));
	} else if (Unwrap(text, "int64", &inside)) {
		if (!ParseInteger(inside, INT64_MIN, INT64_MAX, &integer))
			return refuse("int64(an integer of 64 bits)");
		status = message->AddInt64(name, integer);
	} else if (Unwrap(text, "float", &inside)) {
		// Infinity passes because a float can hold it; 1e39 is finite but above FLT_MAX and is
		// refused.
		if (!ParseNumber(inside, &number) || (isfinite(number) && fabs(number) > FLT_MAX))
			return refuse("float(a number a float holds)");
		status = message->AddFloat(name, float(number));
	} else if (Unwrap(text, "double", &inside)) {
		if (!ParseNumber(inside, &number))
			return refuse("double(a number)");
		status = message->AddDouble(name, number);
	} else if (Unwrap(text, "string", &inside))
		status = message->AddString(name, inside.c_str());
	else if (Unwrap(text, "BRect", &inside)) {
		if (!ParseNumbers(inside, 4, values))
			return refuse("BRect(left, top, right, bottom)");
		status = message->AddRect(name, BRect(values[0], values[1], values[2], values[3]));
	} else if (Unwrap(text, "BPoint", &inside)) {
		if (!ParseNumbers(inside, 2, values))
			return refuse("BPoint(x, y)");
		status = message->AddPoint(name, BPoint(values[0], values[1]));
	} else if (ParseInteger(text, INT32_MIN, INT32_MAX, &integer))
		status = message->AddInt32(name, int32(integer));
	else if (text.find('.') != std::string::npos && ParseNumber(text, &number))
		status = message->AddFloat(name, float(number));
	else
		status = message->AddString(name, text.c_str());
	if (status != B_OK) {
		*error = std::string("cannot add \"") + name + "\": " + strerror(status);
		return false;
	}
	return true;
}


bool
ScriptCommand::_ParseVerb(const std::string& word, uint32* what)
{
	for (const NamedCode& verb : kVerbs) {
		if (IsWord(word, verb.name)) {
			*what = verb.code;
			return true;
		}
	}
	// Both 'size' in quotes and bare size give 0x73697a65, the first character in the highest
	// byte. The uint8 casts keep characters from 0x80 up from being sign-extended into the other
	// bytes.
	std::string code = word;
	if (code.size() == 6 && code.front() == '\'' && code.back() == '\'')
		code = code.substr(1, 4);
	if (code.size() != 4)
		return false;
	*what = uint32(uint8(code[0])) << 24 | uint32(uint8(code[1])) << 16
		| uint32(uint8(code[2])) << 8 | uint32(uint8(code[3]));
	return true;
}


bool
ScriptCommand::_ParseSpecifier(
	const std::string& property, const std::string& word, BMessage* specifier)
{
	int64 index;
	// Parse() has already added the property for its direct specifier; without emptying, the field
	// would hold it twice.
	specifier->MakeEmpty();
	specifier->AddString("property", property.c_str());
	// A number outside this range is not an error: it falls through and becomes a name.
	if (ParseInteger(word, -INT32_MAX, INT32_MAX, &index)) {
		if (index < 0) {
			// -1 is the last, as the reverse index 0.
			specifier->what = B_REVERSE_INDEX_SPECIFIER;
			// Reverse indices count from 0 at the end, so -1 becomes 0 and -3 becomes 2.
			specifier->AddInt32("index", int32(-index - 1));
		} else {
			specifier->what = B_INDEX_SPECIFIER;
			specifier->AddInt32("index", int32(index));
		}
		return true;
	}
	std::string name = word;
	// Quotes that reach this point make a number a name: "0" with its quotes fails as an integer
	// and ends up as the name 0. The size check keeps a lone quote from counting as both ends.
	if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
		name = name.substr(1, name.size() - 2);
	specifier->what = B_NAME_SPECIFIER;
	specifier->AddString("name", name.c_str());
	return true;
}
