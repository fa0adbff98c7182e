#ifndef _AUTOLOCK_H
#define _AUTOLOCK_H

#include <Locker.h>

class BLooper;

// Scoped lock for a BLocker or a BLooper; IsLocked() tells whether the lock
// was obtained.
class BAutolock {
public:
	explicit BAutolock(BLocker* locker)
		: fLocker(locker),
		  fLooper(nullptr)
	{
		fLocked = fLocker != nullptr && fLocker->Lock();
	}
	explicit BAutolock(BLocker& locker)
		: BAutolock(&locker)
	{
	}
	explicit BAutolock(BLooper* looper);
	~BAutolock() { Unlock(); }

	bool IsLocked() const { return fLocked; }
	void Unlock()
	{
		if (!fLocked)
			return;
		fLocked = false;
		if (fLooper != nullptr)
			_UnlockLooper();
		else
			fLocker->Unlock();
	}

	BAutolock(const BAutolock&) = delete;
	BAutolock& operator=(const BAutolock&) = delete;

private:
	// The looper forms live in the application kit.
	void _UnlockLooper();

	BLocker* fLocker;
	BLooper* fLooper;
	bool fLocked;
};

#endif
