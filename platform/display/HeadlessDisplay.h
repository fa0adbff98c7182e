#ifndef HEADLESS_DISPLAY_H
#define HEADLESS_DISPLAY_H

#include "DisplayBackend.h"

// The screen in memory only: tests read its pixels and inject input
// through the window server themselves.
class HeadlessDisplay : public DisplayBackend {
public:
	const char* Name() const override { return "headless"; }
};

#endif
