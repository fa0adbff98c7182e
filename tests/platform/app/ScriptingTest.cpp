/*
 * Checks scripting end to end: a message with a specifier is sent to a handler in a running
 * looper, resolved through ResolveSpecifier, then answered by MessageReceived or by the BHandler
 * base class. The handler describes itself with static property and value tables, which
 * BPropertyInfo searches, flattens into messages and reads back. The fixture tests go through a
 * messenger and wait for replies, while the PropertyInfoTest cases call BPropertyInfo directly
 * without a looper.
 */
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <PropertyInfo.h>


namespace {

// Both tables end with an empty entry, which is how BPropertyInfo finds their length. The order
// matters to the tests: FindMatch returns the position, 0 for PopUpMenu and 1 for Size. The 7 in
// Size is its extra data, which FindMatch can hand back.
const property_info kViewProperties[]
	= { { "PopUpMenu", { B_GET_PROPERTY, B_SET_PROPERTY },
			{ B_DIRECT_SPECIFIER, B_INDEX_SPECIFIER, B_REVERSE_INDEX_SPECIFIER, B_NAME_SPECIFIER },
			nullptr, 0, {}, {}, {} },
		  { "Size", { B_GET_PROPERTY }, { B_DIRECT_SPECIFIER }, "The size", 7, { B_INT32_TYPE },
			  { { { { "width", B_INT32_TYPE }, { "height", B_INT32_TYPE } } } }, {} },
		  {} };

const value_info kViewValues[]
	= { { "Zoom", B_ZOOM, B_COMMAND_KIND, "Toggles full screen", 0, {} }, {} };


// A handler with a suite of its own on top of the handler suite; "Size"
// resolves to it and is answered, everything else goes to the base class.
class ScriptedHandler : public BHandler {
public:
	ScriptedHandler()
		: BHandler("scripted")
	{
	}

	BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
		const char* property) override
	{
		BPropertyInfo info(kViewProperties);
		// A get of PopUpMenu matches as well, so it also resolves to this handler and reaches
		// MessageReceived, which passes it to the base class. A set of Size does not match, since
		// the table lists only the get command for it.
		if (info.FindMatch(message, index, specifier, what, property) >= 0)
			return this;
		return BHandler::ResolveSpecifier(message, index, specifier, what, property);
	}

	// Adds this handler's suite and table before calling the base class, which appends its own.
	// Readers therefore find this suite at index 0 and the general handler suite at index 1.
	// AddFlat stores flattened bytes, so the local BPropertyInfo may go out of scope.
	status_t GetSupportedSuites(BMessage* data) override
	{
		data->AddString("suites", "suite/vnd.Test-Scripted");
		BPropertyInfo info(kViewProperties, kViewValues);
		data->AddFlat("messages", &info);
		return BHandler::GetSupportedSuites(data);
	}

	void MessageReceived(BMessage* message) override
	{
		const char* property = nullptr;
		if (message->what == B_GET_PROPERTY
			&& message->GetCurrentSpecifier(nullptr, nullptr, nullptr, &property) == B_OK
			&& property != nullptr && strcmp(property, "Size") == 0) {
			BMessage reply(B_REPLY);
			reply.AddInt32("result", 640);
			message->SendReply(&reply);
			// Returning here keeps the base class from answering the same message a second time.
			return;
		}
		BHandler::MessageReceived(message);
	}
};


// Runs a ScriptedHandler in its own looper thread for each test. The test thread only sends and
// waits, so the looper stays free to answer.
class ScriptingTest : public testing::Test {
protected:
	void SetUp() override
	{
		fLooper = new BLooper("scripting");
		fHandler = new ScriptedHandler;
		fLooper->AddHandler(fHandler);
		fLooper->Run();
		// The handler must already belong to a looper here, because a messenger finds its target
		// through the handler's looper.
		fMessenger = BMessenger(fHandler);
	}

	void TearDown() override
	{
		// Removing a handler and quitting a looper both need the looper's lock. The handler is
		// taken out and deleted by the fixture first; Quit then ends the thread and deletes the
		// looper, so fLooper must not be used afterwards.
		ASSERT_TRUE(fLooper->Lock());
		fLooper->RemoveHandler(fHandler);
		delete fHandler;
		fLooper->Quit();
	}

	// Sends a command and blocks until the reply arrives. With a null property the message carries
	// no specifier, so it is handled as a plain message.
	BMessage Ask(uint32 command, const char* property)
	{
		BMessage message(command);
		if (property != nullptr)
			message.AddSpecifier(property);
		BMessage reply;
		EXPECT_EQ(fMessenger.SendMessage(&message, &reply), B_OK);
		return reply;
	}

	BLooper* fLooper;
	ScriptedHandler* fHandler;
	BMessenger fMessenger;
};

}


TEST_F(ScriptingTest, SuitesAreAnsweredFromGetSupportedSuites)
{
	// The same answer is expected whether the suites are requested as the Suites property or with
	// the dedicated command.
	for (uint32 command : { (uint32)B_GET_PROPERTY, (uint32)B_GET_SUPPORTED_SUITES }) {
		BMessage reply = Ask(command, command == B_GET_PROPERTY ? "Suites" : nullptr);
		EXPECT_EQ(reply.what, (uint32)B_REPLY);
		const char* suite;
		ASSERT_EQ(reply.FindString("suites", 0, &suite), B_OK);
		EXPECT_STREQ(suite, "suite/vnd.Test-Scripted");
		ASSERT_EQ(reply.FindString("suites", 1, &suite), B_OK);
		EXPECT_STREQ(suite, "suite/vnd.Be-handler");

		BPropertyInfo info;
		ASSERT_EQ(reply.FindFlat("messages", 0, &info), B_OK);
		ASSERT_EQ(info.CountProperties(), 2);
		EXPECT_STREQ(info.Properties()[0].name, "PopUpMenu");
		EXPECT_EQ(info.CountValues(), 1);
		// The second flattened table is the one the base class appended, so its first property is
		// Suites and not PopUpMenu.
		ASSERT_EQ(reply.FindFlat("messages", 1, &info), B_OK);
		EXPECT_STREQ(info.Properties()[0].name, "Suites");
		// Starts as a failure so that B_OK can only have come from the reply. The loop over
		// refused messages below does the reverse for the same reason.
		int32 error = B_ERROR;
		EXPECT_EQ(reply.FindInt32("error", &error), B_OK);
		EXPECT_EQ(error, B_OK);
	}
}


TEST_F(ScriptingTest, OwnPropertiesAreAnsweredAndUnknownOnesAreNotUnderstood)
{
	BMessage size = Ask(B_GET_PROPERTY, "Size");
	int32 value = 0;
	ASSERT_EQ(size.FindInt32("result", &value), B_OK);
	EXPECT_EQ(value, 640);

	BMessage name = Ask(B_GET_PROPERTY, "InternalName");
	const char* text;
	ASSERT_EQ(name.FindString("result", &text), B_OK);
	EXPECT_STREQ(text, "scripted");

	BMessage messenger = Ask(B_GET_PROPERTY, "Messenger");
	BMessenger found;
	ASSERT_EQ(messenger.FindMessenger("result", &found), B_OK);
	EXPECT_TRUE(found == fMessenger);

	// Unknown property, a known one with the wrong command, a published one
	// nobody implements, and a message nobody handles.
	for (BMessage reply : { Ask(B_GET_PROPERTY, "Colour"), Ask(B_SET_PROPERTY, "Size"),
			 Ask(B_GET_PROPERTY, "PopUpMenu"), Ask('what', nullptr) }) {
		// The four take different routes to the same refusal. Colour and the set of Size find no
		// match in the table, PopUpMenu resolves here but is not implemented, and 'what' has no
		// specifier at all.
		EXPECT_EQ(reply.what, (uint32)B_MESSAGE_NOT_UNDERSTOOD);
		int32 error = B_OK;
		EXPECT_EQ(reply.FindInt32("error", &error), B_OK);
		EXPECT_EQ(error, B_BAD_SCRIPT_SYNTAX);
	}
}


TEST(PropertyInfoTest, FindMatchChecksCommandOnlyForTheLastSpecifier)
{
	BPropertyInfo info(kViewProperties, kViewValues);
	EXPECT_EQ(info.CountProperties(), 2);
	BMessage get(B_GET_PROPERTY), set(B_SET_PROPERTY), count(B_COUNT_PROPERTIES);
	uint32 extra = 0;
	EXPECT_EQ(info.FindMatch(&get, 0, nullptr, B_DIRECT_SPECIFIER, "Size", &extra), 1);
	EXPECT_EQ(extra, 7u);
	// The command is compared only at index 0, where the last specifier is being resolved. At
	// index 1 more specifiers follow, so the set command still matches Size on the next line
	// although Size supports only get.
	EXPECT_EQ(info.FindMatch(&set, 0, nullptr, B_DIRECT_SPECIFIER, "Size"), -1);
	EXPECT_EQ(info.FindMatch(&set, 1, nullptr, B_DIRECT_SPECIFIER, "Size"), 1);
	// The specifier form must be listed too: Size accepts only the direct form, while PopUpMenu
	// also accepts a name.
	EXPECT_EQ(info.FindMatch(&get, 0, nullptr, B_INDEX_SPECIFIER, "Size"), -1);
	EXPECT_EQ(info.FindMatch(&set, 0, nullptr, B_NAME_SPECIFIER, "PopUpMenu"), 0);
	EXPECT_EQ(info.FindMatch(&count, 0, nullptr, B_DIRECT_SPECIFIER, "PopUpMenu"), -1);
	EXPECT_EQ(info.FindMatch(&get, 0, nullptr, B_DIRECT_SPECIFIER, "Nothing"), -1);
	EXPECT_EQ(info.FindMatch(&get, 0, nullptr, B_DIRECT_SPECIFIER, nullptr), -1);
}


TEST(PropertyInfoTest, FlattensAndReadsBackAnOwningCopy)
{
	// The buffer outlives the BPropertyInfo that filled it, so everything checked afterwards must
	// come from the bytes alone.
	std::vector<char> buffer;
	{
		BPropertyInfo info(kViewProperties, kViewValues);
		EXPECT_EQ(info.TypeCode(), (type_code)B_PROPERTY_INFO_TYPE);
		EXPECT_FALSE(info.IsFixedSize());
		buffer.resize(info.FlattenedSize());
		ASSERT_EQ(info.Flatten(buffer.data(), buffer.size()), B_OK);
		// A buffer even one byte too small is refused.
		EXPECT_EQ(info.Flatten(buffer.data(), buffer.size() - 1), B_BAD_VALUE);
	}
	BPropertyInfo copy;
	ASSERT_EQ(copy.Unflatten(B_PROPERTY_INFO_TYPE, buffer.data(), buffer.size()), B_OK);
	ASSERT_EQ(copy.CountProperties(), 2);
	const property_info& size = copy.Properties()[1];
	EXPECT_STREQ(size.name, "Size");
	EXPECT_STREQ(size.usage, "The size");
	EXPECT_EQ(size.commands[0], (uint32)B_GET_PROPERTY);
	// Only one command was given, and the zero after it ends the list; flattening has to preserve
	// that end mark.
	EXPECT_EQ(size.commands[1], 0u);
	EXPECT_EQ(size.extra_data, 7u);
	EXPECT_EQ(size.types[0], (uint32)B_INT32_TYPE);
	EXPECT_STREQ(size.ctypes[0].pairs[1].name, "height");
	EXPECT_EQ(copy.Properties()[0].usage, nullptr);
	// The copy rebuilds the closing empty entry after its two properties, so code that walks the
	// array until a null name still stops.
	EXPECT_EQ(copy.Properties()[2].name, nullptr);
	ASSERT_EQ(copy.CountValues(), 1);
	EXPECT_STREQ(copy.Values()[0].name, "Zoom");
	EXPECT_EQ(copy.Values()[0].value, (uint32)B_ZOOM);
	copy.PrintToStream();

	EXPECT_EQ(copy.Unflatten(B_RAW_TYPE, buffer.data(), buffer.size()), B_BAD_TYPE);
	// Tries each possible truncation, from no bytes to one short of the full size. Every prefix
	// gets an allocation of exactly its own length, so a memory checker can catch a read past the
	// end.
	for (size_t length = 0; length < buffer.size(); length++) {
		std::unique_ptr<char[]> truncated(new char[length]);
		memcpy(truncated.get(), buffer.data(), length);
		EXPECT_EQ(copy.Unflatten(B_PROPERTY_INFO_TYPE, truncated.get(), length), B_BAD_DATA)
			<< length;
	}
	// A refused buffer leaves the earlier copy in place.
	EXPECT_EQ(copy.CountProperties(), 2);

	// Through a message, as a handler publishes it.
	BMessage message;
	ASSERT_EQ(message.AddFlat("messages", &copy), B_OK);
	BPropertyInfo fromMessage;
	ASSERT_EQ(message.FindFlat("messages", &fromMessage), B_OK);
	EXPECT_EQ(fromMessage.CountProperties(), 2);
	EXPECT_TRUE(message.HasFlat("messages", &fromMessage));
}


TEST(PropertyInfoTest, FreeOnDeleteTakesTheTables)
{
	// The parentheses zero the array, which makes the second entry the terminator. The third
	// constructor argument passes ownership to info, so the test must not delete the array itself.
	property_info* properties = new property_info[2]();
	properties[0].name = "Heap";
	BPropertyInfo info(properties, nullptr, true);
	EXPECT_EQ(info.CountProperties(), 1);
	EXPECT_EQ(info.CountValues(), 0);
}
