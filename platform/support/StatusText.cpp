/*
 * Turns a status code into readable text. An exact match in a fixed table comes first; a code
 * without a row is sorted by its range, and either the C library words it or its number is printed
 * in hex. Texts from the table are literals that last for the whole run, while those for other
 * codes may sit in a buffer that each thread has for itself. strerror() hands on the same
 * pointers, so the same lifetimes hold for its callers.
 */
#include <stdio.h>
#include <string.h>

#include <Errors.h>

namespace {

struct StatusText {
	// Compared for an exact match with the code given to status_text(), sign included.
	int code;
	// status_text() hands out this very pointer, and strerror() passes it on without its const, so
	// nobody may write through it or free it.
	const char* text;
};


// Searched from top to bottom, the first match being returned: if two constants had the same
// value, the upper row would win. Otherwise the order does not affect the result. A constant
// without a row still gets a text, but only from the fallbacks in status_text().
const StatusText kStatusTexts[] = {
	{ B_OK, "No error" },
	{ B_ERROR, "General system error" },

	{ B_NO_MEMORY, "Out of memory" },
	{ B_IO_ERROR, "General I/O error" },
	{ B_PERMISSION_DENIED, "Permission denied" },
	{ B_BAD_INDEX, "Index out of range" },
	{ B_BAD_TYPE, "Bad argument type passed to function" },
	{ B_BAD_VALUE, "Bad value passed to function" },
	{ B_MISMATCHED_VALUES, "Mismatched values passed to function" },
	{ B_NAME_NOT_FOUND, "Name not found" },
	{ B_NAME_IN_USE, "Name in use" },
	{ B_TIMED_OUT, "Operation timed out" },
	{ B_INTERRUPTED, "Interrupted system call" },
	{ B_WOULD_BLOCK, "Operation would block" },
	{ B_CANCELED, "Operation canceled" },
	{ B_NO_INIT, "Initialization failed" },
	{ B_BUSY, "Device/File/Resource busy" },
	{ B_NOT_ALLOWED, "Operation not allowed" },
	{ B_BAD_DATA, "Bad data" },
	{ B_DONT_DO_THAT, "Invalid argument" },

	{ B_BAD_SEM_ID, "Bad semaphore ID" },
	{ B_NO_MORE_SEMS, "No more semaphores" },
	{ B_BAD_THREAD_ID, "Bad thread ID" },
	{ B_NO_MORE_THREADS, "No more threads" },
	{ B_BAD_THREAD_STATE, "Thread is inappropriate state" },
	{ B_BAD_TEAM_ID, "Operation on invalid team" },
	{ B_NO_MORE_TEAMS, "No more teams" },
	{ B_BAD_PORT_ID, "Bad port ID" },
	{ B_NO_MORE_PORTS, "No more ports available" },
	{ B_BAD_IMAGE_ID, "Bad image ID" },
	{ B_BAD_ADDRESS, "Bad address" },
	{ B_NOT_AN_EXECUTABLE, "Not an executable" },
	{ B_MISSING_LIBRARY, "Missing library" },
	{ B_MISSING_SYMBOL, "Symbol not found" },
	{ B_DEBUGGER_ALREADY_INSTALLED, "Debugger already installed for this team" },

	{ B_BAD_REPLY, "Invalid or unwanted reply" },
	{ B_DUPLICATE_REPLY, "Duplicate reply" },
	{ B_MESSAGE_TO_SELF, "Can't send message to self" },
	{ B_BAD_HANDLER, "Bad handler" },
	{ B_ALREADY_RUNNING, "Already running" },
	{ B_LAUNCH_FAILED, "Launch failed" },
	{ B_AMBIGUOUS_APP_LAUNCH, "Ambiguous app launch" },
	{ B_UNKNOWN_MIME_TYPE, "Unknown MIME type" },
	{ B_BAD_SCRIPT_SYNTAX, "Bad script syntax" },
	{ B_LAUNCH_FAILED_NO_RESOLVE_LINK, "Could not resolve a link" },
	{ B_LAUNCH_FAILED_EXECUTABLE, "File is mistakenly marked as executable" },
	{ B_LAUNCH_FAILED_APP_NOT_FOUND, "Application could not be found" },
	{ B_LAUNCH_FAILED_APP_IN_TRASH, "The application is in the trash" },
	{ B_LAUNCH_FAILED_NO_PREFERRED_APP, "There is no preferred application for this type of file" },
	{ B_LAUNCH_FAILED_FILES_APP_NOT_FOUND,
		"This file has a preferred app, but it could not be found" },
	{ B_BAD_MIME_SNIFFER_RULE, "Bad sniffer rule" },
	{ B_NOT_A_MESSAGE, "Data is not a message" },
	{ B_SHUTDOWN_CANCELLED, "System shutdown cancelled" },
	{ B_SHUTTING_DOWN, "System shutting down" },

	{ B_STREAM_NOT_FOUND, "Stream not found" },
	{ B_SERVER_NOT_FOUND, "Server not found" },
	{ B_RESOURCE_NOT_FOUND, "Resource not found" },
	{ B_RESOURCE_UNAVAILABLE, "Resource unavailable" },
	{ B_BAD_SUBSCRIBER, "Bad subscriber" },
	{ B_SUBSCRIBER_NOT_ENTERED, "Subscriber not entered" },
	{ B_BUFFER_NOT_AVAILABLE, "Buffer not available" },
	{ B_LAST_BUFFER_ERROR, "Last buffer" },
	{ B_MEDIA_SYSTEM_FAILURE, "System failure" },
	{ B_MEDIA_BAD_NODE, "Bad media node" },
	{ B_MEDIA_NODE_BUSY, "Media node busy" },
	{ B_MEDIA_BAD_FORMAT, "Bad media format" },
	{ B_MEDIA_BAD_BUFFER, "Bad buffer" },
	{ B_MEDIA_TOO_MANY_NODES, "Too many nodes" },
	{ B_MEDIA_TOO_MANY_BUFFERS, "Too many buffers" },
	{ B_MEDIA_NODE_ALREADY_EXISTS, "Media node already exists" },
	{ B_MEDIA_BUFFER_ALREADY_EXISTS, "Buffer already exists" },
	{ B_MEDIA_CANNOT_SEEK, "Cannot seek" },
	{ B_MEDIA_CANNOT_CHANGE_RUN_MODE, "Cannot change run mode" },
	{ B_MEDIA_APP_ALREADY_REGISTERED, "Application already registered" },
	{ B_MEDIA_APP_NOT_REGISTERED, "Application not registered" },
	{ B_MEDIA_CANNOT_RECLAIM_BUFFERS, "Cannot reclaim buffers" },
	{ B_MEDIA_BUFFERS_NOT_RECLAIMED, "Buffers not reclaimed" },
	{ B_MEDIA_TIME_SOURCE_STOPPED, "Time source stopped" },
	{ B_MEDIA_TIME_SOURCE_BUSY, "Time source busy" },
	{ B_MEDIA_BAD_SOURCE, "Bad source" },
	{ B_MEDIA_BAD_DESTINATION, "Bad destination" },
	{ B_MEDIA_ALREADY_CONNECTED, "Already connected" },
	{ B_MEDIA_NOT_CONNECTED, "Not connected" },
	{ B_MEDIA_BAD_CLIP_FORMAT, "Bad clipping format" },
	{ B_MEDIA_ADDON_FAILED, "Media add-on failed" },
	{ B_MEDIA_ADDON_DISABLED, "Media add-on disabled" },
	{ B_MEDIA_CHANGE_IN_PROGRESS, "Change in progress" },
	{ B_MEDIA_STALE_CHANGE_COUNT, "Stale change count" },
	{ B_MEDIA_ADDON_RESTRICTED, "Media add-on restricted" },
	{ B_MEDIA_NO_HANDLER, "No handler for this media" },
	{ B_MEDIA_DUPLICATE_FORMAT, "Duplicate format" },
	{ B_MEDIA_REALTIME_DISABLED, "Real-time processing disabled" },
	{ B_MEDIA_REALTIME_UNAVAILABLE, "Real-time processing unavailable" },
	{ B_NO_TRANSLATOR, "No translator found" },
	{ B_ILLEGAL_DATA, "Illegal data" },
	{ B_NOT_INITIALIZED, "Not initialized" },

	{ B_FILE_ERROR, "File error" },
	{ B_FILE_NOT_FOUND, "File not found" },
	{ B_FILE_EXISTS, "File exists" },
	{ B_ENTRY_NOT_FOUND, "No such file or directory" },
	{ B_NAME_TOO_LONG, "File or directory name too long" },
	{ B_NOT_A_DIRECTORY, "Not a directory" },
	{ B_DIRECTORY_NOT_EMPTY, "Directory not empty" },
	{ B_DEVICE_FULL, "No space left on device" },
	{ B_READ_ONLY_DEVICE, "Read-only file system" },
	{ B_IS_A_DIRECTORY, "Is a directory" },
	{ B_NO_MORE_FDS, "Too many open files" },
	{ B_CROSS_DEVICE_LINK, "Cross-device link" },
	{ B_LINK_LIMIT, "Too many symbolic links" },
	{ B_BUSTED_PIPE, "Broken pipe" },
	{ B_UNSUPPORTED, "Operation not supported" },
	{ B_PARTITION_TOO_SMALL, "Partition too small to contain filesystem" },
	{ B_FILE_TOO_LARGE, "File too large" },

	{ B_DEV_INVALID_IOCTL, "Invalid device ioctl" },
	{ B_DEV_NO_MEMORY, "Device out of memory" },
	{ B_DEV_BAD_DRIVE_NUM, "Bad drive number" },
	{ B_DEV_NO_MEDIA, "No media present" },
	{ B_DEV_UNREADABLE, "Device unreadable" },
	{ B_DEV_FORMAT_ERROR, "Device format error" },
	{ B_DEV_TIMEOUT, "Device timeout" },
	{ B_DEV_RECALIBRATE_ERROR, "Device recalibrate error" },
	{ B_DEV_SEEK_ERROR, "Device seek error" },
	{ B_DEV_ID_ERROR, "Device ID error" },
	{ B_DEV_READ_ERROR, "Device read error" },
	{ B_DEV_WRITE_ERROR, "Device write error" },
	{ B_DEV_NOT_READY, "Device not ready" },
	{ B_DEV_MEDIA_CHANGED, "Device media changed" },
	{ B_DEV_MEDIA_CHANGE_REQUESTED, "Device media change requested" },
	{ B_DEV_RESOURCE_CONFLICT, "Resource conflict" },
	{ B_DEV_CONFIGURATION_ERROR, "Configuration error" },
	{ B_DEV_DISABLED_BY_USER, "Disabled by user" },
	{ B_DEV_DOOR_OPEN, "Drive door open" },
};


// One for each thread, so that threads cannot overwrite each other's text. A later call on the
// same thread may reuse it, so a caller that needs two such texts at once must copy the first. The
// longest hex form, "Unknown error (0xffffffff)", takes 27 bytes with its terminator.
thread_local char sUnknownText[128];

}


// Goes from the most specific answer to the least: the exact row, then the known ranges, then the
// C library with the code unchanged. The caller never frees the result.
const char*
status_text(int code)
{
	// The table is small and the call rare: a walk is enough.
	for (const StatusText& entry : kStatusTexts) {
		// A row wins over the ranges below, so a listed code keeps its own wording even when it
		// lies inside one of them. B_OK ends here too, as "No error".
		if (entry.code == code)
			return entry.text;
	}
	// Covers 4096 codes, from the base to base + 0xfff, which are turned back into errno values
	// for the C library. The test comes before the next one because a code in both ranges would
	// otherwise be printed as a number. It must be strerror_r(): the replaced strerror() calls
	// status_text() and would recurse without end.
	if (code >= B_POSIX_ERROR_BASE && code < B_POSIX_ERROR_BASE + 0x1000)
		return strerror_r(B_TO_POSIX_ERROR(code), sUnknownText, sizeof(sUnknownText));
	// Platform codes without a row: they are no errno values, so the number itself is shown.
	// B_ERRORS_END is included, unlike the upper bound above.
	if (code >= B_GENERAL_ERROR_BASE && code <= B_ERRORS_END) {
		// The cast gives %x the unsigned value it expects; a negative code appears as its 32-bit
		// pattern, as -2 would be 0xfffffffe.
		snprintf(sUnknownText, sizeof(sUnknownText), "Unknown error (0x%x)", (unsigned)code);
		return sUnknownText;
	}
	// The GNU form returns either its own static text or the buffer.
	return strerror_r(code, sUnknownText, sizeof(sUnknownText));
}
