/*
 * Builds the two scripting answers handlers share: the description of a suite, added to a reply
 * under way, and a complete error reply.
 */
#include "ScriptingReplies.h"

#include <AppDefs.h>
#include <Message.h>
#include <PropertyInfo.h>

namespace BPrivate {


status_t
AddSuite(BMessage* data, const char* suite, const property_info* properties)
{
	status_t status = data->AddString("suites", suite);
	if (status != B_OK)
		return status;
	// The suite's name is already in data and stays there if this second step fails.
	BPropertyInfo info(properties);
	return data->AddFlat("messages", &info);
}


void
ReplyNotUnderstood(BMessage* message, status_t error, const char* why)
{
	BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
	reply.AddInt32("error", error);
	reply.AddString("message", why);
	message->SendReply(&reply);
}

}
