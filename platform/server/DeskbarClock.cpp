/*
 * Turns a microsecond wall clock into the hour and minute to show, a running minute number and the
 * wait until that number changes.
 */
#include "DeskbarClock.h"

#include <stdio.h>
#include <time.h>


static const bigtime_t kMinute = 60000000;


DeskbarClock::DeskbarClock()
	: fWallClock(&SystemWallClock)
{
}


DeskbarClock::DeskbarClock(WallClock wallClock)
	: fWallClock(std::move(wallClock))
{
}


std::string
DeskbarClock::Text() const
{
	if (IsFixed())
		return fFixedText;
	time_t now = (time_t)(fWallClock() / 1000000);
	struct tm local;
	localtime_r(&now, &local);
	char text[16];
	snprintf(text, sizeof(text), "%d:%02d", local.tm_hour, local.tm_min);
	return text;
}


int64
DeskbarClock::Minute() const
{
	return fWallClock() / kMinute;
}


bigtime_t
DeskbarClock::TimeToNextMinute() const
{
	// From the epoch on, the result runs from 1 up to a full minute: 90 s gives 30 s, exactly 120
	// s gives 60 s.
	return kMinute - fWallClock() % kMinute;
}


bigtime_t
DeskbarClock::SystemWallClock()
{
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}
