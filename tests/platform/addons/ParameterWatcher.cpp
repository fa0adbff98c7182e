/*
 * Carries a node's announcements from the looper's thread to a test's thread. A value is stored
 * under fLock before fValues is released, so a waiter that wakes finds it in the list; a web
 * change is only counted, in fWebs. Messages arrive only once the looper runs.
 */
#include "ParameterWatcher.h"

#include <string.h>

#include <MediaDefs.h>
#include <Message.h>


ParameterWatcher::ParameterWatcher()
	: BLooper("parameter watcher"),
	  fValues(create_sem(0, "new values")),
	  fWebs(create_sem(0, "new webs"))
{
}


ParameterWatcher::~ParameterWatcher()
{
	delete_sem(fValues);
	delete_sem(fWebs);
}


void
ParameterWatcher::MessageReceived(BMessage* message)
{
	if (message->what == B_MEDIA_WEB_CHANGED) {
		release_sem(fWebs);
		return;
	}
	if (message->what != B_MEDIA_NEW_PARAMETER_VALUE)
		return;
	const void* data;
	ssize_t size;
	int32 parameter;
	if (message->FindInt32("parameter", &parameter) == B_OK
		&& message->FindData("value", B_RAW_TYPE, &data, &size) == B_OK) {
		std::lock_guard<std::mutex> locker(fLock);
		fLast.push_back(
			{ parameter, std::vector<uint8>((const uint8*)data, (const uint8*)data + size) });
	}
	release_sem(fValues);
}


bool
ParameterWatcher::WaitForValue(int32 parameter, std::vector<uint8>* outValue, bigtime_t timeout)
{
	// Each message takes one count whatever its parameter, so the timeout starts afresh after one
	// for another parameter. The scan runs to the end so that the newest match wins. *outValue
	// must come in empty, since empty means not found.
	while (acquire_sem_etc(fValues, 1, B_RELATIVE_TIMEOUT, timeout) == B_OK) {
		std::lock_guard<std::mutex> locker(fLock);
		for (const auto& entry : fLast) {
			if (entry.first == parameter)
				*outValue = entry.second;
		}
		if (!outValue->empty())
			return true;
	}
	return false;
}


std::vector<float>
ParameterWatcher::FloatsOf(int32 parameter)
{
	std::lock_guard<std::mutex> locker(fLock);
	std::vector<float> values;
	for (const auto& entry : fLast) {
		float value;
		if (entry.first == parameter && entry.second.size() == sizeof(value)) {
			memcpy(&value, entry.second.data(), sizeof(value));
			values.push_back(value);
		}
	}
	return values;
}


void
ParameterWatcher::Forget()
{
	std::lock_guard<std::mutex> locker(fLock);
	// Counts left in fValues only make WaitForValue search in vain and wait again.
	fLast.clear();
}
