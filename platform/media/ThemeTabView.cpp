#include "ThemeTabView.h"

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
}


void
ThemeTabView::MessageReceived(BMessage* message)
{
	if (message->what == DefaultMediaTheme::kValueChanged) {
		DefaultMediaTheme::ApplyValue(fWeb.get(), message);
		return;
	}
	BTabView::MessageReceived(message);
}

}
