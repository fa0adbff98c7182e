/*
 * Locks through BLooper::_LockLooper, so a null or vanished looper just leaves fLocked false.
 */
#include <Autolock.h>

#include <Looper.h>


BAutolock::BAutolock(BLooper* looper)
	: fLocker(nullptr),
	  fLooper(looper),
	  fLocked(looper != nullptr && BLooper::_LockLooper(looper, B_INFINITE_TIMEOUT) == B_OK)
{
}


void
BAutolock::_UnlockLooper()
{
	fLooper->Unlock();
}
