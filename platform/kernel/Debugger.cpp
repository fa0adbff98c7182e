/*
 * Ends the process with a report on stderr: the calling thread and its message, then the live
 * threads, then abort(); a failed assertion takes the same path.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>

#include <Debug.h>
#include <OS.h>


void
debugger(const char* message)
{
	thread_info info;
	get_thread_info(find_thread(nullptr), &info);
	fprintf(stderr, "debugger() called in thread %" PRId32 " \"%s\": %s\n", info.thread, info.name,
		message != nullptr ? message : "");
	vix2_dump_threads();
	abort();
}


int
_debuggerAssert(const char* file, int line, const char* message)
{
	char text[512];
	snprintf(text, sizeof(text), "%s:%d: assertion failed: %s", file, line, message);
	debugger(text);
	return 0;
}
