/*
 * Sets up a pop-up menu and forwards both forms of Go to one tracking call, which gets the
 * auto-destruct flag as it stands at that moment.
 */
#include <PopUpMenu.h>


BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool autoRename, menu_layout layout)
	: BMenu(name, layout),
	  fAutoDestruct(false)
{
	SetRadioMode(radioMode);
	if (autoRename)
		SetLabelFromMarked(true);
}


BPopUpMenu::~BPopUpMenu()
{
	// Runs while this is still a BPopUpMenu, before the BMenu destructor starts.
	_CloseIfOpen();
}


BMenuItem*
BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
	return _Track(where, deliversMessage, openAnyway, nullptr, async, fAutoDestruct);
}


BMenuItem*
BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen, bool async)
{
	return _Track(where, deliversMessage, openAnyway, &clickToOpen, async, fAutoDestruct);
}


void
BPopUpMenu::SetAsyncAutoDestruct(bool state)
{
	fAutoDestruct = state;
}


bool
BPopUpMenu::AsyncAutoDestruct() const
{
	return fAutoDestruct;
}
