/*
 * Turns timeout flags into one absolute end time, so wakeups that wait again do not prolong the
 * wait.
 */
#include "Deadline.h"

namespace BPrivate {


Deadline::Deadline(uint32 flags, bigtime_t timeout)
	: fTime(B_INFINITE_TIMEOUT),
	  fInfinite(true),
	  fPoll(false)
{
	if ((flags & B_ABSOLUTE_TIMEOUT) != 0) {
		if (timeout == B_INFINITE_TIMEOUT)
			return;
		fTime = timeout;
		fInfinite = false;
	} else if ((flags & B_RELATIVE_TIMEOUT) != 0) {
		if (timeout <= 0) {
			fTime = 0;
			fInfinite = false;
			fPoll = true;
			return;
		}
		// At time 20000, a relative timeout of 5000 ends at 25000.
		bigtime_t now = system_time();
		// A timeout too long to add is as good as none.
		if (timeout >= B_INFINITE_TIMEOUT - now)
			return;
		fTime = now + timeout;
		fInfinite = false;
	}
}

}
