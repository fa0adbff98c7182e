/*
 * Adds to BSlider one query, whether a drag is in progress, answered from the tracking state
 * BSlider keeps.
 */
#include "ThemeSlider.h"

namespace BPrivate {


ThemeSlider::ThemeSlider(BRect frame, const char* name, const char* label, BMessage* message,
	int32 minimum, int32 maximum)
	: BSlider(frame, name, label, message, minimum, maximum)
{
}


ThemeSlider::~ThemeSlider()
{
}


bool
ThemeSlider::IsHeld() const
{
	return IsTracking();
}

}
