/*
 * Keeps the state of one menu entry, draws it into its menu's view and sends its message when it
 * is chosen. An item has no view of its own: fSuper, the menu that holds it, supplies the font,
 * the drawing surface and the default target, and is told to redraw or lay out again when the item
 * changes. An item may also own a submenu, whose marked item can supply the label. Separators are
 * items that stay disabled, which keeps them from being chosen.
 */
#include <MenuItem.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Menu.h>
#include <Message.h>
#include <OS.h>

#include "ControlLook.h"
#include "MenuMetrics.h"

using namespace BPrivate;


// The command key is added to the modifiers only when there is a shortcut, so an item without one
// reports 0. No target is set here, so Invoke() falls back on the menu's unless one is given
// later.
BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
	: BInvoker(message, nullptr, nullptr),
	  fLabel(label != nullptr ? label : ""),
	  fSubmenu(nullptr),
	  fSuper(nullptr),
	  fShortcut(shortcut),
	  fModifiers(shortcut != 0 ? modifiers | B_COMMAND_KEY : 0),
	  fMarked(false),
	  fEnabled(true)
{
}


BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
	: BInvoker(message, nullptr, nullptr),
	  fLabel(submenu != nullptr && submenu->Name() != nullptr ? submenu->Name() : ""),
	  fSubmenu(submenu),
	  fSuper(nullptr),
	  fShortcut(0),
	  fModifiers(0),
	  fMarked(false),
	  fEnabled(true)
{
	// The back link lets the submenu find the item that it hangs from.
	if (fSubmenu != nullptr)
		fSubmenu->fSuperitem = this;
}


BMenuItem::~BMenuItem()
{
	// Leaves the menu first, so that its list keeps no pointer to a deleted item. The submenu
	// belongs to the item and goes with it.
	if (fSuper != nullptr)
		fSuper->RemoveItem(this);
	delete fSubmenu;
}


void
BMenuItem::SetLabel(const char* label)
{
	fLabel = label != nullptr ? label : "";
	if (fSuper != nullptr)
		fSuper->_InvalidateLayout();
}


const char*
BMenuItem::Label() const
{
	// The marked item is asked through Label() too, so this follows a chain of such submenus. With
	// nothing marked the item's own label is used.
	if (fSubmenu != nullptr && fSubmenu->IsLabelFromMarked()) {
		if (BMenuItem* marked = fSubmenu->FindMarked())
			return marked->Label();
	}
	return fLabel.c_str();
}


void
BMenuItem::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	if (fSuper != nullptr)
		fSuper->Invalidate(fFrame);
}


bool
BMenuItem::IsEnabled() const
{
	// A disabled menu disables its items without changing their own flags, so they return to their
	// former state when it is enabled again.
	if (!fEnabled)
		return false;
	return fSuper == nullptr || fSuper->IsEnabled();
}


void
BMenuItem::SetMarked(bool marked)
{
	// In radio mode the other marks are cleared before the test for no change, so this item ends
	// as the only marked one even if it was marked already. Unmarking leaves the others alone.
	if (marked && fSuper != nullptr && fSuper->IsRadioMode()) {
		for (BMenuItem* item : fSuper->fItems) {
			if (item != this && item->fMarked) {
				item->fMarked = false;
				fSuper->Invalidate(item->fFrame);
			}
		}
	}
	if (marked == fMarked)
		return;
	fMarked = marked;
	if (fSuper != nullptr) {
		fSuper->Invalidate(fFrame);
		// A menu field or bar showing the marked item's label.
		if (fSuper->IsLabelFromMarked() && fSuper->Supermenu() != nullptr)
			fSuper->Supermenu()->_InvalidateLayout();
	}
}


bool
BMenuItem::IsMarked() const
{
	return fMarked;
}


void
BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	fShortcut = shortcut;
	fModifiers = shortcut != 0 ? modifiers | B_COMMAND_KEY : 0;
	if (fSuper != nullptr)
		fSuper->_InvalidateLayout();
}


char
BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = fModifiers;
	return fShortcut;
}


BMenu*
BMenuItem::Submenu() const
{
	return fSubmenu;
}


BMenu*
BMenuItem::Menu() const
{
	return fSuper;
}


BRect
BMenuItem::Frame() const
{
	return fFrame;
}


bool
BMenuItem::IsSelected() const
{
	// An index below 0 means that nothing is selected.
	return fSuper != nullptr && fSuper->_Selected() >= 0
		&& fSuper->ItemAt(fSuper->_Selected()) == this;
}


status_t
BMenuItem::Invoke(BMessage* message)
{
	if (!IsEnabled())
		return B_ERROR;
	// Marking comes before the message is looked at, so a radio item without a message is still
	// marked although B_BAD_VALUE is returned.
	if (fSuper != nullptr && fSuper->IsRadioMode())
		SetMarked(true);
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;
	// The details go into a copy; added to the item's own message they would pile up with each
	// choice.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", fSuper != nullptr ? fSuper->IndexOf(this) : -1);
	// The item's own target comes first, and the menu's default target is used only when that is
	// not valid.
	if (Messenger().IsValid())
		return BInvoker::Invoke(&copy);
	if (fSuper == nullptr)
		return B_BAD_PORT_ID;
	BMessenger target = fSuper->_DefaultTarget();
	if (!target.IsValid())
		return B_BAD_PORT_ID;
	return target.SendMessage(&copy);
}


void
BMenuItem::GetContentSize(float* width, float* height)
{
	BFont font;
	if (fSuper != nullptr)
		fSuper->GetFont(&font);
	else
		font = *be_plain_font;
	if (width != nullptr)
		*width = ceilf(font.StringWidth(Label()));
	if (height != nullptr)
		*height = LineHeight(font);
}


bool
BMenuItem::IsSeparator() const
{
	return false;
}


void
BMenuItem::Draw()
{
	BMenu* menu = fSuper;
	if (menu == nullptr)
		return;
	bool selected = IsSelected();
	bool enabled = IsEnabled();
	BRect frame = fFrame;
	// A disabled item is not highlighted even when it is selected.
	rgb_color background = selected && enabled ? kMenuSelectedColor : kMenuColor;
	menu->SetHighColor(background);
	menu->FillRect(frame);

	BFont font;
	menu->GetFont(&font);
	float lineHeight = LineHeight(font);
	float baseline = floorf(frame.top + (frame.Height() + 1 - lineHeight) / 2) + Baseline(font);
	rgb_color text = enabled ? ui_color(B_MENU_ITEM_TEXT_COLOR) : kDisabledText;
	bool column = menu->Layout() != B_ITEMS_IN_ROW;
	float labelLeft = frame.left + (column ? kMenuMarkWidth : kMenuBarItemPadding);

	if (fMarked && column) {
		// The mark is held to 12 so that it stays within the 20 wide mark column. A line height of
		// 15 gives a size of 11, from 6 to 17 after the item's left edge.
		float size = std::min(lineHeight - 4, kMenuMarkWidth - 8);
		float top = floorf(frame.top + (frame.Height() - size) / 2);
		DrawCheckMark(menu, BRect(frame.left + 6, top, frame.left + 6 + size, top + size), text);
	}

	menu->SetLowColor(background);
	menu->SetHighColor(text);
	menu->SetDrawingMode(B_OP_OVER);
	menu->DrawString(Label(), BPoint(labelLeft, baseline));

	if (fShortcut != 0 && column) {
		char letter[2] = { fShortcut, 0 };
		if (letter[0] >= 'a' && letter[0] <= 'z')
			letter[0] = letter[0] - 'a' + 'A';
		float letterWidth = font.StringWidth(letter);
		float right = frame.right - kMenuRightMargin - (fSubmenu != nullptr ? kMenuArrowWidth : 0);
		// Narrow letters get a slot of at least 9, which lines the symbols up from item to item.
		// With the frame's right edge at 200 and no submenu, right is 192, a letter 7 wide starts
		// at 183 and the command symbol at 183 - 3 - 9 = 171.
		float letterLeft = floorf(right - std::max(letterWidth, kMenuLetterWidth));
		menu->DrawString(letter, BPoint(letterLeft, baseline));
		DrawCommandSymbol(menu, BPoint(letterLeft - kMenuCommandGap - kMenuCommandWidth, baseline),
			fModifiers, text);
	}
	menu->SetDrawingMode(B_OP_COPY);

	if (fSubmenu != nullptr && column) {
		float middle = floorf((frame.top + frame.bottom) / 2);
		float right = frame.right - kMenuRightMargin;
		menu->SetHighColor(text);
		menu->FillTriangle(BPoint(right - 5, middle - 4), BPoint(right - 5, middle + 4),
			BPoint(right - 1, middle));
	}
}


// #pragma mark -


BSeparatorItem::BSeparatorItem()
	: BMenuItem("", nullptr)
{
	// Calls the base version by name, because this class's SetEnabled() ignores its argument.
	BMenuItem::SetEnabled(false);
}


BSeparatorItem::~BSeparatorItem()
{
}


// Does nothing, so that a separator can't be enabled and then chosen.
void
BSeparatorItem::SetEnabled(bool)
{
}


void
BSeparatorItem::GetContentSize(float* width, float* height)
{
	// A width of 0 keeps the separator from widening the menu.
	if (width != nullptr)
		*width = 0;
	if (height != nullptr)
		*height = kMenuSeparatorHeight;
}


bool
BSeparatorItem::IsSeparator() const
{
	return true;
}


void
BSeparatorItem::Draw()
{
	BMenu* menu = Menu();
	if (menu == nullptr)
		return;
	BRect frame = Frame();
	menu->SetHighColor(kMenuColor);
	menu->FillRect(frame);
	// A dark line with a light one just below it looks engraved: in a frame from 0 to 8 they lie
	// at 4 and 5.
	float middle = floorf((frame.top + frame.bottom) / 2);
	menu->SetHighColor(kControlShadow);
	menu->StrokeLine(BPoint(frame.left + 1, middle), BPoint(frame.right - 1, middle));
	menu->SetHighColor(kControlShine);
	menu->StrokeLine(BPoint(frame.left + 1, middle + 1), BPoint(frame.right - 1, middle + 1));
}
