#ifndef VIX2_APP_FRAME_BUDGET_H
#define VIX2_APP_FRAME_BUDGET_H

#include <stddef.h>

#include <atomic>

namespace BPrivate {

// What the frames that peers have begun but not finished may hold in
// memory, all of them together: a peer that sends much of many frames and
// stops costs at most this, and the connection whose bytes would pass it is
// the one that goes.
class FrameBudget {
public:
	// Four whole frames of the largest kind at once.
	static constexpr size_t kDefaultLimit = 16 * 1024 * 1024;

	explicit FrameBudget(size_t limit = kDefaultLimit);

	// The budget of the connections of this process.
	static FrameBudget& Default();

	// False, with nothing taken, when bytes more would pass the limit.
	bool Take(size_t bytes);
	void Give(size_t bytes);

	size_t InUse() const { return fInUse.load(); }
	size_t Limit() const { return fLimit; }

private:
	std::atomic<size_t> fInUse;
	const size_t fLimit;
};

}

#endif
