#ifndef DESKBAR_CLOCK_H
#define DESKBAR_CLOCK_H

#include <string>

// The Deskbar's clock: the time of day as hours and minutes, or a fixed
// text (tests and screenshots set one so that pictures do not change).
class DeskbarClock {
public:
	// The fixed text, or the time of day when it is empty.
	static std::string Text(const std::string& fixed);
	// Seconds until just after the minute turns, when Text() changes next.
	static int32_t SecondsToNextMinute();
};

#endif
