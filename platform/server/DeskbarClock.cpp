/*
 * Formats the local time for the Deskbar's clock and counts the seconds to its next change.
 */
#include "DeskbarClock.h"

#include <stdio.h>
#include <time.h>


std::string
DeskbarClock::Text(const std::string& fixed)
{
	if (!fixed.empty())
		return fixed;
	time_t now = time(nullptr);
	struct tm local;
	localtime_r(&now, &local);
	char text[16];
	snprintf(text, sizeof(text), "%d:%02d", local.tm_hour, local.tm_min);
	return text;
}


int32_t
DeskbarClock::SecondsToNextMinute()
{
	time_t now = time(nullptr);
	// Gives 61 at second 0 and 2 at second 59.
	return (int32_t)(60 - now % 60 + 1);
}
