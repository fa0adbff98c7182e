#ifndef THEME_PANEL_VIEW_H
#define THEME_PANEL_VIEW_H

#include <View.h>

#include "ThemeWebView.h"

namespace BPrivate {

// The view the default theme makes for a web of one group.
class ThemePanelView : public ThemeWebView<BView> {
public:
	ThemePanelView(BRect frame, const char* name, BParameterWeb* web);
};

}

#endif
