#include "VUtility.h"

#include <Application.h>
#include <Deskbar.h>
#include <Font.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Window.h>


BPoint
VUtility::StandardWindowLocation()
{
	BPoint location(85, 104);
	BRect deskbarFrame = BDeskbar().Frame();
	if (deskbarFrame.Contains(location))
		location.x = 145;
	return location;
}


BPoint
VUtility::CenteringOffset(BRect outer, BRect inner)
{
	float x = (outer.Width() - inner.Width()) * 0.5f - inner.left;
	float y = (outer.Height() - inner.Height()) * 0.5f - inner.top;
	return BPoint(x, y);
}


void
VUtility::SetTargetForItems(BMenu& menu, BMessenger messenger)
{
	BMenuItem* item;
	for (int32 i = 0; (item = menu.ItemAt(i)) != nullptr; i++) {
		item->SetTarget(messenger);
		if (BMenu* submenu = item->Submenu())
			SetTargetForItems(*submenu, messenger);
	}
}


void
VUtility::SetTargetForItems(BMenu& menu, BHandler* handler)
{
	BMenuItem* item;
	for (int32 i = 0; (item = menu.ItemAt(i)) != nullptr; i++) {
		item->SetTarget(handler, nullptr);
		if (BMenu* submenu = item->Submenu())
			SetTargetForItems(*submenu, handler);
	}
}


BWindow*
VUtility::FrontWindow()
{
	int32 count = be_app->CountWindows();
	for (int32 i = 0; i < count; i++) {
		BWindow* window = be_app->WindowAt(i);
		if (window != nullptr && window->IsFront())
			return window;
	}
	return nullptr;
}


BWindow*
VUtility::ActiveWindow()
{
	int32 count = be_app->CountWindows();
	for (int32 i = 0; i < count; i++) {
		BWindow* window = be_app->WindowAt(i);
		if (window != nullptr && window->IsActive())
			return window;
	}
	return nullptr;
}


float
VUtility::GetFontHeight(const BFont& font)
{
	font_height height;
	font.GetHeight(&height);
	return height.ascent + height.descent + height.leading;
}
