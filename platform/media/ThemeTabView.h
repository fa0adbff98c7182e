#ifndef THEME_TAB_VIEW_H
#define THEME_TAB_VIEW_H

#include <memory>

#include <TabView.h>

class BParameterWeb;

namespace BPrivate {

// The view the default theme makes for a web of several groups, a tab for each: it keeps
// the web, which its controls set the node's values through.
class ThemeTabView : public BTabView {
public:
	ThemeTabView(BRect frame, const char* name, BParameterWeb* web);
	virtual ~ThemeTabView();

	virtual void AllAttached();
	virtual void MessageReceived(BMessage* message);

private:
	std::unique_ptr<BParameterWeb> fWeb;
};

}

#endif
