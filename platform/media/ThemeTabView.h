#ifndef THEME_TAB_VIEW_H
#define THEME_TAB_VIEW_H

#include <memory>

#include <TabView.h>

class BParameterWeb;

namespace BPrivate {

// The view the default theme makes for a web of several groups, a tab for each: it keeps
// the web, which its controls set the node's values through, and follows
// the values the node announces.
class ThemeTabView : public BTabView {
public:
	ThemeTabView(BRect frame, const char* name, BParameterWeb* web);
	~ThemeTabView() override;

	void AllAttached() override;
	void DetachedFromWindow() override;
	void MessageReceived(BMessage* message) override;

private:
	std::unique_ptr<BParameterWeb> fWeb;
};

}

#endif
