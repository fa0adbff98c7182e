// Feeds arbitrary bytes to BMessage::Unflatten. Whatever it accepts must
// flatten back to the very same bytes, and every nested message and
// property table in it must be readable or refused, never crash.
//
//   build-clang/tests/fuzz/fuzz_message_unflatten tests/fuzz/corpus-message -max_total_time=60

#include <string.h>

#include <vector>

#include <Message.h>
#include <PropertyInfo.h>


extern "C" int
LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage message;
	if (message.Unflatten(reinterpret_cast<const char*>(data), size) != B_OK)
		return 0;

	ssize_t flatSize = message.FlattenedSize();
	if (flatSize != (ssize_t)size)
		__builtin_trap();
	std::vector<char> again(flatSize);
	if (message.Flatten(again.data(), flatSize) != B_OK || memcmp(again.data(), data, size) != 0)
		__builtin_trap();

	char* name;
	type_code type;
	int32 count;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 item = 0; item < count; item++) {
			if (type == B_MESSAGE_TYPE) {
				BMessage nested;
				nested.FindMessage(name, item, &nested);
				message.FindMessage(name, item, &nested);
			} else if (type == B_PROPERTY_INFO_TYPE) {
				BPropertyInfo info;
				message.FindFlat(name, item, &info);
			}
		}
	}
	int32 index;
	BMessage specifier;
	int32 form;
	const char* property;
	message.GetCurrentSpecifier(&index, &specifier, &form, &property);
	BMessage copy(message);
	return 0;
}
