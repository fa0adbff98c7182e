#ifndef SCREEN_DAMAGE_H
#define SCREEN_DAMAGE_H

#include <mutex>

#include <OS.h>
#include <Region.h>

// The parts of the screen that changed since a presenter last took them,
// and since when. Written by whoever draws (the window server, and through
// it the producers that write into the frame buffer), taken by the
// presenter. Any thread.
class ScreenDamage {
public:
	ScreenDamage();

	// True when the damage was empty before: the presenter may be asleep.
	bool Include(const BRegion& region);
	bool Include(const clipping_rect& rect);

	// Moves the damage into region; false when there was none. since is
	// when the oldest part of it was added.
	bool Take(BRegion* region, bigtime_t* since = nullptr);
	bool IsEmpty() const;
	// Whether a pixel changed since the damage was last taken.
	bool Contains(int32 x, int32 y) const;

private:
	bool _Began();

	mutable std::mutex fLock;
	BRegion fRegion;
	bigtime_t fSince;
};

#endif
