#include <Autolock.h>

#include <Looper.h>


BAutolock::BAutolock(BLooper* looper)
	:
	fLocker(nullptr),
	fLooper(looper),
	fLocked(looper != nullptr && looper->Lock())
{
}


void
BAutolock::_UnlockLooper()
{
	fLooper->Unlock();
}
