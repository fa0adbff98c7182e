#ifndef VIX2_APP_SCRIPTING_REPLIES_H
#define VIX2_APP_SCRIPTING_REPLIES_H

#include <SupportDefs.h>

class BMessage;
struct property_info;

namespace BPrivate {

// Adds a suite and the properties its handler answers to the reply of a
// B_GET_SUPPORTED_SUITES.
status_t AddSuite(BMessage* data, const char* suite, const property_info* properties);

// Tells a waiting sender that its scripting message was not understood,
// with the error and a text that says why.
void ReplyNotUnderstood(BMessage* message, status_t error, const char* why);

}

#endif
