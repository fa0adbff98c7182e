#ifndef THEME_TAB_VIEW_H
#define THEME_TAB_VIEW_H

#include <TabView.h>

#include "ThemeWebView.h"

namespace BPrivate {

// The view the default theme makes for a web of several groups, a tab for each.
class ThemeTabView : public ThemeWebView<BTabView> {
public:
	ThemeTabView(BRect frame, const char* name, BParameterWeb* web);
};

}

#endif
