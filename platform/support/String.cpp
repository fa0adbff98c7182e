/*
 * A byte string on top of a std::string, fData, with 32 bit offsets and lengths. Safe() and
 * BoundedLength() prepare C strings from callers, so that null counts as empty text where it is
 * copied in; _Offset() and _Length() clamp numbers to the data that is there. Searches for text
 * meet in _Find() and _FindLast(), which return an offset or a negative error, and replacing text
 * rests on _ReplaceString() or, for the last match, on _FindLast(). Editing calls return the
 * string itself so that they can be chained.
 */
#include <String.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

// A std::string must not be built from null, and strcmp() and its kin must not be given it.
const char*
Safe(const char* string)
{
	return string != nullptr ? string : "";
}


// strnlen() looks at no more than maxLength bytes, so the text needs no closing null within that
// length. For "abc" a limit of 10 gives 3 and a limit of 2 gives 2.
size_t
BoundedLength(const char* string, int32 maxLength)
{
	if (string == nullptr || maxLength <= 0)
		return 0;
	return strnlen(string, maxLength);
}


// Finds needle in haystack[from, end) ignoring the case of ASCII letters.
size_t
FindIgnoringCase(const std::string& haystack, const char* needle, size_t from)
{
	size_t needleLength = strlen(needle);
	if (needleLength > haystack.size())
		return std::string::npos;
	// Adding on the left keeps the test free of unsigned wrap-around; a from past the end simply
	// fails it. An empty needle matches at from.
	for (size_t i = from; i + needleLength <= haystack.size(); i++) {
		if (strncasecmp(haystack.c_str() + i, needle, needleLength) == 0)
			return i;
	}
	return std::string::npos;
}

}


BString::BString()
{
}


BString::BString(const char* string)
	: fData(Safe(string))
{
}


BString::BString(const char* string, int32 maxLength)
	: fData(Safe(string), BoundedLength(string, maxLength))
{
}


BString::BString(const BString& string)
	: fData(string.fData)
{
}


BString::BString(BString&& string) noexcept
	: fData(std::move(string.fData))
{
	// A moved-from std::string is valid but its content is unspecified; clearing it makes the
	// source reliably empty.
	string.fData.clear();
}


BString::~BString()
{
}


int32
BString::CountChars() const
{
	int32 count = 0;
	// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. The two
	// bytes c3 a9 count as one character, since a9 & c0 is 80.
	for (unsigned char c : fData)
		count += (c & 0xc0) != 0x80;
	return count;
}


BString&
BString::operator=(const BString& string)
{
	fData = string.fData;
	return *this;
}


BString&
BString::operator=(BString&& string) noexcept
{
	fData = std::move(string.fData);
	string.fData.clear();
	return *this;
}


BString&
BString::operator=(const char* string)
{
	return SetTo(string);
}


BString&
BString::SetTo(const char* string)
{
	fData.assign(Safe(string));
	return *this;
}


BString&
BString::SetTo(const char* string, int32 maxLength)
{
	fData.assign(Safe(string), BoundedLength(string, maxLength));
	return *this;
}


BString&
BString::SetTo(const BString& string)
{
	fData = string.fData;
	return *this;
}


BString&
BString::SetTo(const BString& string, int32 maxLength)
{
	if (&string != this)
		fData.assign(string.fData, 0, _Length(0, maxLength));
	else
		Truncate(maxLength);
	return *this;
}


BString&
BString::SetTo(char c, int32 count)
{
	// A negative count would turn into a huge unsigned size, so it becomes 0 and empties the
	// string.
	fData.assign(count > 0 ? count : 0, c);
	return *this;
}


BString&
BString::Adopt(BString& from)
{
	// Without this check, adopting itself would clear the string.
	if (&from != this) {
		fData = std::move(from.fData);
		from.fData.clear();
	}
	return *this;
}


BString&
BString::Adopt(BString& from, int32 maxLength)
{
	Adopt(from);
	return Truncate(maxLength);
}


BString&
BString::SetToFormat(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	SetToFormatVarArgs(format, arguments);
	va_end(arguments);
	return *this;
}


BString&
BString::SetToFormatVarArgs(const char* format, va_list arguments)
{
	va_list copy;
	// vsnprintf() uses up its argument list, and two passes are needed: one to measure, one to
	// write.
	va_copy(copy, arguments);
	int length = vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	// A format that cannot be converted leaves an empty string.
	if (length < 0) {
		fData.clear();
		return *this;
	}
	// Written apart from fData, because an argument may be this string's own text, as in
	// SetToFormat("%s!", s.String()).
	std::string result(length, '\0');
	// The extra byte is for the null, which falls on the string's own terminator. For "%d" with
	// 42, length is 2 and the limit 3.
	vsnprintf(result.data(), length + 1, format, arguments);
	fData = std::move(result);
	return *this;
}


BString&
BString::AppendFormat(const char* format, ...)
{
	// Formatted on its own first, so arguments may point into this string, and a failed format
	// appends nothing.
	BString formatted;
	va_list arguments;
	va_start(arguments, format);
	formatted.SetToFormatVarArgs(format, arguments);
	va_end(arguments);
	return Append(formatted);
}


BString&
BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	size_t offset = _Offset(fromOffset);
	// Taken out before into changes, since into may be this string.
	std::string part = fData.substr(offset, _Length(offset, length));
	into.fData = std::move(part);
	return into;
}


// Writes no closing null; into must have room for the bytes copied, and the caller ends the text
// if it needs to.
void
BString::CopyInto(char* into, int32 fromOffset, int32 length) const
{
	if (into == nullptr)
		return;
	size_t offset = _Offset(fromOffset);
	memcpy(into, fData.data() + offset, _Length(offset, length));
}


BString&
BString::MoveInto(BString& into, int32 fromOffset, int32 length)
{
	// Moving into itself keeps just the chosen part; going on to Remove() would cut into the
	// result.
	if (&into == this)
		return CopyInto(into, fromOffset, length);
	CopyInto(into, fromOffset, length);
	Remove(fromOffset, length);
	return into;
}


BString&
BString::operator+=(const BString& string)
{
	fData += string.fData;
	return *this;
}


BString&
BString::operator+=(const char* string)
{
	fData += Safe(string);
	return *this;
}


BString&
BString::operator+=(char c)
{
	fData += c;
	return *this;
}


BString&
BString::Append(const BString& string)
{
	return *this += string;
}


BString&
BString::Append(const char* string)
{
	return *this += string;
}


BString&
BString::Append(const BString& string, int32 length)
{
	// The length is clamped against the source string, not against this one.
	fData.append(string.fData, 0, string._Length(0, length));
	return *this;
}


BString&
BString::Append(const char* string, int32 length)
{
	fData.append(Safe(string), BoundedLength(string, length));
	return *this;
}


BString&
BString::Append(char c, int32 count)
{
	// As a size, a negative count would be enormous; here it adds nothing.
	if (count > 0)
		fData.append(count, c);
	return *this;
}


BString&
BString::Prepend(const BString& string)
{
	fData.insert(0, string.fData);
	return *this;
}


BString&
BString::Prepend(const char* string)
{
	fData.insert(0, Safe(string));
	return *this;
}


BString&
BString::Prepend(const BString& string, int32 length)
{
	fData.insert(0, string.fData, 0, string._Length(0, length));
	return *this;
}


BString&
BString::Prepend(const char* string, int32 length)
{
	fData.insert(0, Safe(string), BoundedLength(string, length));
	return *this;
}


BString&
BString::Prepend(char c, int32 count)
{
	if (count > 0)
		fData.insert(0, count, c);
	return *this;
}


BString&
BString::Insert(const char* string, int32 position)
{
	// A position before the start inserts at the start, one past the end appends.
	fData.insert(_Offset(position), Safe(string));
	return *this;
}


BString&
BString::Insert(const char* string, int32 length, int32 position)
{
	fData.insert(_Offset(position), Safe(string), BoundedLength(string, length));
	return *this;
}


BString&
BString::Insert(const char* string, int32 fromOffset, int32 length, int32 position)
{
	string = Safe(string);
	size_t available = strlen(string);
	// _Offset() measures this string, so the range within the argument is clamped by hand. From
	// "hello", offset 1 and length 3 insert "ell"; offset 9 becomes 5 and leaves nothing to
	// insert.
	size_t offset = fromOffset <= 0 ? 0 : ((size_t)fromOffset < available ? fromOffset : available);
	size_t count
		= length <= 0 ? 0 : ((size_t)length < available - offset ? length : available - offset);
	fData.insert(_Offset(position), string + offset, count);
	return *this;
}


BString&
BString::Insert(const BString& string, int32 position)
{
	fData.insert(_Offset(position), string.fData);
	return *this;
}


BString&
BString::Insert(const BString& string, int32 length, int32 position)
{
	fData.insert(_Offset(position), string.fData, 0, string._Length(0, length));
	return *this;
}


BString&
BString::Insert(const BString& string, int32 fromOffset, int32 length, int32 position)
{
	// The two offsets belong to different strings: fromOffset is clamped to the source, position
	// to this one.
	size_t offset = string._Offset(fromOffset);
	fData.insert(_Offset(position), string.fData, offset, string._Length(offset, length));
	return *this;
}


BString&
BString::Insert(char c, int32 count, int32 position)
{
	if (count > 0)
		fData.insert(_Offset(position), count, c);
	return *this;
}


// Shortens but does not lengthen. With lazy the memory is kept for later growth; without it the
// string asks to give the spare room back, even if nothing was cut.
BString&
BString::Truncate(int32 newLength, bool lazy)
{
	if (newLength < 0)
		newLength = 0;
	if ((size_t)newLength < fData.size())
		fData.resize(newLength);
	if (!lazy)
		fData.shrink_to_fit();
	return *this;
}


BString&
BString::Remove(int32 from, int32 length)
{
	if (from < 0) {
		// What lies before the start is not there to remove.
		length += from;
		// Removing 5 bytes from -2 thus removes 3 from 0.
		from = 0;
	}
	size_t offset = _Offset(from);
	fData.erase(offset, _Length(offset, length));
	return *this;
}


BString&
BString::RemoveFirst(const BString& string)
{
	return RemoveFirst(string.String());
}


BString&
BString::RemoveFirst(const char* string)
{
	// Removal is replacement by nothing, at most once and from the start.
	return _ReplaceString(string, "", 1, 0, false);
}


BString&
BString::RemoveLast(const BString& string)
{
	return RemoveLast(string.String());
}


BString&
BString::RemoveLast(const char* string)
{
	return ReplaceLast(string, "");
}


BString&
BString::RemoveAll(const BString& string)
{
	return RemoveAll(string.String());
}


BString&
BString::RemoveAll(const char* string)
{
	// One pass from left to right: text that comes together through a removal is not looked at
	// again, so removing "ab" from "aabb" leaves "ab".
	return _ReplaceString(string, "", B_INT32_MAX, 0, false);
}


BString&
BString::RemoveSet(const char* set)
{
	set = Safe(set);
	// strchr() finds the closing null of set as well, so without the first test null bytes inside
	// the string would be removed too.
	std::erase_if(fData, [set](char c) { return c != '\0' && strchr(set, c) != nullptr; });
	return *this;
}


BString&
BString::Trim()
{
	size_t start = 0;
	// The cast matters because isspace() is undefined for negative values, which a plain char
	// above 0x7f can have.
	while (start < fData.size() && isspace((unsigned char)fData[start]))
		start++;
	size_t end = fData.size();
	// Stopping at start makes a string of nothing but spaces empty. For "  a b " start is 2 and
	// end is 5, which keeps "a b".
	while (end > start && isspace((unsigned char)fData[end - 1]))
		end--;
	fData = fData.substr(start, end - start);
	return *this;
}


bool
BString::operator<(const BString& string) const
{
	return Compare(string) < 0;
}


bool
BString::operator<=(const BString& string) const
{
	return Compare(string) <= 0;
}


// Compares all bytes, including any after an embedded null, which Compare() does not see.
bool
BString::operator==(const BString& string) const
{
	return fData == string.fData;
}


bool
BString::operator>=(const BString& string) const
{
	return Compare(string) >= 0;
}


bool
BString::operator>(const BString& string) const
{
	return Compare(string) > 0;
}


bool
BString::operator!=(const BString& string) const
{
	return fData != string.fData;
}


bool
BString::operator<(const char* string) const
{
	return Compare(string) < 0;
}


bool
BString::operator<=(const char* string) const
{
	return Compare(string) <= 0;
}


// A null pointer equals an empty string here, as in the other comparisons with C strings.
bool
BString::operator==(const char* string) const
{
	return Compare(string) == 0;
}


bool
BString::operator>=(const char* string) const
{
	return Compare(string) >= 0;
}


bool
BString::operator>(const char* string) const
{
	return Compare(string) > 0;
}


bool
BString::operator!=(const char* string) const
{
	return Compare(string) != 0;
}


// Orders by byte value and stops at the first null; the ordering operators rest on this.
int
BString::Compare(const BString& string) const
{
	return strcmp(String(), string.String());
}


int
BString::Compare(const char* string) const
{
	return strcmp(String(), Safe(string));
}


int
BString::Compare(const BString& string, int32 length) const
{
	// Comparing no bytes counts as equal. The test also keeps a negative length from becoming a
	// huge one.
	return length > 0 ? strncmp(String(), string.String(), length) : 0;
}


int
BString::Compare(const char* string, int32 length) const
{
	return length > 0 ? strncmp(String(), Safe(string), length) : 0;
}


int
BString::ICompare(const BString& string) const
{
	return strcasecmp(String(), string.String());
}


int
BString::ICompare(const char* string) const
{
	return strcasecmp(String(), Safe(string));
}


int
BString::ICompare(const BString& string, int32 length) const
{
	return length > 0 ? strncasecmp(String(), string.String(), length) : 0;
}


int
BString::ICompare(const char* string, int32 length) const
{
	return length > 0 ? strncasecmp(String(), Safe(string), length) : 0;
}


// The searches return B_ERROR when nothing is found, and B_BAD_VALUE for a null text or a negative
// offset where they take one.
int32
BString::FindFirst(const BString& string) const
{
	return _Find(string.String(), 0, false);
}


int32
BString::FindFirst(const char* string) const
{
	return string != nullptr ? _Find(string, 0, false) : B_BAD_VALUE;
}


int32
BString::FindFirst(const BString& string, int32 fromOffset) const
{
	return fromOffset >= 0 ? _Find(string.String(), fromOffset, false) : B_BAD_VALUE;
}


int32
BString::FindFirst(const char* string, int32 fromOffset) const
{
	if (string == nullptr || fromOffset < 0)
		return B_BAD_VALUE;
	return _Find(string, fromOffset, false);
}


int32
BString::FindFirst(char c) const
{
	return FindFirst(c, 0);
}


int32
BString::FindFirst(char c, int32 fromOffset) const
{
	if (fromOffset < 0)
		return B_BAD_VALUE;
	// An offset past the end is no error of its own: find() reports no match and the result is
	// B_ERROR.
	size_t found = fData.find(c, fromOffset);
	return found != std::string::npos ? (int32)found : B_ERROR;
}


int32
BString::FindLast(const BString& string) const
{
	return _FindLast(string.String(), fData.size(), false);
}


int32
BString::FindLast(const char* string) const
{
	return string != nullptr ? _FindLast(string, fData.size(), false) : B_BAD_VALUE;
}


int32
BString::FindLast(const BString& string, int32 beforeOffset) const
{
	// beforeOffset is where the match must have ended, not where it may start; past the end it
	// means the whole string.
	return beforeOffset >= 0 ? _FindLast(string.String(), _Offset(beforeOffset), false)
							 : B_BAD_VALUE;
}


int32
BString::FindLast(const char* string, int32 beforeOffset) const
{
	if (string == nullptr || beforeOffset < 0)
		return B_BAD_VALUE;
	return _FindLast(string, _Offset(beforeOffset), false);
}


int32
BString::FindLast(char c) const
{
	size_t found = fData.rfind(c);
	return found != std::string::npos ? (int32)found : B_ERROR;
}


int32
BString::FindLast(char c, int32 beforeOffset) const
{
	if (beforeOffset < 0)
		return B_BAD_VALUE;
	// Nothing lies before the start, and 0 - 1 below would wrap around and search the whole
	// string.
	if (beforeOffset == 0)
		return B_ERROR;
	// rfind() takes the last index that may match, hence the step back. In "abca", 'a' before 3 is
	// looked for from index 2 and found at 0.
	size_t found = fData.rfind(c, _Offset(beforeOffset) - 1);
	return found != std::string::npos ? (int32)found : B_ERROR;
}


int32
BString::IFindFirst(const BString& string) const
{
	return _Find(string.String(), 0, true);
}


int32
BString::IFindFirst(const char* string) const
{
	return string != nullptr ? _Find(string, 0, true) : B_BAD_VALUE;
}


int32
BString::IFindFirst(const char* string, int32 fromOffset) const
{
	if (string == nullptr || fromOffset < 0)
		return B_BAD_VALUE;
	return _Find(string, fromOffset, true);
}


int32
BString::IFindLast(const BString& string) const
{
	return _FindLast(string.String(), fData.size(), true);
}


int32
BString::IFindLast(const char* string) const
{
	return string != nullptr ? _FindLast(string, fData.size(), true) : B_BAD_VALUE;
}


int32
BString::IFindLast(const char* string, int32 beforeOffset) const
{
	if (string == nullptr || beforeOffset < 0)
		return B_BAD_VALUE;
	return _FindLast(string, _Offset(beforeOffset), true);
}


BString&
BString::ReplaceFirst(char replaceThis, char withThis)
{
	return Replace(replaceThis, withThis, 1);
}


BString&
BString::ReplaceLast(char replaceThis, char withThis)
{
	size_t found = fData.rfind(replaceThis);
	if (found != std::string::npos)
		fData[found] = withThis;
	return *this;
}


BString&
BString::ReplaceAll(char replaceThis, char withThis, int32 fromOffset)
{
	return Replace(replaceThis, withThis, B_INT32_MAX, fromOffset);
}


BString&
BString::Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset)
{
	// Both limits end the walk, so a count of zero or less changes nothing.
	for (size_t i = _Offset(fromOffset); i < fData.size() && maxReplaceCount > 0; i++) {
		if (fData[i] == replaceThis) {
			fData[i] = withThis;
			maxReplaceCount--;
		}
	}
	return *this;
}


BString&
BString::ReplaceFirst(const char* replaceThis, const char* withThis)
{
	return _ReplaceString(replaceThis, withThis, 1, 0, false);
}


BString&
BString::ReplaceLast(const char* replaceThis, const char* withThis)
{
	// An empty text would match at the end of the string, and withThis would be appended.
	if (replaceThis == nullptr || replaceThis[0] == '\0')
		return *this;
	int32 found = _FindLast(replaceThis, fData.size(), false);
	if (found >= 0)
		fData.replace(found, strlen(replaceThis), Safe(withThis));
	return *this;
}


BString&
BString::ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
	return _ReplaceString(replaceThis, withThis, B_INT32_MAX, _Offset(fromOffset), false);
}


BString&
BString::Replace(
	const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset)
{
	return _ReplaceString(replaceThis, withThis, maxReplaceCount, _Offset(fromOffset), false);
}


BString&
BString::IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset)
{
	return _ReplaceString(replaceThis, withThis, B_INT32_MAX, _Offset(fromOffset), true);
}


BString&
BString::ReplaceSet(const char* set, char with)
{
	set = Safe(set);
	for (char& c : fData) {
		// Null bytes are left alone, since strchr() would find the closing null of set.
		if (c != '\0' && strchr(set, c) != nullptr)
			c = with;
	}
	return *this;
}


BString&
BString::ToLower()
{
	// Goes byte by byte, so a UTF-8 character of several bytes is not converted as a whole.
	for (char& c : fData)
		c = tolower((unsigned char)c);
	return *this;
}


BString&
BString::ToUpper()
{
	for (char& c : fData)
		c = toupper((unsigned char)c);
	return *this;
}


BString&
BString::Capitalize()
{
	ToLower();
	if (!fData.empty())
		fData[0] = toupper((unsigned char)fData[0]);
	return *this;
}


BString&
BString::CapitalizeEachWord()
{
	bool wordStart = true;
	for (char& c : fData) {
		bool letter = isalpha((unsigned char)c);
		if (letter)
			c = wordStart ? toupper((unsigned char)c) : tolower((unsigned char)c);
		// Whatever is not a letter ends a word, digits and punctuation included: "hello
		// WORLD-wide" becomes "Hello World-Wide".
		wordStart = !letter;
	}
	return *this;
}


char
BString::ByteAt(int32 index) const
{
	// Out of range gives 0, which a null byte within the string gives as well.
	if (index < 0 || (size_t)index >= fData.size())
		return 0;
	return fData[index];
}


// Opens the string's own bytes for writing, with room for at least maxLength. Added room is filled
// with nulls that count as part of the string until UnlockBuffer() sets the real length, so the
// two calls belong together. A string that is already longer is not cut, and the pointer holds
// until the string is next changed.
char*
BString::LockBuffer(int32 maxLength)
{
	if (maxLength > 0 && (size_t)maxLength > fData.size())
		fData.resize(maxLength, '\0');
	return fData.data();
}


BString&
BString::UnlockBuffer(int32 length)
{
	// The caller may have written anything short of the null after the
	// locked length; the string ends where it says, or at the first null.
	size_t newLength = length < 0 ? strnlen(fData.c_str(), fData.size()) : _Offset(length);
	// For an empty string locked at 10 with "abc" written, a length of -1 finds the null at 3. A
	// given length is clamped to the locked size.
	fData.resize(newLength);
	return *this;
}


BString&
BString::operator<<(const char* string)
{
	return *this += string;
}


BString&
BString::operator<<(const BString& string)
{
	return *this += string;
}


BString&
BString::operator<<(char c)
{
	return *this += c;
}


BString&
BString::operator<<(int value)
{
	return AppendFormat("%d", value);
}


BString&
BString::operator<<(unsigned int value)
{
	return AppendFormat("%u", value);
}


BString&
BString::operator<<(long value)
{
	return AppendFormat("%ld", value);
}


BString&
BString::operator<<(unsigned long value)
{
	return AppendFormat("%lu", value);
}


BString&
BString::operator<<(long long value)
{
	return AppendFormat("%lld", value);
}


BString&
BString::operator<<(unsigned long long value)
{
	return AppendFormat("%llu", value);
}


BString&
BString::operator<<(float value)
{
	// Two decimals, so 1.5 is added as "1.50".
	return AppendFormat("%.2f", value);
}


BString&
BString::operator<<(double value)
{
	return AppendFormat("%.2f", value);
}


// Clamps a caller's offset to 0 through the size. The end itself is allowed, as the place to
// append: in "hello", 9 becomes 5.
size_t
BString::_Offset(int32 offset) const
{
	if (offset <= 0)
		return 0;
	return (size_t)offset < fData.size() ? offset : fData.size();
}


size_t
BString::_Length(size_t offset, int32 length) const
{
	// Ensures that the subtraction below cannot wrap. In "hello", offset 3 and length 10 give the
	// 2 bytes that are left.
	if (length <= 0 || offset >= fData.size())
		return 0;
	size_t left = fData.size() - offset;
	return (size_t)length < left ? length : left;
}


BString&
BString::_ReplaceString(const char* replaceThis, const char* withThis, int32 maxCount,
	size_t fromOffset, bool ignoreCase)
{
	// An empty text matches everywhere and would not move the search forward.
	if (replaceThis == nullptr || replaceThis[0] == '\0')
		return *this;
	withThis = Safe(withThis);
	size_t replaceLength = strlen(replaceThis);
	size_t withLength = strlen(withThis);

	// Built beside fData, which stays whole until the end, so both texts may point into this
	// string.
	std::string result;
	size_t done = 0;
	size_t position = fromOffset;
	// Copies the stretch before each match, then the new text. For "a-b-c" with "-" to "+" and a
	// count of 1, the match at 1 gives "a+", done becomes 2, and the rest "b-c" follows after the
	// loop.
	for (; maxCount > 0; maxCount--) {
		size_t found = ignoreCase ? FindIgnoringCase(fData, replaceThis, position)
								  : fData.find(replaceThis, position, replaceLength);
		if (found == std::string::npos)
			break;
		result.append(fData, done, found - done);
		result.append(withThis, withLength);
		// The search goes on behind the match in the old data, so inserted text is not searched
		// and replacing "a" with "aa" comes to an end.
		done = position = found + replaceLength;
	}
	// A match has at least one byte, so done is still 0 exactly when none was found.
	if (done == 0)
		return *this;
	result.append(fData, done, std::string::npos);
	fData = std::move(result);
	return *this;
}


int32
BString::_Find(const char* string, size_t fromOffset, bool ignoreCase) const
{
	// An offset equal to the size passes, so an empty text is found at the very end.
	if (fromOffset > fData.size())
		return B_ERROR;
	size_t found
		= ignoreCase ? FindIgnoringCase(fData, string, fromOffset) : fData.find(string, fromOffset);
	return found != std::string::npos ? (int32)found : B_ERROR;
}


int32
BString::_FindLast(const char* string, size_t beforeOffset, bool ignoreCase) const
{
	// The match must lie wholly before beforeOffset.
	size_t length = strlen(string);
	// Also keeps the unsigned subtraction below from wrapping.
	if (length > beforeOffset)
		return B_ERROR;
	// Tests before it decrements, so the starts run from beforeOffset - length down to 0. For "ab"
	// in "abcab" with 5 the first try is 3, which matches; with 4 the tries are 2, 1 and 0.
	for (size_t start = beforeOffset - length + 1; start-- > 0;) {
		bool match = ignoreCase ? strncasecmp(fData.c_str() + start, string, length) == 0
								: fData.compare(start, length, string) == 0;
		if (match)
			return start;
	}
	return B_ERROR;
}


// With the C string on the left, Compare() runs the other way round, so here and in the operators
// below the sign is mirrored.
bool
operator<(const char* a, const BString& b)
{
	return b.Compare(a) > 0;
}


bool
operator<=(const char* a, const BString& b)
{
	return b.Compare(a) >= 0;
}


bool
operator==(const char* a, const BString& b)
{
	return b.Compare(a) == 0;
}


bool
operator>(const char* a, const BString& b)
{
	return b.Compare(a) < 0;
}


bool
operator>=(const char* a, const BString& b)
{
	return b.Compare(a) <= 0;
}


bool
operator!=(const char* a, const BString& b)
{
	return b.Compare(a) != 0;
}


int
Compare(const BString& a, const BString& b)
{
	return a.Compare(b);
}


int
ICompare(const BString& a, const BString& b)
{
	return a.ICompare(b);
}


// The pointers are followed unchecked, so neither may be null.
int
Compare(const BString* a, const BString* b)
{
	return a->Compare(*b);
}


int
ICompare(const BString* a, const BString* b)
{
	return a->ICompare(*b);
}
