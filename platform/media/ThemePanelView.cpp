#include "ThemePanelView.h"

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
}


void
ThemePanelView::MessageReceived(BMessage* message)
{
	if (message->what == DefaultMediaTheme::kValueChanged) {
		DefaultMediaTheme::ApplyValue(fWeb.get(), message);
		return;
	}
	BView::MessageReceived(message);
}

}
