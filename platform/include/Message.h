#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <memory>
#include <vector>

#include <AppDefs.h>
#include <OS.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BFlattenable;
class BHandler;
class BLooper;
class BMessenger;
class BString;

namespace BPrivate {
class LooperState;
class MessageTransport;
class RemoteConnection;
class ReplySlot;
}

// Specifier forms of the scripting protocol.
enum {
	B_NO_SPECIFIER = 0,
	B_DIRECT_SPECIFIER = 1,
	B_INDEX_SPECIFIER = 2,
	B_REVERSE_INDEX_SPECIFIER = 3,
	B_RANGE_SPECIFIER = 4,
	B_REVERSE_RANGE_SPECIFIER = 5,
	B_NAME_SPECIFIER = 6,
	B_ID_SPECIFIER = 7,

	B_SPECIFIERS_END = 128
};

// Longest field name a message accepts.
#define B_FIELD_NAME_LENGTH 255

// A command code ("what") with named, typed fields; each field holds one or
// more items of its type, all of one size (fixed-size fields) or each of its
// own size.
//
// A message that a looper delivered also knows where it came from: whether
// its sender waits for a reply (IsSourceWaiting), where replies go
// (ReturnAddress), and whether it is itself a reply (IsReply, Previous).
//
// Flattened form. All integers are little-endian; nothing is aligned.
//
//   header, 24 bytes:
//     uint32 magic              "V2MF" (the bytes 'V' '2' 'M' 'F')
//     uint32 size               the whole flattened size, header included
//     uint32 what
//     int32  current specifier  -1 when there is none
//     uint32 field count
//     uint32 reserved           0
//   then, field count times:
//     uint32 type code
//     uint32 item count         at least 1
//     uint16 name length        at most B_FIELD_NAME_LENGTH; no NUL among
//                               the name's bytes
//     uint8  flags              bit 0: fixed-size items; other bits 0
//     uint8  reserved           0
//     name bytes
//     fixed size:    uint32 item size (at least 1), then count items
//     variable size: count times { uint32 item size, the item's bytes }
//
// Unflatten checks every count and length against the bytes that are
// actually there before it allocates anything, and refuses, with B_BAD_DATA,
// a wrong magic, a size that disagrees with the buffer, bytes left over,
// duplicate names, items of a built-in type with the wrong size, strings
// without their terminating NUL and a current specifier that names no
// specifier. Messages inside messages (B_MESSAGE_TYPE) are checked when they
// are read with FindMessage. Pointers (B_POINTER_TYPE) mean something only
// in the process that flattened them.
class BMessage {
public:
	uint32 what;

	BMessage();
	explicit BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage(BMessage&& other) noexcept;
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);
	BMessage& operator=(BMessage&& other) noexcept;

	// Fields.
	status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
		type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	bool IsSystem() const;
	bool IsReply() const;
	void PrintToStream() const;

	status_t Rename(const char* oldName, const char* newName);

	// Delivery.
	bool WasDelivered() const;
	bool IsSourceWaiting() const;
	bool IsSourceRemote() const;
	BMessenger ReturnAddress() const;
	const BMessage* Previous() const;
	bool WasDropped() const;

	// Replies. A reply goes to the waiting sender, or else to the handler the
	// sender named; without either there is nobody to answer (B_BAD_REPLY).
	status_t SendReply(uint32 command, BHandler* replyTo = nullptr);
	status_t SendReply(
		BMessage* reply, BHandler* replyTo = nullptr, bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(BMessage* reply, BMessenger replyTo, bigtime_t timeout = B_INFINITE_TIMEOUT);
	status_t SendReply(uint32 command, BMessage* replyToReply);
	status_t SendReply(BMessage* reply, BMessage* replyToReply,
		bigtime_t sendTimeout = B_INFINITE_TIMEOUT, bigtime_t replyTimeout = B_INFINITE_TIMEOUT);

	// Flattening, in the form described above.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Unflatten(const char* flatBuffer, ssize_t size);

	// Scripting.
	status_t AddSpecifier(const char* property);
	status_t AddSpecifier(const char* property, int32 index);
	status_t AddSpecifier(const char* property, int32 index, int32 range);
	status_t AddSpecifier(const char* property, const char* name);
	status_t AddSpecifier(const BMessage* specifier);
	status_t SetCurrentSpecifier(int32 index);
	// The property text stays valid until the specifier message (or, when
	// none is passed, this message) is changed or destroyed.
	status_t GetCurrentSpecifier(int32* index, BMessage* specifier = nullptr, int32* what = nullptr,
		const char** property = nullptr) const;
	bool HasSpecifiers() const;
	status_t PopSpecifier();

	// Adding data.
	status_t AddRect(const char* name, BRect rect);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddInt8(const char* name, int8 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddMessenger(const char* name, BMessenger messenger);
	status_t AddMessage(const char* name, const BMessage* message);
	status_t AddFlat(const char* name, const BFlattenable* object, int32 numItems = 1);
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 numItems = 1);

	// Removing data.
	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);
	status_t MakeEmpty();

	// Finding data.
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindMessenger(const char* name, BMessenger* messenger) const;
	status_t FindMessenger(const char* name, int32 index, BMessenger* messenger) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;
	status_t FindFlat(const char* name, BFlattenable* object) const;
	status_t FindFlat(const char* name, int32 index, BFlattenable* object) const;
	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(
		const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;

	// Replacing data.
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplacePoint(const char* name, int32 index, BPoint point);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceString(const char* name, int32 index, const BString& string);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceUInt8(const char* name, uint8 value);
	status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceUInt16(const char* name, uint16 value);
	status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceUInt32(const char* name, uint32 value);
	status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceUInt64(const char* name, uint64 value);
	status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplaceMessenger(const char* name, BMessenger messenger);
	status_t ReplaceMessenger(const char* name, int32 index, BMessenger messenger);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);
	status_t ReplaceFlat(const char* name, const BFlattenable* object);
	status_t ReplaceFlat(const char* name, int32 index, const BFlattenable* object);
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceData(
		const char* name, type_code type, int32 index, const void* data, ssize_t numBytes);

	// Testing for data.
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasUInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasUInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasUInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasUInt64(const char* name, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasMessenger(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;
	bool HasFlat(const char* name, const BFlattenable* object) const;
	bool HasFlat(const char* name, int32 index, const BFlattenable* object) const;
	bool HasData(const char* name, type_code type, int32 index = 0) const;

private:
	friend class BApplication;
	friend class BLooper;
	friend class BMessenger;
	friend class BPrivate::LooperState;
	friend class BPrivate::MessageTransport;
	friend class BPrivate::RemoteConnection;

	struct Field;
	// A looper's port and a handler token there (-2: the preferred handler),
	// in the team named (-1: this one).
	struct ReplyAddress {
		port_id port = -1;
		int32 token = -1;
		team_id team = -1;
	};

	Field* _FindField(const char* name);
	const Field* _FindField(const char* name) const;
	status_t _FindItem(
		const char* name, type_code type, int32 index, const void** data, ssize_t* numBytes) const;
	status_t _FindFixed(
		const char* name, type_code type, int32 index, void* value, size_t size) const;
	status_t _ReplaceFixed(
		const char* name, type_code type, int32 index, const void* value, size_t size);
	void _CopyFrom(const BMessage& other);
	void _ClearDelivery();
	void _PrintToStream(int depth) const;
	status_t _Reply(
		BMessage* reply, const BMessenger* replyTo, BMessage* replyToReply, bigtime_t replyTimeout);

	// Filled in when a message is posted and read when it is dispatched.
	void _SetDelivery(int32 targetToken, const ReplyAddress& replyTo,
		const std::shared_ptr<BPrivate::ReplySlot>& slot);
	void _SetReplySlot(const std::shared_ptr<BPrivate::ReplySlot>& slot);

	std::vector<Field> fFields;
	int32 fCurrentSpecifier;
	int32 fTargetToken;
	bool fDelivered;
	bool fIsReply;
	bool fReplied;
	bool fQuitLoop;
	bool fSourceRemote;
	ReplyAddress fReplyTo;
	std::shared_ptr<BPrivate::ReplySlot> fReplySlot;
	std::unique_ptr<BMessage> fPrevious;
	mutable std::unique_ptr<BMessage> fSpecifierCache;
	BMessage* fQueueNext;
};

#endif
