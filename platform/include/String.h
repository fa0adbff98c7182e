/*
 * Wraps a std::string in an interface of int32 byte offsets and lengths. All text lives in one
 * member, and editing calls such as Append() and Replace() return a BString reference, so they can
 * be chained, while searches and comparisons are const. Raw access is a pair of calls:
 * LockBuffer() hands out the memory and UnlockBuffer() must follow it to settle the length. The
 * private helpers work on size_t offsets, so signed arguments have to be cut to the string before
 * they get there.
 */
#ifndef _B_STRING_H
#define _B_STRING_H

#include <stdarg.h>

#include <string>

#include <SupportDefs.h>

// A string of bytes (UTF-8 text as a rule). String() is never null; offsets
// and lengths out of range are cut to the string instead of failing.
class BString {
public:
	BString();
	// Not explicit, so a C string converts by itself wherever a BString is expected.
	BString(const char* string);
	BString(const char* string, int32 maxLength);
	BString(const BString& string);
	// Being noexcept lets std::vector move its strings instead of copying them when it grows.
	BString(BString&& string) noexcept;
	// Not virtual: an object of a derived class must not be deleted through a BString pointer.
	~BString();

	// The pointer leads into fData; changing or destroying this string can invalidate it, so copy
	// the text to keep it longer.
	const char* String() const { return fData.c_str(); }
	// Counts bytes, not characters: a two-byte UTF-8 letter adds 2. Null bytes inside the text
	// count too.
	int32 Length() const { return (int32)fData.size(); }
	// The number of UTF-8 characters.
	int32 CountChars() const;
	bool IsEmpty() const { return fData.empty(); }

	BString& operator=(const BString& string);
	BString& operator=(BString&& string) noexcept;
	BString& operator=(const char* string);

	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);
	BString& SetTo(const BString& string);
	BString& SetTo(const BString& string, int32 maxLength);
	BString& SetTo(char c, int32 count);
	// Takes from's contents; from is left empty.
	BString& Adopt(BString& from);
	BString& Adopt(BString& from, int32 maxLength);
	// The attribute lets the compiler check arguments against the format. The implicit this is
	// argument 1, so the format is 2 and the first value is 3.
	BString& SetToFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
	// The 0 means there are no separate values to check, only the format string itself, because
	// they arrive in a va_list.
	BString& SetToFormatVarArgs(const char* format, va_list arguments)
		__attribute__((format(printf, 2, 0)));
	BString& AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;
	// Copies the bytes only; no terminating null is added.
	void CopyInto(char* into, int32 fromOffset, int32 length) const;
	// Moves the bytes out of this string into the other.
	BString& MoveInto(BString& into, int32 fromOffset, int32 length);

	BString& operator+=(const BString& string);
	BString& operator+=(const char* string);
	BString& operator+=(char c);
	BString& Append(const BString& string);
	BString& Append(const char* string);
	BString& Append(const BString& string, int32 length);
	BString& Append(const char* string, int32 length);
	BString& Append(char c, int32 count);

	BString& Prepend(const BString& string);
	BString& Prepend(const char* string);
	BString& Prepend(const BString& string, int32 length);
	BString& Prepend(const char* string, int32 length);
	BString& Prepend(char c, int32 count);

	// In the text overloads position comes last, whatever precedes it: Insert(s, 2, 5) has length
	// 2 and position 5, while Insert(s, 1, 2, 5) starts at offset 1 of s.
	BString& Insert(const char* string, int32 position);
	BString& Insert(const char* string, int32 length, int32 position);
	BString& Insert(const char* string, int32 fromOffset, int32 length, int32 position);
	BString& Insert(const BString& string, int32 position);
	BString& Insert(const BString& string, int32 length, int32 position);
	BString& Insert(const BString& string, int32 fromOffset, int32 length, int32 position);
	BString& Insert(char c, int32 count, int32 position);

	BString& Truncate(int32 newLength, bool lazy = true);
	BString& Remove(int32 from, int32 length);
	BString& RemoveFirst(const BString& string);
	BString& RemoveFirst(const char* string);
	BString& RemoveLast(const BString& string);
	BString& RemoveLast(const char* string);
	BString& RemoveAll(const BString& string);
	BString& RemoveAll(const char* string);
	// Removes every byte that occurs in set.
	BString& RemoveSet(const char* set);
	BString& Trim();

	bool operator<(const BString& string) const;
	bool operator<=(const BString& string) const;
	bool operator==(const BString& string) const;
	bool operator>=(const BString& string) const;
	bool operator>(const BString& string) const;
	bool operator!=(const BString& string) const;
	// Taking the C string directly spares building a temporary BString for each comparison.
	bool operator<(const char* string) const;
	bool operator<=(const char* string) const;
	bool operator==(const char* string) const;
	bool operator>=(const char* string) const;
	bool operator>(const char* string) const;
	bool operator!=(const char* string) const;

	int Compare(const BString& string) const;
	int Compare(const char* string) const;
	int Compare(const BString& string, int32 length) const;
	int Compare(const char* string, int32 length) const;
	int ICompare(const BString& string) const;
	int ICompare(const char* string) const;
	int ICompare(const BString& string, int32 length) const;
	int ICompare(const char* string, int32 length) const;

	// Offsets of the first or last match, B_ERROR when there is none.
	int32 FindFirst(const BString& string) const;
	// A match at the very start is offset 0, so the result must be compared with B_ERROR, not
	// tested as a boolean.
	int32 FindFirst(const char* string) const;
	int32 FindFirst(const BString& string, int32 fromOffset) const;
	int32 FindFirst(const char* string, int32 fromOffset) const;
	int32 FindFirst(char c) const;
	int32 FindFirst(char c, int32 fromOffset) const;
	int32 FindLast(const BString& string) const;
	int32 FindLast(const char* string) const;
	int32 FindLast(const BString& string, int32 beforeOffset) const;
	int32 FindLast(const char* string, int32 beforeOffset) const;
	int32 FindLast(char c) const;
	int32 FindLast(char c, int32 beforeOffset) const;
	int32 IFindFirst(const BString& string) const;
	int32 IFindFirst(const char* string) const;
	int32 IFindFirst(const char* string, int32 fromOffset) const;
	int32 IFindLast(const BString& string) const;
	int32 IFindLast(const char* string) const;
	int32 IFindLast(const char* string, int32 beforeOffset) const;

	BString& ReplaceFirst(char replaceThis, char withThis);
	BString& ReplaceLast(char replaceThis, char withThis);
	BString& ReplaceAll(char replaceThis, char withThis, int32 fromOffset = 0);
	// The third argument is a count here but an offset in ReplaceAll(): Replace('a', 'b', 2)
	// limits the replacements to two, ReplaceAll('a', 'b', 2) begins at offset 2.
	BString& Replace(char replaceThis, char withThis, int32 maxReplaceCount, int32 fromOffset = 0);
	BString& ReplaceFirst(const char* replaceThis, const char* withThis);
	BString& ReplaceLast(const char* replaceThis, const char* withThis);
	BString& ReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
	BString& Replace(
		const char* replaceThis, const char* withThis, int32 maxReplaceCount, int32 fromOffset = 0);
	BString& IReplaceAll(const char* replaceThis, const char* withThis, int32 fromOffset = 0);
	// Replaces every byte that occurs in set.
	BString& ReplaceSet(const char* set, char with);

	BString& ToLower();
	BString& ToUpper();
	BString& Capitalize();
	BString& CapitalizeEachWord();

	// The byte at index; 0 outside the string.
	char operator[](int32 index) const { return ByteAt(index); }
	// Returns the byte by value, as operator[] does, so s[0] = 'x' does not compile.
	char ByteAt(int32 index) const;

	// Direct access to at least maxLength bytes (plus a null); the string's
	// length is set again by UnlockBuffer(), from strlen() when it is -1.
	char* LockBuffer(int32 maxLength);
	// Text holding null bytes needs an explicit length, since strlen() stops at the first one: for
	// the bytes a, 0, b it finds 1, not 3.
	BString& UnlockBuffer(int32 length = -1);

	BString& operator<<(const char* string);
	BString& operator<<(const BString& string);
	BString& operator<<(char c);
	// Smaller integers and bool promote to int and land here; a uint8 of 65 therefore takes this
	// overload and not the one for char.
	BString& operator<<(int value);
	BString& operator<<(unsigned int value);
	BString& operator<<(long value);
	BString& operator<<(unsigned long value);
	BString& operator<<(long long value);
	BString& operator<<(unsigned long long value);
	// Two decimals, as the classic system wrote them.
	BString& operator<<(float value);
	BString& operator<<(double value);

private:
	// Offsets and lengths cut to the string.
	size_t _Offset(int32 offset) const;
	size_t _Length(size_t offset, int32 length) const;
	BString& _ReplaceString(const char* replaceThis, const char* withThis, int32 maxCount,
		size_t fromOffset, bool ignoreCase);
	// The offset is unsigned: a negative int32 passed straight in would turn into a huge value, -1
	// into the largest size_t.
	int32 _Find(const char* string, size_t fromOffset, bool ignoreCase) const;
	int32 _FindLast(const char* string, size_t beforeOffset, bool ignoreCase) const;

	// The only state. It stores its own length, so it can hold null bytes that a reader of
	// String() would take for the end.
	std::string fData;
};


// These serve expressions with the C string on the left, such as "a" < s, where a member operator
// cannot be called on the left operand.
bool operator<(const char* a, const BString& b);
bool operator<=(const char* a, const BString& b);
bool operator==(const char* a, const BString& b);
bool operator>(const char* a, const BString& b);
bool operator>=(const char* a, const BString& b);
bool operator!=(const char* a, const BString& b);

// Both names have a reference and a pointer overload, so passing one as a callback needs a target
// type that selects which.
int Compare(const BString& a, const BString& b);
int ICompare(const BString& a, const BString& b);
int Compare(const BString* a, const BString* b);
int ICompare(const BString* a, const BString* b);

#endif
