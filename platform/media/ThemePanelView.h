#ifndef THEME_PANEL_VIEW_H
#define THEME_PANEL_VIEW_H

#include <memory>

#include <View.h>

class BParameterWeb;

namespace BPrivate {

// The view the default theme makes for a web of one group: it keeps
// the web, which its controls set the node's values through, and follows
// the values the node announces.
class ThemePanelView : public BView {
public:
	ThemePanelView(BRect frame, const char* name, BParameterWeb* web);
	~ThemePanelView() override;

	void AllAttached() override;
	void DetachedFromWindow() override;
	void MessageReceived(BMessage* message) override;

private:
	std::unique_ptr<BParameterWeb> fWeb;
};

}

#endif
