#ifndef DESKBAR_CLOCK_H
#define DESKBAR_CLOCK_H

#include <functional>
#include <string>

#include <OS.h>

// The Deskbar's clock: the time of day as hours and minutes, or a fixed
// text (tests and screenshots set one so that pictures do not change). The
// wall clock is read through one function, which tests replace to drive
// the minute.
class DeskbarClock {
public:
	// Microseconds since the epoch.
	using WallClock = std::function<bigtime_t()>;

	DeskbarClock();
	explicit DeskbarClock(WallClock wallClock);

	void SetFixedText(const std::string& text) { fFixedText = text; }
	bool IsFixed() const { return !fFixedText.empty(); }

	// The fixed text, or the time of day.
	std::string Text() const;
	// The wall clock's minute since the epoch: Text() changes when it does.
	int64 Minute() const;
	// Until the wall clock's minute turns.
	bigtime_t TimeToNextMinute() const;

	static bigtime_t SystemWallClock();

private:
	WallClock fWallClock;
	std::string fFixedText;
};

#endif
