#include "ThemeTabView.h"

#include <MediaDefs.h>
#include <Message.h>
#include <ParameterWeb.h>

#include "DefaultMediaTheme.h"

namespace BPrivate {


ThemeTabView::ThemeTabView(BRect frame, const char* name, BParameterWeb* web)
	: BTabView(frame, name, B_WIDTH_AS_USUAL, B_FOLLOW_ALL),
	  fWeb(web)
{
}


ThemeTabView::~ThemeTabView()
{
}


void
ThemeTabView::AllAttached()
{
	BTabView::AllAttached();
	DefaultMediaTheme::TargetControls(this);
	DefaultMediaTheme::WatchValues(this, fWeb.get());
}


void
ThemeTabView::DetachedFromWindow()
{
	DefaultMediaTheme::StopWatchingValues(this, fWeb.get());
	BTabView::DetachedFromWindow();
}


void
ThemeTabView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case DefaultMediaTheme::kValueChanged:
			DefaultMediaTheme::ApplyValue(fWeb.get(), message);
			return;
		case B_MEDIA_NEW_PARAMETER_VALUE:
			DefaultMediaTheme::ShowValue(this, fWeb.get(), message);
			return;
	}
	BTabView::MessageReceived(message);
}

}
