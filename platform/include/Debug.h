#ifndef _DEBUG_H
#define _DEBUG_H

#include <OS.h>

// Checks that are compiled in only when DEBUG is defined non-zero.

#ifdef __cplusplus
extern "C" {
#endif

int _debuggerAssert(const char* file, int line, const char* message);
// Lists every platform thread, its state and what it waits on, on the
// standard error stream.
void vix2_dump_threads(void);

#ifdef __cplusplus
}
#endif

#if defined(DEBUG) && DEBUG
#define ASSERT(expression)                                                                         \
	(!(expression) ? _debuggerAssert(__FILE__, __LINE__, #expression) : (int)0)
#define ASSERT_WITH_MESSAGE(expression, message)                                                   \
	(!(expression) ? _debuggerAssert(__FILE__, __LINE__, message) : (int)0)
#define DEBUGGER(message) debugger(message)
#else
#define ASSERT(expression) (void)0
#define ASSERT_WITH_MESSAGE(expression, message) (void)0
#define DEBUGGER(message) (void)0
#endif

#define STATIC_ASSERT(expression) static_assert(expression, #expression)

#endif
