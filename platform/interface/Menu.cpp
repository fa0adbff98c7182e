/*
 * Keeps the items of a menu, lays them out, draws them and opens the menu in a window of its own.
 * Items and submenus are linked both ways, through fSuper and fSuperitem, and a change travels up
 * these links to the menus above. The layout is computed on demand: a change clears fLayoutValid,
 * and the next sizing, drawing or hit test places the items again. The state of the open window is
 * guarded by fOpenLock, which must not be held while calling code that ends in _Closed.
 */
#include <Menu.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <Application.h>
#include <MenuItem.h>
#include <Message.h>
#include <Window.h>

#include "ControlLook.h"
#include "MenuMetrics.h"
#include "MenuWindow.h"

using namespace BPrivate;


// A matrix layout is treated as a column, so the rest of the code knows only rows and columns.
BMenu::BMenu(const char* name, menu_layout layout)
	: BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW),
	  fSuperitem(nullptr),
	  fLayout(layout == B_ITEMS_IN_MATRIX ? B_ITEMS_IN_COLUMN : layout),
	  fSelected(-1),
	  fEnabled(true),
	  fRadioMode(false),
	  fLabelFromMarked(false),
	  fLayoutValid(false),
	  fLayoutWidth(0),
	  fLayoutHeight(0),
	  fMenuWindow(nullptr),
	  fTracking(false)
{
	SetFont(be_plain_font);
	SetViewColor(kMenuColor);
	SetLowColor(kMenuColor);
}


BMenu::~BMenu()
{
	// An open window still uses this menu and its items, so it has to go before they do.
	_CloseIfOpen();
	for (BMenuItem* item : fItems) {
		// Unlinked first, so that nothing done while the item is deleted can reach back into this
		// half destroyed menu.
		item->fSuper = nullptr;
		delete item;
	}
	if (fSuperitem != nullptr)
		fSuperitem->fSubmenu = nullptr;
}


void
BMenu::AttachedToWindow()
{
	SetViewColor(kMenuColor);
	SetLowColor(kMenuColor);
}


// #pragma mark - items


bool
BMenu::AddItem(BMenuItem* item)
{
	return AddItem(item, CountItems());
}


bool
BMenu::AddItem(BMenuItem* item, int32 index)
{
	// An item can be in one menu only. When it is refused, it still belongs to the caller; once
	// added, the menu deletes it.
	if (item == nullptr || item->fSuper != nullptr || index < 0 || index > CountItems())
		return false;
	fItems.insert(fItems.begin() + index, item);
	item->fSuper = this;
	// The selection stays with its item: with item 2 selected, inserting at 1 makes it 3.
	if (fSelected >= index)
		fSelected++;
	// The mark was set before the item belonged to a menu in radio mode. Clearing and setting it
	// again makes it a real change for SetMarked.
	if (item->fMarked && fRadioMode) {
		item->fMarked = false;
		item->SetMarked(true);
	}
	_InvalidateLayout();
	return true;
}


bool
BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}


bool
BMenu::AddItem(BMenu* submenu, int32 index)
{
	if (submenu == nullptr || submenu->fSuperitem != nullptr)
		return false;
	BMenuItem* item = new BMenuItem(submenu);
	if (!AddItem(item, index)) {
		// Both links are cut before the wrapping item is deleted, so the submenu stays with the
		// caller as it was.
		item->fSubmenu = nullptr;
		submenu->fSuperitem = nullptr;
		delete item;
		return false;
	}
	return true;
}


bool
BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}


bool
BMenu::RemoveItem(BMenuItem* item)
{
	int32 index = IndexOf(item);
	if (index < 0)
		return false;
	RemoveItem(index);
	return true;
}


BMenuItem*
BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	// The removed item is not deleted and belongs to the caller from here on.
	BMenuItem* item = fItems[index];
	fItems.erase(fItems.begin() + index);
	item->fSuper = nullptr;
	if (fSelected == index)
		fSelected = -1;
	else if (fSelected > index)
		fSelected--;
	_InvalidateLayout();
	return item;
}


bool
BMenu::RemoveItems(int32 index, int32 count, bool deleteItems)
{
	// A range that does not fit entirely is refused as a whole, before anything is removed.
	if (index < 0 || count < 0 || index + count > CountItems())
		return false;
	for (int32 i = 0; i < count; i++) {
		// The same index each time, because the items behind move down by one.
		BMenuItem* item = RemoveItem(index);
		if (deleteItems)
			delete item;
	}
	return true;
}


BMenuItem*
BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[index];
}


BMenu*
BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}


int32
BMenu::CountItems() const
{
	return (int32)fItems.size();
}


int32
BMenu::IndexOf(BMenuItem* item) const
{
	auto found = std::find(fItems.begin(), fItems.end(), item);
	return found == fItems.end() ? -1 : int32(found - fItems.begin());
}


int32
BMenu::IndexOf(BMenu* submenu) const
{
	for (int32 i = 0; i < CountItems(); i++) {
		// Plain items have a null submenu, so a null argument would otherwise match the first of
		// them.
		if (fItems[i]->Submenu() == submenu && submenu != nullptr)
			return i;
	}
	return -1;
}


BMenuItem*
BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : fItems) {
		// The search goes depth first: an item is tried before its submenu, and that submenu
		// before the next item. Items without a message are passed over, since their command means
		// nothing.
		if (item->Message() != nullptr && item->Command() == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}


BMenuItem*
BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : fItems) {
		if (!item->IsSeparator() && item->fLabel == label)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}


BMenuItem*
BMenu::FindMarked() const
{
	// Looks at this level only, unlike FindItem.
	for (BMenuItem* item : fItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}


status_t
BMenu::SetTargetForItems(BHandler* target)
{
	status_t result = B_OK;
	for (BMenuItem* item : fItems) {
		// A failure does not stop the rest from being set. The last one at this level is returned;
		// results from submenus are not passed on.
		status_t status = item->SetTarget(target, nullptr);
		if (status != B_OK)
			result = status;
		if (item->Submenu() != nullptr)
			item->Submenu()->SetTargetForItems(target);
	}
	return result;
}


status_t
BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : fItems) {
		item->SetTarget(messenger);
		if (item->Submenu() != nullptr)
			item->Submenu()->SetTargetForItems(messenger);
	}
	return B_OK;
}


// #pragma mark - state


void
BMenu::SetEnabled(bool enabled)
{
	if (enabled == fEnabled)
		return;
	fEnabled = enabled;
	Invalidate();
	// The item that stands for this menu is drawn by the menu above, which has to show the new
	// state too.
	if (fSuperitem != nullptr && fSuperitem->fSuper != nullptr)
		fSuperitem->fSuper->Invalidate();
}


bool
BMenu::IsEnabled() const
{
	if (!fEnabled)
		return false;
	// A menu is enabled only if its item and each menu above it are, so disabling a bar disables
	// everything below.
	if (fSuperitem != nullptr && fSuperitem->fSuper != nullptr)
		return fSuperitem->fEnabled && fSuperitem->fSuper->IsEnabled();
	return true;
}


void
BMenu::SetRadioMode(bool flag)
{
	fRadioMode = flag;
	// The counterpart of SetLabelFromMarked, which turns radio mode on: a label cannot follow the
	// mark without it.
	if (!flag)
		fLabelFromMarked = false;
}


bool
BMenu::IsRadioMode() const
{
	return fRadioMode;
}


void
BMenu::SetLabelFromMarked(bool flag)
{
	fLabelFromMarked = flag;
	// A label follows the marked item only where one item at a time is.
	if (flag)
		fRadioMode = true;
	if (Supermenu() != nullptr)
		Supermenu()->_InvalidateLayout();
}


bool
BMenu::IsLabelFromMarked() const
{
	return fLabelFromMarked;
}


BMenuItem*
BMenu::Superitem() const
{
	return fSuperitem;
}


BMenu*
BMenu::Supermenu() const
{
	return fSuperitem != nullptr ? fSuperitem->fSuper : nullptr;
}


menu_layout
BMenu::Layout() const
{
	return fLayout;
}


bool
BMenu::IsOpen() const
{
	// The window and the tracking flag are read together under the lock, as _Closed may be
	// resetting them. The cast is needed to lock in a const method.
	std::lock_guard<std::mutex> lock(const_cast<BMenu*>(this)->fOpenLock);
	return fMenuWindow != nullptr && fTracking;
}


BMenu*
BMenu::_Root()
{
	BMenu* menu = this;
	while (menu->Supermenu() != nullptr)
		menu = menu->Supermenu();
	return menu;
}


BMessenger
BMenu::_DefaultTarget()
{
	BMenu* root = _Root();
	BWindow* window = root->Window();
	// A menu that hangs from a bar or field in an ordinary window reports to that window. If the
	// root is not in a window, or is itself popped up in a MenuWindow, the application is the
	// target.
	if (window != nullptr && dynamic_cast<MenuWindow*>(window) == nullptr)
		return BMessenger(window);
	return be_app_messenger;
}


// #pragma mark - layout and drawing


void
BMenu::_InvalidateLayout()
{
	// Marks the layout as stale without computing it, so adding many items costs one layout at the
	// next use.
	fLayoutValid = false;
	Invalidate();
	// A bar or field sizes its item from this menu's labels.
	if (Supermenu() != nullptr)
		Supermenu()->_InvalidateLayout();
}


void
BMenu::_ComputeLayout(float* width, float* height) const
{
	// The cached size also vouches for the frames of the items, which were set in the same pass.
	if (fLayoutValid) {
		*width = fLayoutWidth;
		*height = fLayoutHeight;
		return;
	}
	fLayoutValid = true;
	BFont font;
	GetFont(&font);
	float lineHeight = LineHeight(font);
	if (fLayout == B_ITEMS_IN_ROW) {
		float left = kMenuBorder;
		for (BMenuItem* item : fItems) {
			float contentWidth;
			item->GetContentSize(&contentWidth, nullptr);
			float itemWidth = contentWidth + 2 * kMenuBarItemPadding;
			// Frames include both edges, hence the - 1; the next item begins on the very next
			// pixel, without a gap.
			item->fFrame = BRect(left, kMenuBorder, left + itemWidth - 1,
				kMenuBorder + lineHeight + kMenuBarHeightExtra - 1);
			left += itemWidth;
		}
		*width = fLayoutWidth = left + kMenuBorder - 1;
		*height = fLayoutHeight = lineHeight + kMenuBarHeightExtra + 2 * kMenuBorder - 1;
		return;
	}

	float labelWidth = 0;
	float shortcutWidth = 0;
	bool anySubmenu = false;
	for (BMenuItem* item : fItems) {
		float contentWidth;
		item->GetContentSize(&contentWidth, nullptr);
		labelWidth = std::max(labelWidth, contentWidth);
		// The shortcut column is as wide as its widest entry, and Shift adds 9 to an entry. If no
		// item has a shortcut, the column and its gap are left out below.
		if (item->fShortcut != 0) {
			float extra = (item->fModifiers & B_SHIFT_KEY) != 0 ? 9 : 0;
			shortcutWidth = std::max(
				shortcutWidth, kMenuCommandWidth + kMenuCommandGap + kMenuLetterWidth + extra);
		}
		anySubmenu = anySubmenu || item->Submenu() != nullptr;
	}
	float innerWidth = kMenuMarkWidth + labelWidth
		+ (shortcutWidth > 0 ? kMenuShortcutGap + shortcutWidth : 0)
		+ (anySubmenu ? kMenuArrowWidth : 0) + kMenuRightMargin;
	// Keeps even an empty menu from collapsing. All items get this one width, so the selection
	// spans the whole menu.
	innerWidth = std::max(innerWidth, 40.0f);
	float top = kMenuBorder + kMenuPadding;
	for (BMenuItem* item : fItems) {
		float itemHeight;
		// Separators state their own height, while other items take it from the font.
		if (item->IsSeparator())
			item->GetContentSize(nullptr, &itemHeight);
		else
			itemHeight = lineHeight + kMenuItemExtraHeight;
		item->fFrame = BRect(kMenuBorder, top, kMenuBorder + innerWidth - 1, top + itemHeight - 1);
		top += itemHeight;
	}
	*width = fLayoutWidth = innerWidth + 2 * kMenuBorder - 1;
	*height = fLayoutHeight = top + kMenuPadding + kMenuBorder - 1;
}


void
BMenu::GetPreferredSize(float* width, float* height)
{
	float computedWidth;
	float computedHeight;
	_ComputeLayout(&computedWidth, &computedHeight);
	if (width != nullptr)
		*width = computedWidth;
	if (height != nullptr)
		*height = computedHeight;
}


void
BMenu::Draw(BRect)
{
	// Called for its effect on the item frames, which the items need to draw; the size itself is
	// not used here.
	float width;
	float height;
	_ComputeLayout(&width, &height);
	BRect bounds = Bounds();
	SetHighColor(kMenuColor);
	FillRect(bounds);
	for (BMenuItem* item : fItems)
		item->Draw();
	if (fLayout == B_ITEMS_IN_ROW) {
		DrawBevel(this, bounds, false);
		return;
	}
	SetHighColor(kControlDark);
	StrokeRect(bounds);
	DrawBevel(this, bounds.InsetByCopy(1, 1), false);
}


BMenuItem*
BMenu::ItemAtPoint(BPoint where) const
{
	float width;
	float height;
	// Brings the frames up to date, so a hit test is right even before the first drawing.
	_ComputeLayout(&width, &height);
	for (BMenuItem* item : fItems) {
		if (item->fFrame.Contains(where))
			return item;
	}
	return nullptr;
}


void
BMenu::_Select(int32 index)
{
	if (index == fSelected)
		return;
	// Only the old and the new item are redrawn. An index of -1 clears the selection, as ItemAt
	// then gives null.
	if (BMenuItem* previous = ItemAt(fSelected))
		Invalidate(previous->fFrame);
	fSelected = index;
	if (BMenuItem* item = ItemAt(fSelected))
		Invalidate(item->fFrame);
}


// #pragma mark - tracking


BMenuItem*
BMenu::_Track(BPoint where, bool deliversMessage, bool openAnyway, const BRect* clickToOpen,
	bool async, bool autoDestruct)
{
	{
		std::lock_guard<std::mutex> lock(fOpenLock);
		// A menu that is already open is not opened a second time; the caller gets null, as if
		// nothing was chosen.
		if (fMenuWindow != nullptr)
			return nullptr;
	}
	MenuWindow::Options options;
	options.where = where;
	options.deliversMessage = deliversMessage;
	options.openAnyway = openAnyway;
	// An invalid rect counts as none.
	options.hasClickToOpen = clickToOpen != nullptr && clickToOpen->IsValid();
	if (options.hasClickToOpen)
		options.clickToOpen = *clickToOpen;
	// Applies only to asynchronous tracking; for a synchronous call the flag is ignored.
	options.autoDestruct = async && autoDestruct;
	// The root is handed on only when this is a submenu whose root sits in an ordinary window.
	BMenu* root = _Root();
	if (root != this && root->Window() != nullptr
		&& dynamic_cast<MenuWindow*>(root->Window()) == nullptr)
		options.root = BMessenger(root);
	return MenuWindow::Open(this, options, async);
}


__attribute__((no_sanitize("vptr"))) void
BMenu::_CloseIfOpen()
{
	// Submenus first: one may be open while this menu goes.
	for (BMenuItem* item : fItems) {
		if (item->Submenu() != nullptr)
			item->Submenu()->_CloseIfOpen();
	}
	MenuWindow* window;
	{
		// The pointer is copied under the lock, but the window is closed after releasing it.
		// _Closed takes the same lock, and a std::mutex must not be taken twice or held while
		// waiting for it.
		std::lock_guard<std::mutex> lock(fOpenLock);
		window = fMenuWindow;
	}
	if (window != nullptr)
		MenuWindow::CloseFor(window, this);
}


void
BMenu::_Chosen(BMenuItem* item)
{
	item->Invoke();
}


void
BMenu::_Closed(MenuWindow* window)
{
	std::lock_guard<std::mutex> lock(fOpenLock);
	// Compared first, so a late report from an old window cannot wipe out the state of a newer
	// one.
	if (fMenuWindow == window) {
		fMenuWindow = nullptr;
		fTracking = false;
	}
	// Reset in either case, so the menu opens next time with nothing selected.
	fSelected = -1;
}
