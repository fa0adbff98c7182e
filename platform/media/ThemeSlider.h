#ifndef THEME_SLIDER_H
#define THEME_SLIDER_H

#include <Slider.h>

namespace BPrivate {

// The default theme's slider for a continuous parameter. It says whether
// the user holds it, so that a value the node announces meanwhile does
// not pull the thumb from under the pointer.
class ThemeSlider : public BSlider {
public:
	ThemeSlider(BRect frame, const char* name, const char* label, BMessage* message, int32 minimum,
		int32 maximum);
	~ThemeSlider() override;

	bool IsHeld() const;
};

}

#endif
