#ifndef VIX2_APP_HANDLER_TABLE_H
#define VIX2_APP_HANDLER_TABLE_H

#include <SupportDefs.h>

class BHandler;
class BLooper;

namespace BPrivate {

// Tokens name handlers in messengers and in queued messages, so that a
// handler that is deleted or moved meanwhile is simply not found.
class HandlerTable {
public:
	static int32 Add(BHandler* handler);
	static void Remove(int32 token);
	static void SetLooper(int32 token, BLooper* looper);
	// The handler and its looper at this moment; false for an unknown token.
	static bool Find(int32 token, BHandler** handler, BLooper** looper);
};

}

#endif
