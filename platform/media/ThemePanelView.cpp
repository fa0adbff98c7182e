/*
 * Sets up a theme's web view that resizes with its parent on the panel background colour.
 */
#include "ThemePanelView.h"

#include <InterfaceDefs.h>

namespace BPrivate {


ThemePanelView::ThemePanelView(BRect frame, const char* name, BParameterWeb* web)
	: ThemeWebView<BView>(web, frame, name, B_FOLLOW_ALL, B_WILL_DRAW)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

}
