#ifndef VIX2_KERNEL_DEADLINE_H
#define VIX2_KERNEL_DEADLINE_H

#include <condition_variable>
#include <mutex>

#include <OS.h>

namespace BPrivate {

// The end of a wait, as the timeout flags of the *_etc calls describe it:
// none (wait for ever), a relative timeout (0 or less only polls) or an
// absolute system_time().
class Deadline {
public:
	Deadline(uint32 flags, bigtime_t timeout);

	static Deadline Infinite() { return Deadline(0, 0); }

	// True when the caller may not block at all.
	bool IsPoll() const { return fPoll; }
	// What a wait that cannot be satisfied in time reports.
	status_t ExpiredStatus() const { return fPoll ? B_WOULD_BLOCK : B_TIMED_OUT; }

	// Waits on condition until done() holds or the deadline passes; returns
	// done()'s final value.
	template <typename Predicate>
	bool Wait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
		Predicate done) const
	{
		if (fInfinite) {
			condition.wait(lock, done);
			return true;
		}
		while (!done()) {
			bigtime_t left = fTime - system_time();
			if (fPoll || left <= 0)
				return false;
			condition.wait_for(lock, std::chrono::microseconds(left));
		}
		return true;
	}

	bigtime_t Time() const { return fTime; }
	bool IsInfinite() const { return fInfinite; }

private:
	bigtime_t fTime;
	bool fInfinite;
	bool fPoll;
};

}

#endif
