/*
 * Implements a message as a list of named, typed arrays kept as raw bytes, together with its flat
 * format, its scripting specifiers and its reply path. The typed adders and finders funnel into
 * AddData(), ReplaceData() and _FindItem(), which check name, type, index and size, so the rest
 * can rely on well-formed fields. Unflatten() applies the same item rules to foreign bytes before
 * it changes anything. Delivery state is kept apart from the fields: a message holds a counted
 * share of a ReplySlot, or a reply address, and _Reply() uses one of them to send a copy back.
 */
#include <Message.h>

#include <ctype.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include <Flattenable.h>
#include <Handler.h>
#include <Looper.h>
#include <Messenger.h>
#include <String.h>

#include "FlatReader.h"
#include "FlatWriter.h"
#include "ReplySlot.h"


using BPrivate::FlatReader;
using BPrivate::FlatWriter;
using BPrivate::ReplySlot;


namespace {

// The characters run from the low byte upwards, so in little-endian order the buffer starts with
// the text V2MF.
const uint32 kFlatMagic = 'V' | ('2' << 8) | ('M' << 16) | ((uint32)'F' << 24);
// Six 4-byte values: magic, total size, what, current specifier, field count and a reserved zero.
// It must change together with Flatten() and Unflatten().
const size_t kHeaderSize = 24;
// type, count, name length, flags, reserved.
const size_t kFieldHeaderSize = 12;
// The only flag bit in use; Unflatten() refuses a field with any other bit set.
const uint8 kFixedSizeFlag = 0x01;
// This field is tied to fCurrentSpecifier, so removing its items or the whole field also adjusts
// that index.
const char* const kSpecifiersField = "specifiers";
// Nesting shown by PrintToStream before it stops descending.
const int kMaxPrintDepth = 16;
// A messenger as a message stores it: port, token, team.
const size_t kMessengerSize = 12;
// Sizes are kept in 32 bits, in memory and when flattened.
const uint64 kMaxSize = B_INT32_MAX;


// The item size a built-in type must have, 0 for types of any size.
size_t
BuiltInSize(type_code type)
{
	// Types that are not listed, such as strings and nested messages, return 0, and IsValidItem()
	// then applies no length rule from this table.
	switch (type) {
		case B_BOOL_TYPE:
		case B_CHAR_TYPE:
		case B_INT8_TYPE:
		case B_UINT8_TYPE:
			return 1;
		case B_INT16_TYPE:
		case B_UINT16_TYPE:
			return 2;
		case B_FLOAT_TYPE:
		case B_INT32_TYPE:
		case B_UINT32_TYPE:
			return 4;
		case B_DOUBLE_TYPE:
		case B_INT64_TYPE:
		case B_OFF_T_TYPE:
		case B_TIME_TYPE:
		case B_UINT64_TYPE:
		case B_POINT_TYPE:
			return 8;
		case B_RECT_TYPE:
			return 16;
		case B_POINTER_TYPE:
			return sizeof(void*);
		case B_MESSENGER_TYPE:
			return kMessengerSize;
		default:
			return 0;
	}
}


// Whether one item's bytes may stand in a field of this type.
bool
IsValidItem(type_code type, const void* data, size_t size)
{
	size_t builtIn = BuiltInSize(type);
	if (builtIn != 0)
		return size == builtIn;
	// FindString() hands out a pointer straight into the stored bytes, so each string has to carry
	// its own terminator. An empty string is one byte long and passes, while a zero-length item
	// does not.
	if (type == B_STRING_TYPE)
		return size > 0 && static_cast<const char*>(data)[size - 1] == '\0';
	return true;
}


bool
IsValidName(const char* name)
{
	// An empty name is accepted. The upper limit also matters to Flatten(), which stores the
	// length in 16 bits.
	return name != nullptr && strlen(name) <= B_FIELD_NAME_LENGTH;
}


void
TypeToText(type_code type, char text[5])
{
	// Goes from the highest byte to the lowest and shows unprintable bytes as dots: 0x4142000A
	// becomes "AB..".
	for (int i = 0; i < 4; i++) {
		char c = (char)(type >> (24 - 8 * i));
		text[i] = isprint((unsigned char)c) ? c : '.';
	}
	text[4] = '\0';
}

}


// One named array of items that share a type. Items lie back to back in data; a fixed-size field
// finds them by multiplication, a variable-size one through ends. Methods here do no range or type
// checks, so callers must compare the index with Count() first. A field in a message has at least
// one item, and no item is empty.
struct BMessage::Field {
	std::string name;
	type_code type;
	bool fixedSize;
	// The size of every item of a fixed-size field.
	uint32 itemSize;
	// Every item's bytes, one after another.
	std::vector<uint8> data;
	// Variable-size fields: where each item ends in data.
	std::vector<uint32> ends;

	// With 12 bytes of data and an itemSize of 4 this gives 3. The division relies on itemSize
	// being nonzero, which holds because empty items are refused before they get here.
	int32 Count() const { return fixedSize ? (int32)(data.size() / itemSize) : (int32)ends.size(); }

	// The pointer leads into data, so it is good only until the field is changed or removed.
	const uint8* Item(int32 index, size_t* size) const
	{
		if (fixedSize) {
			*size = itemSize;
			return data.data() + (size_t)index * itemSize;
		}
		// An item starts where the one before it ends. With ends {3, 8}, item 1 starts at byte 3
		// and is 5 bytes long.
		uint32 start = index > 0 ? ends[index - 1] : 0;
		*size = ends[index] - start;
		return data.data() + start;
	}

	// fixedSize must be set before the first call, since it decides whether an end offset is
	// recorded. The offset fits 32 bits because callers keep the data within kMaxSize.
	void Append(const void* bytes, size_t size)
	{
		const uint8* begin = static_cast<const uint8*>(bytes);
		data.insert(data.end(), begin, begin + size);
		if (!fixedSize)
			ends.push_back((uint32)data.size());
	}

	void Replace(int32 index, const void* bytes, size_t size)
	{
		size_t oldSize;
		uint8* item = const_cast<uint8*>(Item(index, &oldSize));
		// Fixed-size fields always take this path, because ReplaceData() insists on the field's
		// own item size. No offsets move.
		if (oldSize == size) {
			memcpy(item, bytes, size);
			return;
		}
		// Kept as an offset because erase and insert may move the vector's storage, which would
		// leave the item pointer dangling.
		size_t start = item - data.data();
		const uint8* begin = static_cast<const uint8*>(bytes);
		data.erase(data.begin() + start, data.begin() + start + oldSize);
		data.insert(data.begin() + start, begin, begin + size);
		// The replaced item's end and all later ones shift by the size difference. With ends {3,
		// 8, 10}, putting 2 bytes in place of item 1 gives {3, 5, 7}.
		for (size_t i = index; i < ends.size(); i++)
			ends[i] = (uint32)(ends[i] - oldSize + size);
	}

	void Remove(int32 index)
	{
		size_t size;
		const uint8* item = Item(index, &size);
		size_t start = item - data.data();
		data.erase(data.begin() + start, data.begin() + start + size);
		if (!fixedSize) {
			// The removed item's own end goes first, then the later ones move down by its size:
			// {3, 8, 10} without item 0 becomes {5, 7}.
			ends.erase(ends.begin() + index);
			for (size_t i = index; i < ends.size(); i++)
				ends[i] -= (uint32)size;
		}
	}
};


BMessage::BMessage()
	: BMessage(0)
{
}


// A current specifier of -1 means that there is none. The other constructors delegate here, so
// they start from a state without a reply slot that _CopyFrom() and the assignments can build on.
BMessage::BMessage(uint32 command)
	: what(command),
	  fCurrentSpecifier(-1),
	  fTargetToken(B_NULL_TOKEN),
	  fDelivered(false),
	  fIsReply(false),
	  fReplied(false),
	  fQuitLoop(false),
	  fSourceRemote(false),
	  fQueueNext(nullptr)
{
}


BMessage::BMessage(const BMessage& other)
	: BMessage(other.what)
{
	_CopyFrom(other);
}


BMessage::BMessage(BMessage&& other) noexcept
	: BMessage(other.what)
{
	*this = std::move(other);
}


// Gives back this message's share of the reply slot, which is how a waiting sender can learn that
// no holder is left to answer.
BMessage::~BMessage()
{
	_ClearDelivery();
}


BMessage&
BMessage::operator=(const BMessage& other)
{
	if (this != &other) {
		// Has to come before _CopyFrom(), which overwrites fReplySlot without giving back an old
		// share and leaves fPrevious alone when the source has none.
		_ClearDelivery();
		what = other.what;
		_CopyFrom(other);
	}
	return *this;
}


BMessage&
BMessage::operator=(BMessage&& other) noexcept
{
	if (this == &other)
		return *this;
	_ClearDelivery();
	what = other.what;
	fFields = std::move(other.fFields);
	// A moved-from vector is only guaranteed to be in some valid state, so clearing it makes the
	// source reliably empty.
	other.fFields.clear();
	fCurrentSpecifier = other.fCurrentSpecifier;
	fTargetToken = other.fTargetToken;
	fDelivered = other.fDelivered;
	fIsReply = other.fIsReply;
	fReplied = other.fReplied;
	// The request to quit the loop belongs to the one message it was set on and is passed on
	// neither by a move nor by a copy.
	fQuitLoop = false;
	fSourceRemote = other.fSourceRemote;
	fReplyTo = other.fReplyTo;
	// The slot moves with its holder's share.
	fReplySlot = std::move(other.fReplySlot);
	fPrevious = std::move(other.fPrevious);
	fSpecifierCache.reset();
	// The slot pointer has already moved out, so this resets the source's delivery state without
	// returning the share a second time.
	other._ClearDelivery();
	other.fCurrentSpecifier = -1;
	return *this;
}


// Expects that this message holds no slot and no previous message, as after construction or
// _ClearDelivery(). fQueueNext is not copied, so a copy is not linked into the queue its source
// may be in.
void
BMessage::_CopyFrom(const BMessage& other)
{
	fFields = other.fFields;
	fCurrentSpecifier = other.fCurrentSpecifier;
	fTargetToken = other.fTargetToken;
	fDelivered = other.fDelivered;
	fIsReply = other.fIsReply;
	fReplied = other.fReplied;
	fQuitLoop = false;
	fSourceRemote = other.fSourceRemote;
	fReplyTo = other.fReplyTo;
	// Both messages now point to the same slot, so the copy must register as a holder of its own.
	// Otherwise destroying one of them would give up the share of the other.
	fReplySlot = other.fReplySlot;
	if (fReplySlot)
		fReplySlot->AddHolder();
	// A deep copy: each message owns its previous message alone.
	if (other.fPrevious)
		fPrevious = std::make_unique<BMessage>(*other.fPrevious);
	fSpecifierCache.reset();
}


// Returns the message to an undelivered state but keeps its fields, its what code and its current
// specifier. Calling it again is harmless, since an empty slot pointer is skipped.
void
BMessage::_ClearDelivery()
{
	// The slot is taken out of the member before RemoveHolder() runs, so the message no longer
	// refers to it by then. The local pointer keeps the slot alive during the call.
	std::shared_ptr<ReplySlot> slot = std::move(fReplySlot);
	fReplySlot.reset();
	if (slot)
		slot->RemoveHolder();
	fTargetToken = B_NULL_TOKEN;
	fReplyTo = ReplyAddress();
	fDelivered = false;
	fIsReply = false;
	fReplied = false;
	fSourceRemote = false;
	fPrevious.reset();
}


// Old delivery state is dropped first, so nothing of an earlier delivery is mixed with the new
// address. The slot may be empty, in which case replies go to replyTo.
void
BMessage::_SetDelivery(
	int32 targetToken, const ReplyAddress& replyTo, const std::shared_ptr<ReplySlot>& slot)
{
	_ClearDelivery();
	fTargetToken = targetToken;
	fReplyTo = replyTo;
	_SetReplySlot(slot);
}


// Keeps the holder count in step with fReplySlot: the old slot loses a holder and the new one
// gains one. Assigning the member directly would skip this count.
void
BMessage::_SetReplySlot(const std::shared_ptr<ReplySlot>& slot)
{
	if (fReplySlot)
		fReplySlot->RemoveHolder();
	fReplySlot = slot;
	if (fReplySlot)
		fReplySlot->AddHolder();
}


// #pragma mark - fields


BMessage::Field*
BMessage::_FindField(const char* name)
{
	// A linear search in the order of adding. Names are unique within a message, as AddData(),
	// Rename() and Unflatten() see to it, so the first match is the only one.
	for (Field& field : fFields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}


const BMessage::Field*
BMessage::_FindField(const char* name) const
{
	return const_cast<BMessage*>(this)->_FindField(name);
}


status_t
BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	// The index counts only the fields of the requested type. With an int32 field "a", a string
	// field "b" and an int32 field "c", index 1 for B_INT32_TYPE finds "c", while for B_ANY_TYPE
	// it finds "b".
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const Field& field : fFields) {
		if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
			continue;
		if (seen++ != index)
			continue;
		// The name points into the field itself and lasts no longer than the field's name does.
		if (nameFound != nullptr)
			*nameFound = field.name.c_str();
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = field.Count();
		return B_OK;
	}
	// Tells a type that does not occur at all from one with too few fields. An empty message gives
	// B_BAD_TYPE, even for B_ANY_TYPE.
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}


status_t
BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
	int32* countFound) const
{
	return GetInfo(
		typeRequested, index, const_cast<const char**>(nameFound), typeFound, countFound);
}


status_t
BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = field->Count();
	return B_OK;
}


status_t
BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	// The cast selects the overload with the item count. Success also proves that the field
	// exists, so the lookup below needs no null check.
	status_t status = GetInfo(name, typeFound, static_cast<int32*>(nullptr));
	if (status == B_OK && fixedSize != nullptr)
		*fixedSize = _FindField(name)->fixedSize;
	return status;
}


int32
BMessage::CountNames(type_code type) const
{
	if (type == B_ANY_TYPE)
		return (int32)fFields.size();
	int32 count = 0;
	for (const Field& field : fFields) {
		if (field.type == type)
			count++;
	}
	return count;
}


bool
BMessage::IsEmpty() const
{
	return fFields.empty();
}


bool
BMessage::IsSystem() const
{
	// System codes start with an underscore and are all upper case.
	char first = (char)(what >> 24);
	if (first != '_')
		return false;
	// The remaining three characters sit at shifts 16, 8 and 0. A digit or a space in one of them
	// makes the code a non-system one.
	for (int shift = 16; shift >= 0; shift -= 8) {
		char c = (char)(what >> shift);
		if (!isupper((unsigned char)c))
			return false;
	}
	return true;
}


bool
BMessage::IsReply() const
{
	return fIsReply;
}


status_t
BMessage::Rename(const char* oldName, const char* newName)
{
	if (oldName == nullptr || !IsValidName(newName))
		return B_BAD_VALUE;
	Field* field = _FindField(oldName);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// Must precede the duplicate check, where the field would otherwise find itself and report
	// B_NAME_IN_USE.
	if (strcmp(oldName, newName) == 0)
		return B_OK;
	if (_FindField(newName) != nullptr)
		return B_NAME_IN_USE;
	try {
		field->name = newName;
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}


// Appends an item to the field of that name, or creates the field with this as its first item. An
// existing field keeps the type and the fixed or variable layout it was created with, so
// isFixedSize counts only for the first item.
status_t
BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32 /*numItems*/)
{
	// Empty items are refused, which keeps itemSize nonzero for Field::Count().
	if (!IsValidName(name) || data == nullptr || numBytes <= 0 || (uint64)numBytes > kMaxSize)
		return B_BAD_VALUE;
	if (type == B_ANY_TYPE || !IsValidItem(type, data, numBytes))
		return B_BAD_VALUE;

	try {
		Field* field = _FindField(name);
		if (field != nullptr) {
			if (field->type != type)
				return B_BAD_TYPE;
			// All items of a fixed-size field share one itemSize; a field begun with 4-byte items
			// refuses an 8-byte one.
			if (field->fixedSize && field->itemSize != (uint32)numBytes)
				return B_BAD_VALUE;
			// Offsets in ends are 32 bits wide, so the sum of all items is limited and not just
			// the single item.
			if (field->data.size() + numBytes > kMaxSize)
				return B_NO_MEMORY;
			field->Append(data, numBytes);
			return B_OK;
		}

		// Built apart from the list and moved in at the end, so a failed allocation leaves no
		// half-made field behind. fixedSize is set before Append() because that call reads it.
		Field newField;
		newField.name = name;
		newField.type = type;
		newField.fixedSize = isFixedSize;
		newField.itemSize = isFixedSize ? (uint32)numBytes : 0;
		newField.Append(data, numBytes);
		fFields.push_back(std::move(newField));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}


// The common lookup behind the typed finders and HasData(). Errors are reported in the order name,
// type, index. Either output may be null, which lets HasData() test for an item without reading
// it.
status_t
BMessage::_FindItem(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->Count())
		return B_BAD_INDEX;
	size_t size;
	const uint8* item = field->Item(index, &size);
	// No copy is made: the pointer leads into the message and is invalidated when the field
	// changes.
	if (data != nullptr)
		*data = item;
	if (numBytes != nullptr)
		*numBytes = (ssize_t)size;
	return B_OK;
}


status_t
BMessage::FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}


status_t
BMessage::FindData(
	const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const
{
	if (data == nullptr)
		return B_BAD_VALUE;
	return _FindItem(name, type, index, data, numBytes);
}


// Copies the item out, so unlike the pointer from FindData() the value stays good when the message
// changes. On failure the caller's value is not touched.
status_t
BMessage::_FindFixed(const char* name, type_code type, int32 index, void* value, size_t size) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t numBytes;
	status_t status = _FindItem(name, type, index, &data, &numBytes);
	if (status != B_OK)
		return status;
	// Checked when added and when unflattened; kept so that no read can
	// ever run past an item.
	if ((size_t)numBytes != size)
		return B_BAD_DATA;
	memcpy(value, data, size);
	return B_OK;
}


status_t
BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}


// Replaces an item that already exists and never creates a field or extends it. The type must
// match exactly; B_ANY_TYPE gives B_BAD_TYPE, because no field can have that type.
status_t
BMessage::ReplaceData(
	const char* name, type_code type, int32 index, const void* data, ssize_t numBytes)
{
	if (name == nullptr || data == nullptr || numBytes <= 0 || (uint64)numBytes > kMaxSize)
		return B_BAD_VALUE;
	Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->Count())
		return B_BAD_INDEX;
	// A variable-size field may take an item of another length, and Field::Replace() then shifts
	// what follows. A fixed-size field may not.
	if (!IsValidItem(type, data, numBytes)
		|| (field->fixedSize && field->itemSize != (uint32)numBytes))
		return B_BAD_VALUE;
	if (field->data.size() + numBytes > kMaxSize)
		return B_NO_MEMORY;
	try {
		field->Replace(index, data, numBytes);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}


status_t
BMessage::_ReplaceFixed(
	const char* name, type_code type, int32 index, const void* value, size_t size)
{
	return ReplaceData(name, type, index, value, (ssize_t)size);
}


status_t
BMessage::RemoveData(const char* name, int32 index)
{
	if (name == nullptr || index < 0)
		return B_BAD_VALUE;
	Field* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (index >= field->Count())
		return B_BAD_INDEX;
	// The last item takes the field with it, so no field is ever left with zero items. Unflatten()
	// depends on this, as it refuses a count of zero.
	if (field->Count() == 1)
		return RemoveName(name);
	field->Remove(index);
	// Keeps the current specifier within the field: with three specifiers and current index 2,
	// removing one leaves two and moves the index to 1.
	if (strcmp(name, kSpecifiersField) == 0 && fCurrentSpecifier >= field->Count())
		fCurrentSpecifier = field->Count() - 1;
	return B_OK;
}


status_t
BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto iterator = fFields.begin(); iterator != fFields.end(); iterator++) {
		if (iterator->name == name) {
			fFields.erase(iterator);
			if (strcmp(name, kSpecifiersField) == 0)
				fCurrentSpecifier = -1;
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}


// Clears the fields and the specifier state but keeps the what code and all delivery state, so the
// message can still be replied to afterwards.
status_t
BMessage::MakeEmpty()
{
	fFields.clear();
	fCurrentSpecifier = -1;
	fSpecifierCache.reset();
	return B_OK;
}


bool
BMessage::HasData(const char* name, type_code type, int32 index) const
{
	return _FindItem(name, type, index, nullptr, nullptr) == B_OK;
}


// #pragma mark - typed fields


#define VIX2_FIXED_TYPE(Name, Type, TypeCode)                                                      \
	status_t BMessage::Add##Name(const char* name, Type value)                                     \
	{                                                                                              \
		return AddData(name, TypeCode, &value, sizeof(Type), true);                                \
	}                                                                                              \
	status_t BMessage::Find##Name(const char* name, Type* value) const                             \
	{                                                                                              \
		return _FindFixed(name, TypeCode, 0, value, sizeof(Type));                                 \
	}                                                                                              \
	status_t BMessage::Find##Name(const char* name, int32 index, Type* value) const                \
	{                                                                                              \
		return _FindFixed(name, TypeCode, index, value, sizeof(Type));                             \
	}                                                                                              \
	status_t BMessage::Replace##Name(const char* name, Type value)                                 \
	{                                                                                              \
		return _ReplaceFixed(name, TypeCode, 0, &value, sizeof(Type));                             \
	}                                                                                              \
	status_t BMessage::Replace##Name(const char* name, int32 index, Type value)                    \
	{                                                                                              \
		return _ReplaceFixed(name, TypeCode, index, &value, sizeof(Type));                         \
	}                                                                                              \
	bool BMessage::Has##Name(const char* name, int32 index) const                                  \
	{                                                                                              \
		return HasData(name, TypeCode, index);                                                     \
	}

// Each line defines the add, find, replace and has methods of one type. sizeof(Type) has to equal
// BuiltInSize() for the type code, since AddData() would refuse every value otherwise.
VIX2_FIXED_TYPE(Int8, int8, B_INT8_TYPE)
VIX2_FIXED_TYPE(UInt8, uint8, B_UINT8_TYPE)
VIX2_FIXED_TYPE(Int16, int16, B_INT16_TYPE)
VIX2_FIXED_TYPE(UInt16, uint16, B_UINT16_TYPE)
VIX2_FIXED_TYPE(Int32, int32, B_INT32_TYPE)
VIX2_FIXED_TYPE(UInt32, uint32, B_UINT32_TYPE)
VIX2_FIXED_TYPE(Int64, int64, B_INT64_TYPE)
VIX2_FIXED_TYPE(UInt64, uint64, B_UINT64_TYPE)
VIX2_FIXED_TYPE(Float, float, B_FLOAT_TYPE)
VIX2_FIXED_TYPE(Double, double, B_DOUBLE_TYPE)
VIX2_FIXED_TYPE(Point, BPoint, B_POINT_TYPE)
VIX2_FIXED_TYPE(Rect, BRect, B_RECT_TYPE)

#undef VIX2_FIXED_TYPE


status_t
BMessage::AddBool(const char* name, bool value)
{
	// Stored as one byte whatever the compiler's size for bool is, to match BuiltInSize(). On
	// reading, any nonzero byte counts as true.
	uint8 byte = value ? 1 : 0;
	return AddData(name, B_BOOL_TYPE, &byte, 1, true);
}


status_t
BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}


status_t
BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	uint8 byte;
	status_t status = _FindFixed(name, B_BOOL_TYPE, index, &byte, 1);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}


status_t
BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}


status_t
BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	uint8 byte = value ? 1 : 0;
	return _ReplaceFixed(name, B_BOOL_TYPE, index, &byte, 1);
}


bool
BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}


status_t
BMessage::AddPointer(const char* name, const void* pointer)
{
	// Stores the pointer's value, not what it points to. A null pointer is therefore a legal item,
	// and the message takes no ownership of the target.
	return AddData(name, B_POINTER_TYPE, &pointer, sizeof(pointer), true);
}


status_t
BMessage::FindPointer(const char* name, void** pointer) const
{
	return _FindFixed(name, B_POINTER_TYPE, 0, pointer, sizeof(void*));
}


status_t
BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	return _FindFixed(name, B_POINTER_TYPE, index, pointer, sizeof(void*));
}


status_t
BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return _ReplaceFixed(name, B_POINTER_TYPE, 0, &pointer, sizeof(pointer));
}


status_t
BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	return _ReplaceFixed(name, B_POINTER_TYPE, index, &pointer, sizeof(pointer));
}


bool
BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}


status_t
BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The terminator is stored too, so "hi" takes 3 bytes. The field is variable-size, which lets
	// later strings have other lengths.
	return AddData(name, B_STRING_TYPE, string, strlen(string) + 1, false);
}


status_t
BMessage::AddString(const char* name, const BString& string)
{
	return AddString(name, string.String());
}


status_t
BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}


// The string found belongs to the message. A caller that changes the field or outlives the message
// needs the BString version.
status_t
BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	status_t status = _FindItem(name, B_STRING_TYPE, index, &data, nullptr);
	if (status == B_OK)
		*string = static_cast<const char*>(data);
	return status;
}


status_t
BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}


status_t
BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* text;
	// The BString is set only on success and otherwise keeps its old text.
	status_t status = FindString(name, index, &text);
	if (status == B_OK)
		string->SetTo(text);
	return status;
}


status_t
BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}


status_t
BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return ReplaceData(name, B_STRING_TYPE, index, string, strlen(string) + 1);
}


status_t
BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string.String());
}


status_t
BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
	return ReplaceString(name, index, string.String());
}


bool
BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}


status_t
BMessage::AddMessenger(const char* name, BMessenger messenger)
{
	// Three 4-byte values in the order port, token, team, 12 bytes in all as kMessengerSize
	// demands. FindMessenger(), ReplaceMessenger() and the printing code read or write the same
	// order.
	int32 record[3] = { messenger.fPort, messenger.fHandlerToken, messenger.fTeam };
	return AddData(name, B_MESSENGER_TYPE, record, sizeof(record), true);
}


status_t
BMessage::FindMessenger(const char* name, BMessenger* messenger) const
{
	return FindMessenger(name, 0, messenger);
}


status_t
BMessage::FindMessenger(const char* name, int32 index, BMessenger* messenger) const
{
	if (messenger == nullptr)
		return B_BAD_VALUE;
	int32 record[3];
	status_t status = _FindFixed(name, B_MESSENGER_TYPE, index, record, sizeof(record));
	if (status != B_OK)
		return status;
	messenger->fPort = record[0];
	messenger->fHandlerToken = record[1];
	messenger->fTeam = record[2];
	return B_OK;
}


status_t
BMessage::ReplaceMessenger(const char* name, BMessenger messenger)
{
	return ReplaceMessenger(name, 0, messenger);
}


status_t
BMessage::ReplaceMessenger(const char* name, int32 index, BMessenger messenger)
{
	int32 record[3] = { messenger.fPort, messenger.fHandlerToken, messenger.fTeam };
	return _ReplaceFixed(name, B_MESSENGER_TYPE, index, record, sizeof(record));
}


bool
BMessage::HasMessenger(const char* name, int32 index) const
{
	return HasData(name, B_MESSENGER_TYPE, index);
}


namespace {

// Flattens a nested message or a BFlattenable into a buffer of its own.
status_t
FlattenInto(const BMessage* message, const BFlattenable* object, std::vector<uint8>& buffer)
{
	// Exactly one of the two pointers is expected to be set. A negative size is an error code and
	// is passed on as the status.
	ssize_t size = message != nullptr ? message->FlattenedSize() : object->FlattenedSize();
	if (size < 0)
		return (status_t)size;
	// A size of zero is refused here because a field cannot hold an empty item.
	if (size == 0 || (uint64)size > kMaxSize)
		return B_BAD_VALUE;
	try {
		buffer.resize(size);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	char* bytes = reinterpret_cast<char*>(buffer.data());
	return message != nullptr ? message->Flatten(bytes, size) : object->Flatten(bytes, size);
}


// Flattens a nested message or a BFlattenable, then hands the bytes to
// store (an add or a replace).
template <typename Store>
status_t
StoreFlattened(const BMessage* message, const BFlattenable* object, Store store)
{
	// Must be the first test, since the callers' store functions call methods on the object once
	// they run.
	if (message == nullptr && object == nullptr)
		return B_BAD_VALUE;
	// The bytes are complete before store touches any field, so even a message added to itself is
	// flattened in its state before the change.
	std::vector<uint8> buffer;
	status_t status = FlattenInto(message, object, buffer);
	if (status != B_OK)
		return status;
	return store(buffer.data(), buffer.size());
}

} // namespace


status_t
BMessage::AddMessage(const char* name, const BMessage* message)
{
	return StoreFlattened(message, nullptr, [&](const void* data, size_t size) {
		// Nested messages differ in length, even within one field, so the field is variable-size.
		return AddData(name, B_MESSAGE_TYPE, data, size, false);
	});
}


status_t
BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}


status_t
BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = _FindItem(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Unflatten() changes its message only after all checks pass, so a failure here leaves the
	// caller's message as it was. A success replaces its old contents and its delivery state.
	return message->Unflatten(static_cast<const char*>(data), size);
}


status_t
BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}


status_t
BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	return StoreFlattened(message, nullptr, [&](const void* data, size_t size) {
		return ReplaceData(name, B_MESSAGE_TYPE, index, data, size);
	});
}


bool
BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}


status_t
BMessage::AddFlat(const char* name, const BFlattenable* object, int32 /*numItems*/)
{
	return StoreFlattened(nullptr, object, [&](const void* data, size_t size) {
		// The object supplies both its type code and whether its size is fixed. If the field
		// already exists, its own layout stays in force.
		return AddData(name, object->TypeCode(), data, size, object->IsFixedSize());
	});
}


status_t
BMessage::ReplaceFlat(const char* name, const BFlattenable* object)
{
	return ReplaceFlat(name, 0, object);
}


status_t
BMessage::ReplaceFlat(const char* name, int32 index, const BFlattenable* object)
{
	return StoreFlattened(nullptr, object, [&](const void* data, size_t size) {
		return ReplaceData(name, object->TypeCode(), index, data, size);
	});
}


status_t
BMessage::FindFlat(const char* name, BFlattenable* object) const
{
	return FindFlat(name, 0, object);
}


status_t
BMessage::FindFlat(const char* name, int32 index, BFlattenable* object) const
{
	if (object == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	// Looks the item up under any type, because the object itself decides below which type codes
	// it can read.
	status_t status = _FindItem(name, B_ANY_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	type_code type = _FindField(name)->type;
	if (!object->AllowsTypeCode(type))
		return B_BAD_TYPE;
	return object->Unflatten(type, data, size);
}


bool
BMessage::HasFlat(const char* name, const BFlattenable* object) const
{
	return HasFlat(name, 0, object);
}


bool
BMessage::HasFlat(const char* name, int32 index, const BFlattenable* object) const
{
	if (object == nullptr || name == nullptr)
		return false;
	// Compares only the type and the index. The object does not try to read the bytes, so
	// FindFlat() can still fail after this returns true.
	const Field* field = _FindField(name);
	return field != nullptr && object->AllowsTypeCode(field->type) && index >= 0
		&& index < field->Count();
}


// #pragma mark - flattening


ssize_t
BMessage::FlattenedSize() const
{
	// Summed in 64 bits so that the total cannot wrap before it is compared with kMaxSize. A
	// message with one int32 field "a" of two items takes 24 + 12 + 1 + 4 + 8 = 49 bytes.
	uint64 size = kHeaderSize;
	for (const Field& field : fFields) {
		size += kFieldHeaderSize + field.name.size();
		// A fixed-size field stores its item size once; a variable-size one stores a 4-byte size
		// for each item. Flatten() must write exactly what is counted here.
		if (field.fixedSize)
			size += 4 + field.data.size();
		else
			size += 4 * (uint64)field.ends.size() + field.data.size();
	}
	if (size > kMaxSize)
		return B_NO_MEMORY;
	return (ssize_t)size;
}


status_t
BMessage::Flatten(char* buffer, ssize_t size) const
{
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	// The buffer may be larger than needed. Only the needed bytes are written, and that number
	// goes into the header, so Unflatten() must be given this size and not the buffer's.
	ssize_t needed = FlattenedSize();
	if (needed < 0)
		return (status_t)needed;
	if (size < needed)
		return B_BAD_VALUE;

	FlatWriter writer(buffer, needed);
	writer.Write<uint32>(kFlatMagic);
	writer.Write<uint32>((uint32)needed);
	writer.Write<uint32>(what);
	writer.Write<int32>(fCurrentSpecifier);
	writer.Write<uint32>((uint32)fFields.size());
	writer.Write<uint32>(0);
	for (const Field& field : fFields) {
		writer.Write<uint32>(field.type);
		writer.Write<uint32>((uint32)field.Count());
		writer.Write<uint16>((uint16)field.name.size());
		writer.Write<uint8>(field.fixedSize ? kFixedSizeFlag : 0);
		writer.Write<uint8>(0);
		writer.WriteBytes(field.name.data(), field.name.size());
		if (field.fixedSize) {
			writer.Write<uint32>(field.itemSize);
			writer.WriteBytes(field.data.data(), field.data.size());
		} else {
			// Sizes are written rather than the offsets from ends. The reader rebuilds the offsets
			// as it appends the items.
			for (int32 i = 0; i < field.Count(); i++) {
				size_t itemSize;
				const uint8* item = field.Item(i, &itemSize);
				writer.Write<uint32>((uint32)itemSize);
				writer.WriteBytes(item, itemSize);
			}
		}
	}
	return writer.Failed() ? B_ERROR : B_OK;
}


// Reads a flattened message and accepts it only if every byte is accounted for. All work happens
// on local variables until the end, so on any error this message stays as it was.
status_t
BMessage::Unflatten(const char* flatBuffer, ssize_t size)
{
	if (flatBuffer == nullptr || size < 0)
		return B_BAD_VALUE;

	FlatReader reader(flatBuffer, size);
	uint32 magic = 0, flatSize = 0, command = 0, fieldCount = 0, reserved = 0;
	int32 currentSpecifier = -1;
	// The reads are not checked one by one. The reader remembers a failure, so one test after the
	// group covers them all, and the variables start from harmless values.
	reader.Read(&magic);
	reader.Read(&flatSize);
	reader.Read(&command);
	reader.Read(&currentSpecifier);
	reader.Read(&fieldCount);
	reader.Read(&reserved);
	if (reader.Failed() || magic != kFlatMagic || reserved != 0)
		return B_BAD_DATA;
	// The stored size must equal the given one, so both shortened and padded buffers are refused.
	// It also bounds size to 32 bits.
	if (flatSize != (uint64)size)
		return B_BAD_DATA;
	// Every field takes at least a header, a one-byte item and its size.
	if (fieldCount > reader.Remaining() / (kFieldHeaderSize + 5))
		return B_BAD_DATA;

	std::vector<Field> fields;
	try {
		// The count was checked against the bytes left, at 12 + 5 = 17 per field, so a huge count
		// in a short buffer cannot ask for a huge reservation.
		fields.reserve(fieldCount);
		for (uint32 i = 0; i < fieldCount; i++) {
			uint32 type = 0, count = 0;
			uint16 nameLength = 0;
			uint8 flags = 0, fieldReserved = 0;
			reader.Read(&type);
			reader.Read(&count);
			reader.Read(&nameLength);
			reader.Read(&flags);
			reader.Read(&fieldReserved);
			const char* name = static_cast<const char*>(reader.Skip(nameLength));
			// The test for failure stands first, because name may be used by memchr() only if its
			// bytes were really there. A zero byte inside the name is refused, since lookups by C
			// string could not match such a name.
			if (reader.Failed() || count == 0 || (flags & ~kFixedSizeFlag) != 0
				|| fieldReserved != 0 || nameLength > B_FIELD_NAME_LENGTH
				|| memchr(name, '\0', nameLength) != nullptr || type == B_ANY_TYPE)
				return B_BAD_DATA;

			Field field;
			field.name.assign(name, nameLength);
			// Duplicate names are refused because lookups would reach only the first of the
			// fields.
			for (const Field& other : fields) {
				if (other.name == field.name)
					return B_BAD_DATA;
			}
			field.type = type;
			field.fixedSize = (flags & kFixedSizeFlag) != 0;
			field.itemSize = 0;

			if (field.fixedSize) {
				uint32 itemSize = 0;
				reader.Read(&itemSize);
				// The product is taken in 64 bits. An item size and a count of 0x10000 each would
				// give 0 in 32 bits and pass; here they give 0x100000000. Once this test passes,
				// the 32-bit product below cannot wrap.
				if (reader.Failed() || itemSize == 0
					|| (uint64)itemSize * count > reader.Remaining())
					return B_BAD_DATA;
				const uint8* items = static_cast<const uint8*>(reader.Skip(itemSize * count));
				for (uint32 item = 0; item < count; item++) {
					// The same item rule as in AddData(), which is what lets the typed finders and
					// the printing code rely on sizes and string terminators.
					if (!IsValidItem(type, items + (size_t)item * itemSize, itemSize))
						return B_BAD_DATA;
				}
				field.itemSize = itemSize;
				field.data.assign(items, items + (size_t)itemSize * count);
			} else {
				// Each item needs at least its 4-byte size, so the count is bounded before memory
				// is reserved for it.
				if (count > reader.Remaining() / 4)
					return B_BAD_DATA;
				field.ends.reserve(count);
				for (uint32 item = 0; item < count; item++) {
					uint32 itemSize = 0;
					reader.Read(&itemSize);
					const void* bytes = reader.Skip(itemSize);
					if (reader.Failed() || itemSize == 0 || !IsValidItem(type, bytes, itemSize))
						return B_BAD_DATA;
					// Records the item's end as well, because field.fixedSize is already false.
					field.Append(bytes, itemSize);
				}
			}
			fields.push_back(std::move(field));
		}
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	if (reader.Remaining() != 0)
		return B_BAD_DATA;

	if (currentSpecifier < -1)
		return B_BAD_DATA;
	// A current specifier must point at an existing item of a message-typed "specifiers" field.
	// With -1 the field may be present, as it is once all specifiers were popped.
	if (currentSpecifier >= 0) {
		const Field* specifiers = nullptr;
		for (const Field& field : fields) {
			if (field.name == kSpecifiersField)
				specifiers = &field;
		}
		if (specifiers == nullptr || specifiers->type != B_MESSAGE_TYPE
			|| currentSpecifier >= specifiers->Count())
			return B_BAD_DATA;
	}

	// From here on nothing can fail. The flat format carries no reply address or slot, so a
	// receiver has to set the delivery state after unflattening, not before.
	_ClearDelivery();
	what = command;
	fFields = std::move(fields);
	fCurrentSpecifier = currentSpecifier;
	// Drops the cached specifier, which was read from the old fields.
	fSpecifierCache.reset();
	return B_OK;
}


// #pragma mark - specifiers


status_t
BMessage::AddSpecifier(const char* property)
{
	if (property == nullptr)
		return B_BAD_VALUE;
	// The form of a specifier is its what code, and the property is a string inside it;
	// GetCurrentSpecifier() reads both back.
	BMessage specifier(B_DIRECT_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}


status_t
BMessage::AddSpecifier(const char* property, int32 index)
{
	if (property == nullptr)
		return B_BAD_VALUE;
	BMessage specifier(B_INDEX_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}


status_t
BMessage::AddSpecifier(const char* property, int32 index, int32 range)
{
	// A negative range is refused, but the index is stored as given.
	if (property == nullptr || range < 0)
		return B_BAD_VALUE;
	BMessage specifier(B_RANGE_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddInt32("index", index);
	if (status == B_OK)
		status = specifier.AddInt32("range", range);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}


status_t
BMessage::AddSpecifier(const char* property, const char* name)
{
	if (property == nullptr || name == nullptr)
		return B_BAD_VALUE;
	BMessage specifier(B_NAME_SPECIFIER);
	status_t status = specifier.AddString("property", property);
	if (status == B_OK)
		status = specifier.AddString("name", name);
	return status == B_OK ? AddSpecifier(&specifier) : status;
}


status_t
BMessage::AddSpecifier(const BMessage* specifier)
{
	if (specifier == nullptr)
		return B_BAD_VALUE;
	status_t status = AddMessage(kSpecifiersField, specifier);
	if (status != B_OK)
		return status;
	// The new specifier becomes the current one. After adding two, the index is 1, so the one
	// added last is handled first and PopSpecifier() then leads to the earlier one.
	int32 count = 0;
	GetInfo(kSpecifiersField, nullptr, &count);
	fCurrentSpecifier = count - 1;
	return B_OK;
}


status_t
BMessage::SetCurrentSpecifier(int32 index)
{
	int32 count = 0;
	type_code type;
	// The type is checked too, because a caller can add a field named "specifiers" with items of
	// another type through AddData().
	if (GetInfo(kSpecifiersField, &type, &count) != B_OK || type != B_MESSAGE_TYPE)
		return B_BAD_SCRIPT_SYNTAX;
	if (index < 0 || index >= count)
		return B_BAD_INDEX;
	fCurrentSpecifier = index;
	return B_OK;
}


status_t
BMessage::GetCurrentSpecifier(
	int32* index, BMessage* specifier, int32* form, const char** property) const
{
	if (fCurrentSpecifier < 0)
		return B_BAD_SCRIPT_SYNTAX;
	if (index != nullptr)
		*index = fCurrentSpecifier;
	// A caller that wants only the index is spared unflattening the specifier.
	if (specifier == nullptr && form == nullptr && property == nullptr)
		return B_OK;

	BMessage* target = specifier;
	// The property pointer must outlive this call, so without a message from the caller the
	// specifier is kept in a cache owned by this message. A later call that uses the cache
	// overwrites it and ends the life of that pointer.
	if (target == nullptr) {
		if (!fSpecifierCache)
			fSpecifierCache = std::make_unique<BMessage>();
		target = fSpecifierCache.get();
	}
	status_t status = FindMessage(kSpecifiersField, fCurrentSpecifier, target);
	if (status != B_OK)
		return B_BAD_SCRIPT_SYNTAX;
	if (form != nullptr)
		*form = (int32)target->what;
	// A specifier without a property string is no error: the property becomes null and the call
	// still succeeds.
	if (property != nullptr && target->FindString("property", property) != B_OK)
		*property = nullptr;
	return B_OK;
}


bool
BMessage::HasSpecifiers() const
{
	return fCurrentSpecifier >= 0;
}


status_t
BMessage::PopSpecifier()
{
	if (fCurrentSpecifier < 0)
		return B_BAD_VALUE;
	// Only the index moves. The popped specifier stays in the field, and SetCurrentSpecifier() can
	// return to it. Going from 0 to -1 makes HasSpecifiers() false.
	fCurrentSpecifier--;
	return B_OK;
}


// #pragma mark - delivery and replies


bool
BMessage::WasDelivered() const
{
	return fDelivered;
}


bool
BMessage::IsSourceWaiting() const
{
	// True only for a sender waiting on a slot. A message that has just a reply address gives
	// false, though it can still be replied to.
	return fReplySlot && !fReplied && fReplySlot->IsWaiting();
}


bool
BMessage::IsSourceRemote() const
{
	return fSourceRemote;
}


BMessenger
BMessage::ReturnAddress() const
{
	return BMessenger(fReplyTo.port, fReplyTo.token, fReplyTo.team);
}


const BMessage*
BMessage::Previous() const
{
	// Owned by this message, so it is gone when the message is deleted or its delivery state is
	// cleared.
	return fPrevious.get();
}


bool
BMessage::WasDropped() const
{
	// Drag and drop is not carried by this platform.
	return false;
}


status_t
BMessage::SendReply(uint32 command, BHandler* replyTo)
{
	// A local message is enough, because _Reply() sends a heap copy and leaves this one behind.
	BMessage reply(command);
	return SendReply(&reply, replyTo);
}


status_t
BMessage::SendReply(BMessage* reply, BHandler* replyTo, bigtime_t /*timeout*/)
{
	// Without a handler the reply carries no return address, so its receiver cannot answer it.
	if (replyTo == nullptr)
		return _Reply(reply, nullptr, nullptr, 0);
	BMessenger messenger(replyTo);
	return _Reply(reply, &messenger, nullptr, 0);
}


status_t
BMessage::SendReply(BMessage* reply, BMessenger replyTo, bigtime_t /*timeout*/)
{
	return _Reply(reply, &replyTo, nullptr, 0);
}


status_t
BMessage::SendReply(uint32 command, BMessage* replyToReply)
{
	BMessage reply(command);
	return SendReply(&reply, replyToReply);
}


status_t
BMessage::SendReply(
	BMessage* reply, BMessage* replyToReply, bigtime_t /*sendTimeout*/, bigtime_t replyTimeout)
{
	if (replyToReply == nullptr)
		return B_BAD_VALUE;
	return _Reply(reply, nullptr, replyToReply, replyTimeout);
}


// Sends a copy of reply to whoever sent this message, at most once with success. replyTo, if
// given, becomes the reply's own return address; replyToReply, if given, makes the call wait for
// an answer to the reply. The caller keeps ownership of reply.
status_t
BMessage::_Reply(
	BMessage* reply, const BMessenger* replyTo, BMessage* replyToReply, bigtime_t replyTimeout)
{
	if (reply == nullptr)
		return B_BAD_VALUE;
	if (fReplied)
		return B_DUPLICATE_REPLY;
	// Without a slot and without a valid port there is nowhere to send the reply.
	if (!fReplySlot && fReplyTo.port < 0)
		return B_BAD_REPLY;
	if (replyToReply == reply)
		return B_BAD_VALUE;

	BMessage* copy = new (std::nothrow) BMessage(*reply);
	if (copy == nullptr)
		return B_NO_MEMORY;
	// The reply may itself be a received message with a slot and an address of its own. The copy
	// must not carry those on, or it would stay a holder of an unrelated slot.
	copy->_ClearDelivery();
	copy->fIsReply = true;
	// The receiver can look up the message being answered through Previous(). If this allocation
	// returns null, the reply goes out without it.
	copy->fPrevious.reset(new (std::nothrow) BMessage(*this));
	if (copy->fPrevious)
		copy->fPrevious->_ClearDelivery();

	ReplyAddress address;
	if (replyTo != nullptr) {
		address.port = replyTo->fPort;
		address.token = replyTo->fHandlerToken;
		// A target in this process is marked with team -1 instead of its number.
		address.team = replyTo->IsTargetLocal() ? -1 : replyTo->fTeam;
	}
	copy->fReplyTo = address;
	std::shared_ptr<ReplySlot> slot;
	if (replyToReply != nullptr) {
		// The slot is attached before delivery, so the receiver can answer at once, even before
		// Wait() is reached below. The local pointer keeps it alive for the wait.
		slot = std::make_shared<ReplySlot>();
		copy->_SetReplySlot(slot);
	}

	status_t status;
	// A slot takes precedence over the address, as the sender is waiting there and not at a port.
	if (fReplySlot) {
		status = fReplySlot->Deliver(copy);
	} else {
		BMessenger target(fReplyTo.port, fReplyTo.token, fReplyTo.team);
		status = target._Deliver(copy);
	}
	if (status != B_OK)
		return status;
	// Set only after a successful delivery, so a failed attempt may be repeated. It stays set even
	// if the wait below fails, because the reply itself has been sent.
	fReplied = true;

	if (slot)
		return slot->Wait(replyTimeout, replyToReply);
	return B_OK;
}


// #pragma mark - printing


void
BMessage::PrintToStream() const
{
	_PrintToStream(0);
}


void
BMessage::_PrintToStream(int depth) const
{
	char code[5];
	TypeToText(what, code);
	printf("BMessage('%s') {\n", code);
	// Fields are indented one step deeper than the closing brace: 4 spaces at depth 0, 8 at depth
	// 1.
	std::string indent((depth + 1) * 4, ' ');
	for (const Field& field : fFields) {
		char type[5];
		TypeToText(field.type, type);
		for (int32 i = 0; i < field.Count(); i++) {
			size_t size;
			const uint8* item = field.Item(i, &size);
			printf("%s%s[%" PRId32 "], type = '%s', ", indent.c_str(), field.name.c_str(), i, type);
			union {
				int8 i8;
				int16 i16;
				int32 i32;
				int64 i64;
				float f;
				double d;
				void* p;
				uint8 raw[16];
			} value;
			// Copies at most 16 bytes, so long items cannot overrun the union. For the scalar
			// types the item fills the member that is read, because its size was checked when it
			// was stored.
			memcpy(value.raw, item, min_c(size, sizeof(value.raw)));
			switch (field.type) {
				case B_BOOL_TYPE:
					printf("%s\n", value.i8 != 0 ? "true" : "false");
					break;
				case B_INT8_TYPE:
				case B_UINT8_TYPE:
					printf("%d\n", (int)value.i8);
					break;
				case B_INT16_TYPE:
				case B_UINT16_TYPE:
					printf("%d\n", (int)value.i16);
					break;
				case B_INT32_TYPE:
				case B_UINT32_TYPE:
					printf("%" PRId32 " (0x%" PRIx32 ")\n", value.i32, (uint32)value.i32);
					break;
				case B_INT64_TYPE:
				case B_UINT64_TYPE:
					printf("%" PRId64 "\n", value.i64);
					break;
				case B_FLOAT_TYPE:
					printf("%.4f\n", value.f);
					break;
				case B_DOUBLE_TYPE:
					printf("%.8g\n", value.d);
					break;
				case B_POINTER_TYPE:
					printf("%p\n", value.p);
					break;
				case B_STRING_TYPE:
					// Printing up to the terminator stays inside the item, since IsValidItem()
					// requires the last byte of a string to be zero.
					printf("\"%s\"\n", reinterpret_cast<const char*>(item));
					break;
				case B_POINT_TYPE: {
					float xy[2];
					memcpy(xy, item, sizeof(xy));
					printf("BPoint(x:%.1f, y:%.1f)\n", xy[0], xy[1]);
					break;
				}
				case B_RECT_TYPE: {
					float edges[4];
					memcpy(edges, item, sizeof(edges));
					printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", edges[0], edges[1], edges[2],
						edges[3]);
					break;
				}
				case B_MESSENGER_TYPE: {
					int32 record[3];
					memcpy(record, item, sizeof(record));
					printf("BMessenger(port: %" PRId32 ", token: %" PRId32 ")\n", record[0],
						record[1]);
					break;
				}
				case B_MESSAGE_TYPE: {
					BMessage nested;
					// Depth starts at 0, so at most 16 levels are unfolded. A deeper message, or
					// one that does not unflatten, is shown by its byte count like an unknown
					// type.
					if (depth + 1 < kMaxPrintDepth
						&& nested.Unflatten(reinterpret_cast<const char*>(item), size) == B_OK) {
						nested._PrintToStream(depth + 1);
						break;
					}
					printf("(%zu bytes)\n", size);
					break;
				}
				default:
					printf("(%zu bytes)\n", size);
					break;
			}
		}
	}
	printf("%s}\n", std::string(depth * 4, ' ').c_str());
}
