/*
 * Draws a row of menu items and opens their submenus, in two styles chosen by fFieldStyle. A plain
 * bar leaves layout and drawing to BMenu and finds the pressed item by position; a field-style bar
 * draws a bevelled box with the first item's label and an arrow, and treats a press anywhere as
 * one on that item. A press opens the item's submenu through _Open() or, without a submenu,
 * invokes the item at once. A choice made in the menu's own window can come back as a kItemChosen
 * message, which is checked against the bar's current items before it takes effect.
 */
#include <MenuBar.h>

#include <algorithm>
#include <cmath>

#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "ControlLook.h"
#include "MenuMetrics.h"
#include "MenuWindow.h"

using namespace BPrivate;

namespace {

const float kFieldArrowWidth = 14;


// Whether menu hangs from root at any depth; compares pointers only, for
// menu may be gone.
bool
HoldsMenu(const BMenu* root, const BMenu* menu)
{
	for (int32 i = 0; i < root->CountItems(); i++) {
		BMenu* submenu = root->ItemAt(i)->Submenu();
		if (submenu != nullptr && (submenu == menu || HoldsMenu(submenu, menu)))
			return true;
	}
	return false;
}

}


BMenuBar::BMenuBar(
	BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool resizeToFit)
	: BMenu(name, layout),
	  fFieldStyle(false),
	  fResizeToFit(resizeToFit)
{
	SetResizingMode(resizingMode);
	MoveTo(frame.LeftTop());
	ResizeTo(frame.Width(), frame.Height());
}


BMenuBar::~BMenuBar()
{
	_CloseIfOpen();
}


void
BMenuBar::AttachedToWindow()
{
	BMenu::AttachedToWindow();
	// A field-style bar is left out because its BMenuField sets its size in _LayoutBar().
	if (fResizeToFit && !fFieldStyle) {
		float width;
		float height;
		GetPreferredSize(&width, &height);
		// Across the whole window, or the whole view it is in.
		float parentWidth
			= Parent() != nullptr ? Parent()->Bounds().Width() : Window()->Bounds().Width();
		ResizeTo(parentWidth - Frame().left, height);
	}
}


void
BMenuBar::GetPreferredSize(float* width, float* height)
{
	float computedWidth;
	float computedHeight;
	_ComputeLayout(&computedWidth, &computedHeight);
	if (fFieldStyle) {
		// Every choice fits, so that choosing never overruns the window.
		BFont font;
		GetFont(&font);
		float widest = 0;
		// Looks at the items and one level of their submenus; deeper submenus add nothing to the
		// width.
		for (int32 i = 0; i < CountItems(); i++) {
			BMenuItem* item = ItemAt(i);
			widest = std::max(widest, ceilf(font.StringWidth(item->Label())));
			if (BMenu* submenu = item->Submenu()) {
				for (int32 j = 0; j < submenu->CountItems(); j++) {
					widest = std::max(widest, ceilf(font.StringWidth(submenu->ItemAt(j)->Label())));
				}
			}
		}
		// The 1 comes off because a BRect's width is one less than the pixels it covers. With a
		// widest label of 50 this gives 50 + 16 + 14 + 2 - 1 = 81.
		computedWidth = widest + 2 * kMenuBarItemPadding + kFieldArrowWidth + 2 * kMenuBorder - 1;
	}
	if (width != nullptr)
		*width = computedWidth;
	if (height != nullptr)
		*height = computedHeight;
}


void
BMenuBar::Draw(BRect updateRect)
{
	if (!fFieldStyle) {
		BMenu::Draw(updateRect);
		return;
	}
	float width;
	float height;
	_ComputeLayout(&width, &height);
	BRect bounds = Bounds();
	bool enabled = IsEnabled();
	SetHighColor(ViewColor());
	FillRect(bounds);
	SetHighColor(enabled ? kControlDark : kControlShadow);
	StrokeRect(bounds);
	BRect inside = bounds.InsetByCopy(1, 1);
	SetHighColor(kControlFill);
	FillRect(inside);
	DrawBevel(this, inside, false);

	BFont font;
	GetFont(&font);
	// Adding 1 to the height turns a coordinate difference into a pixel count: a height of 20 and
	// a line of 15 put the text's top 3 below the bar's top.
	float baseline
		= floorf(bounds.top + (bounds.Height() + 1 - LineHeight(font)) / 2) + Baseline(font);
	rgb_color text = enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR) : kDisabledText;
	if (BMenuItem* item = ItemAt(0)) {
		SetHighColor(text);
		SetDrawingMode(B_OP_OVER);
		DrawString(item->Label(), BPoint(bounds.left + kMenuBarItemPadding, baseline));
		SetDrawingMode(B_OP_COPY);
	}
	float middle = floorf((bounds.top + bounds.bottom) / 2);
	// The arrow is 8 wide and ends 5 before the right edge. In a bar of width 81 it runs from 68
	// to 76, clear of a 50 wide label that starts at 8 and ends at 58.
	float right = bounds.right - 5;
	SetHighColor(text);
	FillTriangle(
		BPoint(right - 8, middle - 2), BPoint(right, middle - 2), BPoint(right - 4, middle + 2));
}


void
BMenuBar::MouseDown(BPoint where)
{
	if (!IsEnabled())
		return;
	float width;
	float height;
	_ComputeLayout(&width, &height);
	BMenuItem* item = fFieldStyle ? ItemAt(0) : ItemAtPoint(where);
	if (item == nullptr || !item->IsEnabled())
		return;
	if (item->Submenu() != nullptr)
		_Open(item);
	else
		item->Invoke();
}


void
BMenuBar::_Open(BMenuItem* item)
{
	BRect frame = fFieldStyle ? Bounds() : item->Frame();
	BRect screenFrame = ConvertToScreen(frame);
	// The submenu opens in a window of its own, so it needs screen coordinates; the added 1 starts
	// it on the row just below the frame.
	item->Submenu()->_Track(
		BPoint(screenFrame.left, screenFrame.bottom + 1), true, false, &screenFrame, true, false);
}


void
BMenuBar::MessageReceived(BMessage* message)
{
	if (message->what != MenuWindow::kItemChosen) {
		BMenu::MessageReceived(message);
		return;
	}
	void* menuPointer = nullptr;
	void* itemPointer = nullptr;
	if (message->FindPointer("menu", &menuPointer) != B_OK
		|| message->FindPointer("item", &itemPointer) != B_OK)
		return;
	// Only a menu and item still in this bar: either may have gone since.
	BMenu* menu = static_cast<BMenu*>(menuPointer);
	// This comes before menu is used in any other way, since the pointer may be stale by the time
	// the message arrives.
	if (!HoldsMenu(this, menu))
		return;
	BMenuItem* item = static_cast<BMenuItem*>(itemPointer);
	if (menu->IndexOf(item) < 0)
		return;
	menu->_Chosen(item);
	// The choice can change which label the bar shows, as when it takes its label from the marked
	// item.
	Invalidate();
}
