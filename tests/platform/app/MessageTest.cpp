/*
 * Checks messages as typed containers: adding, finding, replacing and removing items, listing
 * fields, deep copies, nested messages, specifiers and replies. A table of cases drives the same
 * steps for every field type. Each case wraps its calls in functions that take a selector, 0 for
 * the first sample value and 1 for the second, so the test loop needs no knowledge of the type.
 * The remaining tests use small messages and pin down which error each kind of misuse returns.
 */
#include <string.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <Message.h>
#include <Messenger.h>
#include <String.h>


namespace {

// One row per typed field: adds a value, reads it back, replaces it with a
// second value and checks the type code the field got.
struct TypedCase {
	const char* label;
	type_code type;
	// The last argument selects the sample value: 0 for the first, 1 for the second.
	std::function<status_t(BMessage&, const char*, int)> add;
	// Takes the item index first and the sample selector second. True only if the item exists and
	// equals that sample.
	std::function<bool(const BMessage&, const char*, int32, int)> holds;
	std::function<status_t(BMessage&, const char*, int32, int)> replace;
};


// Builds a case from three BMessage members. The exact pointer types in the signature pick the
// right overload of each name, for instance the FindInt32 that takes an index. Callers spell out T
// so that literals such as -8 convert to the field's type.
template <typename T>
TypedCase
MakeCase(const char* label, type_code type, T first, T second,
	status_t (BMessage::*add)(const char*, T),
	status_t (BMessage::*find)(const char*, int32, T*) const,
	status_t (BMessage::*replace)(const char*, int32, T))
{
	// Captures by value, as do the functions below, because the returned case is used after the
	// parameters of this function are gone.
	auto value = [first, second](int which) { return which == 0 ? first : second; };
	return TypedCase { label, type,
		[=](BMessage& message, const char* name, int which) {
			return (message.*add)(name, value(which));
		},
		[=](const BMessage& message, const char* name, int32 index, int which) {
			T found {};
			return (message.*find)(name, index, &found) == B_OK && found == value(which);
		},
		[=](BMessage& message, const char* name, int32 index, int which) {
			return (message.*replace)(name, index, value(which));
		} };
}


std::vector<TypedCase>
TypedCases()
{
	using M = BMessage;
	return {
		MakeCase<int8>("int8", B_INT8_TYPE, -8, 7, &M::AddInt8, &M::FindInt8, &M::ReplaceInt8),
		MakeCase<uint8>(
			"uint8", B_UINT8_TYPE, 200, 1, &M::AddUInt8, &M::FindUInt8, &M::ReplaceUInt8),
		MakeCase<int16>(
			"int16", B_INT16_TYPE, -300, 301, &M::AddInt16, &M::FindInt16, &M::ReplaceInt16),
		MakeCase<uint16>(
			"uint16", B_UINT16_TYPE, 65000, 2, &M::AddUInt16, &M::FindUInt16, &M::ReplaceUInt16),
		MakeCase<int32>(
			"int32", B_INT32_TYPE, -70000, 639, &M::AddInt32, &M::FindInt32, &M::ReplaceInt32),
		MakeCase<uint32>("uint32", B_UINT32_TYPE, 0xdeadbeef, 3, &M::AddUInt32, &M::FindUInt32,
			&M::ReplaceUInt32),
		MakeCase<int64>(
			"int64", B_INT64_TYPE, -(1LL << 40), 4, &M::AddInt64, &M::FindInt64, &M::ReplaceInt64),
		MakeCase<uint64>(
			"uint64", B_UINT64_TYPE, ~0ULL, 5, &M::AddUInt64, &M::FindUInt64, &M::ReplaceUInt64),
		MakeCase<bool>(
			"bool", B_BOOL_TYPE, true, false, &M::AddBool, &M::FindBool, &M::ReplaceBool),
		MakeCase<float>(
			"float", B_FLOAT_TYPE, 639.0f, 0.5f, &M::AddFloat, &M::FindFloat, &M::ReplaceFloat),
		MakeCase<double>("double", B_DOUBLE_TYPE, 1e300, -2.25, &M::AddDouble, &M::FindDouble,
			&M::ReplaceDouble),
		MakeCase<BPoint>("point", B_POINT_TYPE, BPoint(85, 104), BPoint(-1, 2.5), &M::AddPoint,
			&M::FindPoint, &M::ReplacePoint),
		MakeCase<BRect>("rect", B_RECT_TYPE, BRect(0, 0, 639, 479), BRect(1, 2, 3, 4), &M::AddRect,
			&M::FindRect, &M::ReplaceRect),
		TypedCase { "string", B_STRING_TYPE,
			[](BMessage& message, const char* name, int which) {
				// The samples differ in length, so replacing one with the other has to resize the
				// stored item.
				return message.AddString(name, which == 0 ? "Vix2" : "a longer second text");
			},
			[](const BMessage& message, const char* name, int32 index, int which) {
				const char* found = nullptr;
				return message.FindString(name, index, &found) == B_OK
					&& strcmp(found, which == 0 ? "Vix2" : "a longer second text") == 0;
			},
			[](BMessage& message, const char* name, int32 index, int which) {
				return message.ReplaceString(
					name, index, which == 0 ? "Vix2" : "a longer second text");
			} },
		TypedCase { "pointer", B_POINTER_TYPE,
			[](BMessage& message, const char* name, int which) {
				// The first sample is the address of the message itself, so it can be recognised
				// only through that same object. A copy has another address, and after flattening
				// only the null sample can be checked.
				return message.AddPointer(name, which == 0 ? &message : nullptr);
			},
			[](const BMessage& message, const char* name, int32 index, int which) {
				// Starts out non-null, so finding the null sample proves that the call wrote the
				// result.
				void* found = (void*)1;
				return message.FindPointer(name, index, &found) == B_OK
					&& found == (which == 0 ? (void*)&message : nullptr);
			},
			[](BMessage& message, const char* name, int32 index, int which) {
				return message.ReplacePointer(name, index, which == 0 ? &message : nullptr);
			} },
		TypedCase { "raw", B_RAW_TYPE,
			[](BMessage& message, const char* name, int which) {
				char bytes[200];
				memset(bytes, which == 0 ? 0xab : 0x12, sizeof(bytes));
				return message.AddData(name, B_RAW_TYPE, bytes, sizeof(bytes));
			},
			[](const BMessage& message, const char* name, int32 index, int which) {
				const void* data;
				ssize_t size;
				if (message.FindData(name, B_RAW_TYPE, index, &data, &size) != B_OK || size != 200)
					return false;
				// Compared as unsigned bytes, because 0xab held in a plain char may be negative
				// and would then not equal the constant.
				const uint8* bytes = static_cast<const uint8*>(data);
				// The first and last of the 200 bytes stand for the whole block.
				return bytes[0] == (which == 0 ? 0xab : 0x12) && bytes[199] == bytes[0];
			},
			[](BMessage& message, const char* name, int32 index, int which) {
				char bytes[200];
				memset(bytes, which == 0 ? 0xab : 0x12, sizeof(bytes));
				return message.ReplaceData(name, B_RAW_TYPE, index, bytes, sizeof(bytes));
			} },
	};
}

}


TEST(MessageTest, EveryTypeAddsFindsReplacesAndSurvivesFlattening)
{
	for (const TypedCase& test : TypedCases()) {
		SCOPED_TRACE(test.label);
		BMessage message('test');
		ASSERT_EQ(test.add(message, "field", 0), B_OK);
		// Gives the field two items, the first sample at index 0 and the second at index 1.
		ASSERT_EQ(test.add(message, "field", 1), B_OK);
		EXPECT_TRUE(test.holds(message, "field", 0, 0));
		EXPECT_TRUE(test.holds(message, "field", 1, 1));

		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(message.GetInfo("field", &type, &count), B_OK);
		EXPECT_EQ(type, test.type);
		EXPECT_EQ(count, 2);

		// Puts the second sample at index 0, so both items now hold it. Index 1 is checked again
		// to show that its neighbour's replacement left it intact.
		EXPECT_EQ(test.replace(message, "field", 0, 1), B_OK);
		EXPECT_TRUE(test.holds(message, "field", 0, 1));
		EXPECT_TRUE(test.holds(message, "field", 1, 1));
		// With two items, 2 is the first index past the end. Replacing never appends.
		EXPECT_EQ(test.replace(message, "field", 2, 0), B_BAD_INDEX);
		EXPECT_EQ(test.replace(message, "missing", 0, 0), B_NAME_NOT_FOUND);

		ssize_t size = message.FlattenedSize();
		ASSERT_GT(size, 0);
		std::string buffer(size, '\0');
		ASSERT_EQ(message.Flatten(buffer.data(), size), B_OK);
		BMessage copy;
		ASSERT_EQ(copy.Unflatten(buffer.data(), size), B_OK);
		EXPECT_EQ(copy.what, (uint32)'test');
		EXPECT_TRUE(test.holds(copy, "field", 0, 1));
		EXPECT_TRUE(test.holds(copy, "field", 1, 1));

		// A field keeps its type: anything else under its name is refused.
		if (test.type != B_INT32_TYPE) {
			// The int32 case is left out because there the addition would be legitimate.
			EXPECT_EQ(message.AddInt32("field", 1), B_BAD_TYPE);
		}
	}
}


TEST(MessageTest, FindReportsMissingNamesWrongTypesAndIndices)
{
	BMessage message;
	ASSERT_EQ(message.AddInt32("width", 639), B_OK);
	int32 value;
	float other;
	EXPECT_EQ(message.FindInt32("height", &value), B_NAME_NOT_FOUND);
	EXPECT_EQ(message.FindFloat("width", &other), B_BAD_TYPE);
	// The field has one item, so index 0 is its only valid index. Both 1 and -1 must be reported
	// as bad indices, not as a missing name.
	EXPECT_EQ(message.FindInt32("width", 1, &value), B_BAD_INDEX);
	EXPECT_EQ(message.FindInt32("width", -1, &value), B_BAD_INDEX);
	EXPECT_EQ(message.FindInt32(nullptr, &value), B_BAD_VALUE);
	EXPECT_TRUE(message.HasInt32("width"));
	EXPECT_FALSE(message.HasInt32("width", 1));
	EXPECT_FALSE(message.HasFloat("width"));

	const void* data;
	ssize_t size;
	// B_ANY_TYPE matches whatever type the field has, and the size returned is that of the stored
	// int32.
	EXPECT_EQ(message.FindData("width", B_ANY_TYPE, &data, &size), B_OK);
	EXPECT_EQ(size, 4);
	// The size must suit the type: an int32 needs 4 bytes, raw data cannot be empty, and a string
	// must include its NUL, which a size of 3 cuts off "abc".
	EXPECT_EQ(message.AddData("bad", B_INT32_TYPE, &value, 3), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("bad", B_RAW_TYPE, &value, 0), B_BAD_VALUE);
	EXPECT_EQ(message.AddData("bad", B_STRING_TYPE, "abc", 3), B_BAD_VALUE);
	char fixed[8] = {};
	// The first item fixes the size for the whole field, so later additions and replacements of 4
	// bytes do not fit.
	ASSERT_EQ(message.AddData("fixed", B_RAW_TYPE, fixed, 8, true), B_OK);
	EXPECT_EQ(message.AddData("fixed", B_RAW_TYPE, fixed, 4, true), B_BAD_VALUE);
	EXPECT_EQ(message.ReplaceData("fixed", B_RAW_TYPE, 0, fixed, 4), B_BAD_VALUE);
	// One character beyond the longest name allowed.
	EXPECT_EQ(
		message.AddString(std::string(B_FIELD_NAME_LENGTH + 1, 'n').c_str(), "x"), B_BAD_VALUE);
	// Nothing to flatten is refused, not dereferenced.
	EXPECT_EQ(message.AddMessage("nested", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.ReplaceMessage("nested", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddFlat("flat", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.ReplaceFlat("flat", nullptr), B_BAD_VALUE);
}


TEST(MessageTest, VariableSizeItemsAreReplacedAndRemovedInPlace)
{
	BMessage message;
	for (const char* text : { "one", "two", "three" })
		ASSERT_EQ(message.AddString("list", text), B_OK);
	// Works on { one, two, three }. The longer text takes the place of "one", then index 1, "two",
	// is removed, which moves "three" from index 2 to 1.
	ASSERT_EQ(message.ReplaceString("list", 0, "the first, longer"), B_OK);
	ASSERT_EQ(message.RemoveData("list", 1), B_OK);

	// Points at text kept inside the message, so it is fetched anew after each change.
	const char* text;
	ASSERT_EQ(message.FindString("list", 0, &text), B_OK);
	EXPECT_STREQ(text, "the first, longer");
	ASSERT_EQ(message.FindString("list", 1, &text), B_OK);
	EXPECT_STREQ(text, "three");
	EXPECT_EQ(message.FindString("list", 2, &text), B_BAD_INDEX);

	BString string;
	ASSERT_EQ(message.FindString("list", 1, &string), B_OK);
	EXPECT_STREQ(string.String(), "three");
	EXPECT_EQ(message.RemoveData("list", 5), B_BAD_INDEX);

	// Index 0 is removed twice because the remaining item moves down. With its last item gone the
	// field itself disappears, so RemoveName() finds nothing.
	ASSERT_EQ(message.RemoveData("list", 0), B_OK);
	ASSERT_EQ(message.RemoveData("list", 0), B_OK);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.RemoveName("list"), B_NAME_NOT_FOUND);
}


TEST(MessageTest, InfoByTypeAndIndex)
{
	BMessage message;
	message.AddInt32("a", 1);
	message.AddString("b", "x");
	message.AddInt32("c", 2);
	message.AddInt32("c", 3);
	// Counts names, not items: "c" holds two values but counts once.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 3);
	EXPECT_EQ(message.CountNames(B_INT32_TYPE), 2);
	EXPECT_EQ(message.CountNames(B_FLOAT_TYPE), 0);

	const char* name;
	type_code type;
	int32 count;
	// The index runs over the fields of the requested type only. Among the int32 fields "a" is 0
	// and "c" is 1, whereas with B_ANY_TYPE index 1 is "b".
	ASSERT_EQ(message.GetInfo(B_INT32_TYPE, 1, &name, &type, &count), B_OK);
	EXPECT_STREQ(name, "c");
	EXPECT_EQ(count, 2);
	ASSERT_EQ(message.GetInfo(B_ANY_TYPE, 1, &name, &type), B_OK);
	EXPECT_STREQ(name, "b");
	EXPECT_EQ(type, (type_code)B_STRING_TYPE);
	// Two int32 fields exist, so index 2 is out of range. A type with no field at all gets a
	// different error, even for index 0.
	EXPECT_EQ(message.GetInfo(B_INT32_TYPE, 2, &name, &type), B_BAD_INDEX);
	EXPECT_EQ(message.GetInfo(B_FLOAT_TYPE, 0, &name, &type), B_BAD_TYPE);
	bool fixedSize = false;
	ASSERT_EQ(message.GetInfo("b", &type, &fixedSize), B_OK);
	EXPECT_FALSE(fixedSize);

	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 0);
}


TEST(MessageTest, CopiesAreDeepAndNestedMessagesRoundTrip)
{
	BMessage inner('innr');
	inner.AddString("name", "inner");
	BMessage outer('outr');
	ASSERT_EQ(outer.AddMessage("child", &inner), B_OK);
	// Changed after it was added. The child found later must still say "inner", since adding
	// stores the contents as they were.
	inner.ReplaceString("name", "changed");

	BMessage copy(outer);
	// Emptying the original shows that the copy shares no data with it.
	outer.MakeEmpty();
	BMessage found;
	ASSERT_EQ(copy.FindMessage("child", &found), B_OK);
	EXPECT_EQ(found.what, (uint32)'innr');
	const char* name;
	ASSERT_EQ(found.FindString("name", &name), B_OK);
	EXPECT_STREQ(name, "inner");

	BMessage assigned;
	assigned = copy;
	EXPECT_TRUE(assigned.HasMessage("child"));
	BMessage moved(std::move(assigned));
	EXPECT_TRUE(moved.HasMessage("child"));
}


TEST(MessageTest, MessengersAreStoredAsAddresses)
{
	BMessage message;
	BMessenger invalid;
	ASSERT_EQ(message.AddMessenger("target", invalid), B_OK);
	BMessenger found;
	ASSERT_EQ(message.FindMessenger("target", &found), B_OK);
	// A messenger without a target can still be stored and comes back equal, so finding one says
	// nothing about whether it can be used.
	EXPECT_TRUE(found == invalid);
	EXPECT_FALSE(found.IsValid());
}


TEST(MessageTest, SpecifiersStackAndPop)
{
	BMessage message(B_GET_PROPERTY);
	EXPECT_FALSE(message.HasSpecifiers());
	int32 index;
	// With no specifier on the message there is no current one, which is an error and not an index
	// of -1 with B_OK.
	EXPECT_EQ(message.GetCurrentSpecifier(&index), B_BAD_SCRIPT_SYNTAX);

	// The arguments decide the form: a property alone is direct, an int32 makes an index, a string
	// a name, and two numbers a range. The cast picks the index overload.
	ASSERT_EQ(message.AddSpecifier("Frame"), B_OK);
	ASSERT_EQ(message.AddSpecifier("View", (int32)3), B_OK);
	ASSERT_EQ(message.AddSpecifier("Window", "Vix2"), B_OK);
	ASSERT_EQ(message.AddSpecifier("Item", 2, 5), B_OK);
	EXPECT_TRUE(message.HasSpecifiers());

	// Listed in reverse order of adding, since the specifier added last is the current one.
	struct Expected {
		int32 form;
		const char* property;
	} expected[] = {
		{ B_RANGE_SPECIFIER, "Item" },
		{ B_NAME_SPECIFIER, "Window" },
		{ B_INDEX_SPECIFIER, "View" },
		{ B_DIRECT_SPECIFIER, "Frame" },
	};
	for (int i = 0; i < 4; i++) {
		BMessage specifier;
		int32 form;
		const char* property;
		ASSERT_EQ(message.GetCurrentSpecifier(&index, &specifier, &form, &property), B_OK);
		// Four specifiers have the indices 0 to 3, and each pop moves the current one down by one:
		// 3, 2, 1, 0.
		EXPECT_EQ(index, 3 - i);
		EXPECT_EQ(form, expected[i].form);
		EXPECT_STREQ(property, expected[i].property);
		if (form == B_INDEX_SPECIFIER) {
			int32 value;
			ASSERT_EQ(specifier.FindInt32("index", &value), B_OK);
			EXPECT_EQ(value, 3);
		}
		if (form == B_NAME_SPECIFIER) {
			const char* name;
			ASSERT_EQ(specifier.FindString("name", &name), B_OK);
			EXPECT_STREQ(name, "Vix2");
		}
		// Without a specifier message of the caller's the property text
		// still comes back.
		ASSERT_EQ(message.GetCurrentSpecifier(nullptr, nullptr, nullptr, &property), B_OK);
		EXPECT_STREQ(property, expected[i].property);
		ASSERT_EQ(message.PopSpecifier(), B_OK);
	}
	EXPECT_FALSE(message.HasSpecifiers());
	EXPECT_EQ(message.PopSpecifier(), B_BAD_VALUE);

	// The current specifier travels with a flattened copy.
	ASSERT_EQ(message.SetCurrentSpecifier(1), B_OK);
	std::string buffer(message.FlattenedSize(), '\0');
	ASSERT_EQ(message.Flatten(buffer.data(), buffer.size()), B_OK);
	BMessage copy;
	ASSERT_EQ(copy.Unflatten(buffer.data(), buffer.size()), B_OK);
	ASSERT_EQ(copy.GetCurrentSpecifier(&index), B_OK);
	EXPECT_EQ(index, 1);
	// All four specifiers came along in the copy, so 3 is the highest index it accepts.
	EXPECT_EQ(copy.SetCurrentSpecifier(4), B_BAD_INDEX);
}


TEST(MessageTest, RepliesNeedSomewhereToGo)
{
	// Never sent, so there is no sender to reply to. The queries answer with false or null, and
	// SendReply() fails.
	BMessage message('ask ');
	EXPECT_FALSE(message.WasDelivered());
	EXPECT_FALSE(message.IsSourceWaiting());
	EXPECT_FALSE(message.IsReply());
	EXPECT_EQ(message.Previous(), nullptr);
	EXPECT_FALSE(message.ReturnAddress().IsValid());
	EXPECT_EQ(message.SendReply(B_REPLY), B_BAD_REPLY);
}
