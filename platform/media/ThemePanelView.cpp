#include "ThemePanelView.h"

#include <MediaDefs.h>
#include <Message.h>
#include <ParameterWeb.h>

#include "DefaultMediaTheme.h"

namespace BPrivate {


ThemePanelView::ThemePanelView(BRect frame, const char* name, BParameterWeb* web)
	: BView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW),
	  fWeb(web)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}


ThemePanelView::~ThemePanelView()
{
}


void
ThemePanelView::AllAttached()
{
	BView::AllAttached();
	DefaultMediaTheme::TargetControls(this);
	DefaultMediaTheme::WatchValues(this, fWeb.get());
}


void
ThemePanelView::DetachedFromWindow()
{
	DefaultMediaTheme::StopWatchingValues(this, fWeb.get());
	BView::DetachedFromWindow();
}


void
ThemePanelView::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case DefaultMediaTheme::kValueChanged:
			DefaultMediaTheme::ApplyValue(fWeb.get(), message);
			return;
		case B_MEDIA_NEW_PARAMETER_VALUE:
			DefaultMediaTheme::ShowValue(this, fWeb.get(), message);
			return;
	}
	BView::MessageReceived(message);
}

}
