#ifndef THEME_WEB_VIEW_H
#define THEME_WEB_VIEW_H

#include <memory>

#include <MediaDefs.h>
#include <Message.h>
#include <ParameterWeb.h>

#include "DefaultMediaTheme.h"

namespace BPrivate {

// What the default theme's views of a web do, whichever kind of view
// holds the controls: keep the web, which the controls set the node's
// values through, and follow the values the node announces.
template <typename Base> class ThemeWebView : public Base {
public:
	template <typename... Arguments>
	explicit ThemeWebView(BParameterWeb* web, Arguments... arguments)
		: Base(arguments...),
		  fWeb(web)
	{
	}

	void AllAttached() override
	{
		Base::AllAttached();
		DefaultMediaTheme::TargetControls(this);
		DefaultMediaTheme::WatchValues(this, fWeb.get());
	}

	void DetachedFromWindow() override
	{
		DefaultMediaTheme::StopWatchingValues(this, fWeb.get());
		Base::DetachedFromWindow();
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case DefaultMediaTheme::kValueChanged:
				DefaultMediaTheme::ApplyValue(fWeb.get(), message);
				return;
			case B_MEDIA_NEW_PARAMETER_VALUE:
				DefaultMediaTheme::ShowValue(this, fWeb.get(), message);
				return;
		}
		Base::MessageReceived(message);
	}

private:
	std::unique_ptr<BParameterWeb> fWeb;
};

}

#endif
