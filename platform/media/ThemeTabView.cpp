/*
 * Builds a tab view whose base takes ownership of the web.
 */
#include "ThemeTabView.h"

namespace BPrivate {


ThemeTabView::ThemeTabView(BRect frame, const char* name, BParameterWeb* web)
	: ThemeWebView<BTabView>(web, frame, name, B_WIDTH_AS_USUAL, B_FOLLOW_ALL)
{
}

}
